#include "output/seek_ahead.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "output/frames_before_end.h"
#include "output/render_buffer.h"
#include "output/tick_schedule.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

// The frames from here up to the next tick, at most `limit`: first those
// that ramp the mix volumes, then those that do not.
struct Stretch {
    std::uint64_t ramping;
    std::uint64_t quiet;
};

// The next stretch. A tick due on its first frame runs here, with the clock
// at that frame, as renderBuffer runs it; that frame then starts the ramp.
Stretch nextStretch(ReplayState& replay, const Module& module, std::uint64_t limit)
{
    ReplayClock& clock = replay.clock;
    if (runDueTick(replay, module)) {
        clock.outputClock -= BytesPerFrame;
    }
    const std::uint64_t ramping = std::min(limit, framesBefore(clock.outputClock, clock.rampEnd));
    const std::uint64_t rampClock = clock.outputClock + BytesPerFrame * ramping;
    return {ramping, std::min(limit - ramping, framesBefore(rampClock, clock.nextTickTime))};
}

// Moves a sounding channel on by `frames` steps with its wraps and its end.
// Returns false if its sample ended on the way (the channel then stands).
bool advanceChannel(ChannelState& channel, const Module& module, std::uint64_t frames)
{
    while (frames != 0) {
        const std::uint32_t loopLength = module.samples[channel.sampleNumber].loopLength;
        const std::uint32_t loopStart = channel.endLimit - loopLength;
        if (channel.playState == Looping && loopLength != 0 && loopLength <= channel.endLimit &&
            channel.position >= loopStart && channel.position < channel.endLimit) {
            // Inside the loop every step wraps by one loop length, so any
            // number of steps is one remainder.
            const std::uint64_t travelled = channel.position - loopStart + frames * channel.step;
            const std::uint64_t inLoop = travelled <= UINT32_MAX // a 32-bit division is much the quicker
                                             ? static_cast<std::uint32_t>(travelled) % loopLength
                                             : travelled % loopLength;
            channel.position = loopStart + static_cast<std::uint32_t>(inLoop);
            return true;
        }
        // Steps that stay below the end limit.
        const std::uint64_t clear = framesBeforeEnd(channel.position, channel.step, channel.endLimit, frames);
        channel.position += static_cast<std::uint32_t>(clear * channel.step);
        frames -= clear;
        if (frames != 0) {
            if (!stepChannel(channel, module)) {
                return false;
            }
            --frames;
        }
    }
    return true;
}

// The mix volume after `frames` ramp frames, each one unit towards the target.
std::uint8_t rampedVolume(std::uint8_t current, std::uint8_t target, std::uint64_t frames)
{
    if (current < target) {
        return static_cast<std::uint8_t>(std::min<std::uint64_t>(target, current + frames));
    }
    return static_cast<std::uint8_t>(current - std::min<std::uint64_t>(current - target, frames));
}

// Frames of `frames` ramp frames in which the channel sounds: every one
// while the ramp heads for a mix volume above 0; when it heads for 0, those
// before the volume gets there.
std::uint64_t soundingRampFrames(const ChannelState& channel, std::uint64_t frames)
{
    if (channel.mixTarget != 0) {
        return frames;
    }
    return channel.mixCurrent == 0 ? 0 : std::min<std::uint64_t>(frames, channel.mixCurrent - 1u);
}

// Moves a channel through ramping and then quiet frames without mixing
// them, its position in one go over all the frames in which it sounds.
void passUnheard(ChannelState& channel, const Module& module, std::uint64_t ramping, std::uint64_t quiet)
{
    const std::uint8_t afterRamp = rampedVolume(channel.mixCurrent, channel.mixTarget, ramping);
    const std::uint64_t sounding = soundingRampFrames(channel, ramping) + (afterRamp != 0 ? quiet : 0);
    if (sounding == 0 || advanceChannel(channel, module, sounding)) {
        channel.mixCurrent = afterRamp;
    }
}

} // namespace

void seekAhead(Player& player, std::uint64_t frames)
{
    ReplayState& replay = player.replay;
    const Module& module = player.module;
    const unsigned channelCount = module.song.channelCount;
    while (frames != 0) {
        const Stretch stretch = nextStretch(replay, module, frames);
        const std::uint64_t length = stretch.ramping + stretch.quiet;
        replay.clock.outputClock += BytesPerFrame * length;
        frames -= length;
        if (frames != 0) {
            for (unsigned c = 0; c < channelCount; ++c) {
                passUnheard(replay.channels[c], module, stretch.ramping, stretch.quiet);
            }
            continue;
        }
        // The frame after the seek averages with the last one's sums.
        const bool lastRamps = stretch.quiet == 0;
        std::array<std::int32_t, 2> sums{}; // left, right
        for (unsigned c = 0; c < channelCount; ++c) {
            ChannelState& channel = replay.channels[c];
            passUnheard(channel, module, stretch.ramping - (lastRamps ? 1 : 0), stretch.quiet - (lastRamps ? 0 : 1));
            if (lastRamps) {
                channel.mixCurrent = rampedVolume(channel.mixCurrent, channel.mixTarget, 1);
            }
            mixChannel(channel, module, sums[playsOnLeft(c) ? 0 : 1]);
        }
        player.render.prevLeft = static_cast<std::int16_t>(sums[0]);
        player.render.prevRight = static_cast<std::int16_t>(sums[1]);
    }
}

} // namespace qelmin
