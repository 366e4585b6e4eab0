/*
 * Runs the ticks between two rows. The row tick leaves each channel a volume slide, a command, a
 * parameter and a subState; every later tick applies the slide first, then the one command.
 * Commands that are finished replace themselves with VolumeSlideOnly, so the slide goes on without
 * them.
 */
#include <algorithm>
#include <cstddef>

#include "replay/channel_updates.h"
#include "replay/tick_parts.h"

namespace qelmin {
namespace {

// Slides keep period16 within these, unless they land on a target below.
constexpr int LowestSlidePeriod16 = 912;
constexpr int HighestSlidePeriod16 = 61440;

std::uint8_t clampVolume(int volume)
{
    return static_cast<std::uint8_t>(std::clamp(volume, 0, 64));
}

void slideVolume(ChannelState& channel)
{
    if (channel.volumeSlide == 0) {
        return;
    }
    // The shift rounds down, which makes odd values come out right: a fine slide down by 3 is
    // stored as -5, and -5 >> 1 is -3.
    channel.volume = clampVolume(channel.volume + (channel.volumeSlide >> 1));
    if ((channel.volumeSlide & 1) != 0) {
        channel.volumeSlide = 0; // a fine slide acts once
    }
}

void arpeggio(ChannelState& channel)
{
    if (channel.tickParam == 0) {
        return;
    }
    // Rows reset subState to 0, so parameter 0x47 gives 4 semitones on the first effect tick, then
    // 7, then 0, and round again. Only step changes; period16 keeps the base note.
    channel.subState = static_cast<std::uint8_t>(channel.subState + 4);
    if (channel.subState == 12) {
        channel.subState = 0;
    }
    const unsigned semitones = channel.subState == 4   ? channel.tickParam >> 4
                               : channel.subState == 8 ? channel.tickParam & 0x0F
                                                       : 0;
    setStepFor(channel, std::uint32_t{channel.period16} * SemitoneTable[semitones] >> 15);
}

// The wave value for a modulation parameter (rate in the high nibble) at the shared phase.
int modulation(std::uint8_t param, std::uint8_t phase)
{
    return TriangleWave[static_cast<std::size_t>((param >> 4) * phase & 63)] * (param & 0x0F);
}

void vibrato(ChannelState& channel, std::uint8_t phase)
{
    // 2048 stands for a factor of 1. The modulation stays within ±240, so the factor is always
    // positive.
    const auto factor = static_cast<std::uint32_t>(modulation(channel.tickParam, phase) + 2048);
    setStepFor(channel, factor * channel.period16 >> 11);
}

void tremolo(ChannelState& channel, std::uint8_t phase)
{
    // Each change adds to the volume the previous tick left, not to a fixed base.
    channel.volume = clampVolume(channel.volume + (modulation(channel.tickParam, phase) >> 4));
}

void slide(ChannelState& channel)
{
    const auto speed = static_cast<std::int8_t>(channel.tickParam);
    // A negative speed shortens the period and raises the pitch; speed 3 adds 48 sixteenths, 3
    // whole periods.
    int period = channel.period16 + 16 * speed;
    period = std::clamp(period, LowestSlidePeriod16, HighestSlidePeriod16);
    if (channel.subState == SlideToTarget) {
        const int target = channel.targetPeriod16;
        if ((speed >= 0 && target < period) || (speed < 0 && target >= period)) {
            period = target;
            channel.tickCommand = VolumeSlideOnly; // landed: portamento ends for this row
        }
    }
    setStepFor(channel, static_cast<std::uint32_t>(period));
    channel.period16 = static_cast<std::uint16_t>(period);
    if (channel.subState == SlideOnce) {
        channel.tickCommand = VolumeSlideOnly;
    }
}

// Returns whether the sample started again.
bool retrigger(ChannelState& channel, const Module& module)
{
    // Parameter 3 restarts the sample on effect ticks 3, 6 and so on; 0 and 1 restart it on every
    // one.
    channel.subState = static_cast<std::uint8_t>(channel.subState + 1);
    if (channel.subState < channel.tickParam) {
        return false;
    }
    channel.subState = 0;
    restartSample(channel, module, 0);
    return channel.sampleNumber != 0;
}

void cut(ChannelState& channel)
{
    if (channel.tickParam <= 1) {
        channel.playState = Stopped;
        channel.tickCommand = VolumeSlideOnly;
        // Keeps the decrement below from wrapping 0 to 255. Parameter 3 counts 3, 2, 1 and stops
        // the channel on the third effect tick.
        channel.tickParam = 1;
    }
    --channel.tickParam;
}

} // namespace

void runEffectTick(ReplayState& state, const Module& module)
{
    const std::uint8_t phase = state.clock.vibratoPhase;
    for (unsigned c = 0; c < module.song.channelCount; ++c) {
        ChannelState& channel = state.channels[c];
        slideVolume(channel);
        switch (channel.tickCommand) {
        case Arpeggio:
            arpeggio(channel);
            break;
        case Slide:
            slide(channel);
            break;
        case Vibrato:
            vibrato(channel, phase);
            break;
        case Tremolo:
            tremolo(channel, phase);
            break;
        case Retrigger:
            if (retrigger(channel, module)) {
                markSampleStart(state, c);
            }
            break;
        case Cut:
            cut(channel);
            break;
        default:
            break;
        }
    }
}

} // namespace qelmin
