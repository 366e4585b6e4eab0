#include "output/render_buffer.h"

#include "replay/replay.h"

namespace qelmin {
namespace {

// Channels 0, 3, 4, 7, 8, 11 play on the left, 1, 2, 5, 6, 9, 10 on the right;
// each side has half of the channels.
constexpr unsigned LeftChannels[] = {0, 3, 4, 7, 8, 11};
constexpr unsigned RightChannels[] = {1, 2, 5, 6, 9, 10};

// A position that ran past the loop's end goes back by whole loop lengths
// until it is inside the loop again, so even a step longer than the loop
// never leaves it.
std::uint32_t wrapIntoLoop(std::uint32_t position, std::uint32_t loopEnd, std::uint32_t loopLength)
{
    position -= loopLength;
    if (position >= loopEnd) {
        position -= ((position - loopEnd) / loopLength + 1) * loopLength;
    }
    return position;
}

void rampMixVolumes(ReplayState& replay, unsigned channelCount)
{
    for (unsigned c = 0; c < channelCount; ++c) {
        ChannelState& channel = replay.channels[c];
        if (channel.mixCurrent < channel.mixTarget) {
            ++channel.mixCurrent;
        } else if (channel.mixCurrent > channel.mixTarget) {
            --channel.mixCurrent;
        }
    }
}

std::int32_t mixSide(Player& player, const unsigned* side, unsigned count)
{
    std::int32_t sum = 0;
    for (unsigned i = 0; i < count; ++i) {
        mixChannel(player.replay.channels[side[i]], player.module, sum);
    }
    return sum;
}

// The output sample is the average of this frame's and the previous frame's sums.
std::int16_t smooth(std::int32_t sum, std::int16_t& previous)
{
    const auto sample = static_cast<std::int16_t>((previous + sum) >> 1);
    previous = static_cast<std::int16_t>(sum);
    return sample;
}

void storeSample(std::uint8_t* destination, std::int16_t sample)
{
    const auto bits = static_cast<std::uint16_t>(sample);
    destination[0] = static_cast<std::uint8_t>(bits);
    destination[1] = static_cast<std::uint8_t>(bits >> 8);
}

} // namespace

void mixChannel(ChannelState& channel, const Module& module, std::int32_t& sideSum)
{
    const std::int32_t mixVolume = channel.mixCurrent;
    if (mixVolume == 0) {
        return; // silent: the position stands still until the volume returns
    }
    if (module.hasSampleData(channel.sampleNumber)) {
        sideSum += mixVolume * module.image.sampleAt(std::uint64_t{channel.sampleStart} + (channel.position >> 12));
    }
    const std::uint32_t next = channel.position + channel.step;
    if (next < channel.endLimit) {
        channel.position = next;
        return;
    }
    const SampleSlot& slot = module.samples[channel.sampleNumber];
    if (channel.playState == Looping) {
        channel.position = wrapIntoLoop(next, channel.endLimit, slot.loopLength);
    } else if (slot.loopEnd == 0) {
        channel.playState = Stopped;
        channel.mixTarget = 0;
        channel.mixCurrent = 0;
    } else {
        channel.playState = Looping;
        channel.endLimit = slot.loopEnd;
        channel.position = slot.loopEnd - slot.loopLength; // the loop start, no fraction
    }
}

void renderBuffer(Player& player, std::span<std::uint8_t, BufferBytes> destination)
{
    ReplayClock& clock = player.replay.clock;
    const unsigned channelCount = player.module.song.channelCount;
    const unsigned sideCount = channelCount / 2;
    std::uint8_t* out = destination.data();

    for (std::size_t frame = 0; frame < FramesPerBuffer; ++frame) {
        clock.outputClock += 4;
        if (clock.outputClock < clock.rampEnd) {
            rampMixVolumes(player.replay, channelCount);
        } else if (clock.outputClock >= clock.nextTickTime) {
            processTick(player.replay, player.module);
            rampMixVolumes(player.replay, channelCount);
        }
        storeSample(out, smooth(mixSide(player, LeftChannels, sideCount), player.render.prevLeft));
        storeSample(out + 2, smooth(mixSide(player, RightChannels, sideCount), player.render.prevRight));
        out += BytesPerFrame;
    }
}

} // namespace qelmin
