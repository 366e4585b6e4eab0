#include "output/unheard_channel.h"

#include <algorithm>

#include "output/frames_before_end.h"
#include "output/render_buffer.h"

namespace qelmin {
namespace {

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

} // namespace

std::uint8_t rampedVolume(std::uint8_t current, std::uint8_t target, std::uint64_t frames)
{
    if (current < target) {
        return static_cast<std::uint8_t>(std::min<std::uint64_t>(target, current + frames));
    }
    return static_cast<std::uint8_t>(current - std::min<std::uint64_t>(current - target, frames));
}

void passUnheard(ChannelState& channel, const Module& module, std::uint64_t ramping, std::uint64_t quiet)
{
    const std::uint8_t afterRamp = rampedVolume(channel.mixCurrent, channel.mixTarget, ramping);
    const std::uint64_t sounding = soundingRampFrames(channel, ramping) + (afterRamp != 0 ? quiet : 0);
    if (sounding == 0 || advanceChannel(channel, module, sounding)) {
        channel.mixCurrent = afterRamp;
    }
}

} // namespace qelmin
