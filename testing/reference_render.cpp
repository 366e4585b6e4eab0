/*
 * Renders one buffer of 16-bit stereo frames in the slow, direct way. Each frame moves the clock
 * on, steps the mix levels or runs a tick, sums each side's channels and stores the average of
 * that sum and the side's previous one. Clock, channels and previous sums live in the
 * ReferencePlay, so successive calls continue one stream.
 */
#include "testing/reference_render.h"

#include <cstddef>
#include <limits>

#include "replay/audio_format.h"
#include "replay/replay.h"

namespace qelmin::testing {
namespace {

// Moves mixCurrent one step nearer its target per call, so it cannot overshoot: from 10 to 12
// takes two calls.
void ramp(ReplayState& replay, unsigned channelCount)
{
    for (unsigned c = 0; c < channelCount; ++c) {
        ChannelState& channel = replay.channels[c];
        if (channel.mixCurrent != channel.mixTarget) {
            channel.mixCurrent = static_cast<std::uint8_t>(channel.mixCurrent < channel.mixTarget ? channel.mixCurrent + 1
                                                                                                  : channel.mixCurrent - 1);
        }
    }
}

bool fits16Bits(std::int32_t sum)
{
    return sum >= std::numeric_limits<std::int16_t>::min() && sum <= std::numeric_limits<std::int16_t>::max();
}

// Channels 0 and 3 of every four play on the left, 1 and 2 on the right.
std::int32_t mixSide(ReferencePlay& reference, const Module& module, bool left)
{
    std::int32_t sum = 0;
    std::int32_t unheard = 0;
    for (unsigned c = 0; c < module.song.channelCount; ++c) {
        // With eight channels the left side gets 0, 3, 4 and 7.
        if ((c % 4 == 0 || c % 4 == 3) == left) {
            mixChannel(reference.replay.channels[c], module, inMask(reference.muted, c) ? unheard : sum);
        }
    }
    return sum;
}

void store(std::uint8_t* out, std::int32_t sum, std::int16_t& previous)
{
    // The average is of raw sums and rounds down: previous 100 and sum 51 store 75, and 51, not
    // 75, is kept for the next frame.
    const auto bits = static_cast<std::uint16_t>((previous + sum) >> 1);
    out[0] = static_cast<std::uint8_t>(bits);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    previous = static_cast<std::int16_t>(sum);
}

} // namespace

std::string renderReference(ReferencePlay& reference, const Module& module,
                            std::array<std::uint8_t, BufferBytes>& destination)
{
    ReplayClock& clock = reference.replay.clock;
    std::string broken;
    for (std::size_t frame = 0; frame < FramesPerBuffer; ++frame) {
        clock.outputClock += BytesPerFrame;
        // While the ramp lasts, the tick test is not reached. The frame that runs a tick also
        // takes a ramp step, towards the targets as the tick left them.
        if (clock.outputClock < clock.rampEnd) {
            ramp(reference.replay, module.song.channelCount);
        } else if (clock.outputClock >= clock.nextTickTime) {
            processTick(reference.replay, module);
            ramp(reference.replay, module.song.channelCount);
        }
        const std::int32_t left = mixSide(reference, module, true);
        const std::int32_t right = mixSide(reference, module, false);
        // Only the first overflow is kept; rendering goes on, so the buffer is still filled.
        if (broken.empty() && (!fits16Bits(left) || !fits16Bits(right))) {
            broken = "frame " + std::to_string(frame) + ": side sum " + std::to_string(fits16Bits(left) ? right : left) +
                     " leaves 16 bits";
        }
        store(destination.data() + frame * BytesPerFrame, left, reference.render.prevLeft);
        store(destination.data() + frame * BytesPerFrame + 2, right, reference.render.prevRight);
    }
    return broken;
}

} // namespace qelmin::testing
