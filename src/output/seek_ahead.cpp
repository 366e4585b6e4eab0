#include "output/seek_ahead.h"

#include <algorithm>
#include <array>

#include "output/render_buffer.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

// A stretch of frames in which no tick runs: all of them ramp the mix
// volumes, or none does.
struct Span {
    std::uint64_t frames;
    bool ramping;
};

// The next span, at most `limit` frames. A tick due on its first frame runs
// here, with the clock at that frame, as renderBuffer runs it; the span is
// then that frame's ramp.
Span nextSpan(ReplayState& replay, const Module& module, std::uint64_t limit)
{
    ReplayClock& clock = replay.clock;
    const std::uint64_t next = clock.outputClock + BytesPerFrame;
    if (next >= clock.rampEnd && next >= clock.nextTickTime) {
        clock.outputClock = next;
        processTick(replay, module);
        clock.outputClock -= BytesPerFrame; // the span starts with the tick's frame
    }
    const bool ramping = next < clock.rampEnd;
    const std::uint64_t until = ramping ? clock.rampEnd : clock.nextTickTime;
    return {std::min(limit, (until - clock.outputClock - 1) / BytesPerFrame), ramping};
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
            channel.position = loopStart + static_cast<std::uint32_t>(travelled % loopLength);
            return true;
        }
        std::uint64_t clear = frames; // steps that stay below the end limit
        if (channel.position >= channel.endLimit) {
            clear = 0;
        } else if (channel.step != 0) {
            clear = std::min<std::uint64_t>(frames, (channel.endLimit - 1 - channel.position) / channel.step);
        }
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

// Frames of a ramp span in which the channel sounds: every one while the
// ramp heads for a mix volume above 0; when it heads for 0, those before
// the volume gets there.
std::uint64_t soundingRampFrames(const ChannelState& channel, std::uint64_t frames)
{
    if (channel.mixTarget != 0) {
        return frames;
    }
    return channel.mixCurrent == 0 ? 0 : std::min<std::uint64_t>(frames, channel.mixCurrent - 1u);
}

// Moves a channel through `frames` frames of a span without mixing them.
void passUnheard(ChannelState& channel, const Module& module, const Span& span, std::uint64_t frames)
{
    if (!span.ramping) {
        if (channel.mixCurrent != 0) {
            (void)advanceChannel(channel, module, frames);
        }
        return;
    }
    if (advanceChannel(channel, module, soundingRampFrames(channel, frames))) {
        channel.mixCurrent = rampedVolume(channel.mixCurrent, channel.mixTarget, frames);
    }
}

} // namespace

void seekAhead(Player& player, std::uint64_t frames)
{
    ReplayState& replay = player.replay;
    const Module& module = player.module;
    const unsigned channelCount = module.song.channelCount;
    while (frames != 0) {
        const Span span = nextSpan(replay, module, frames);
        replay.clock.outputClock += BytesPerFrame * span.frames;
        frames -= span.frames;
        const bool lastSpan = frames == 0;
        std::array<std::int32_t, 2> sums{}; // left, right of the span's last frame
        for (unsigned c = 0; c < channelCount; ++c) {
            ChannelState& channel = replay.channels[c];
            if (!lastSpan) {
                passUnheard(channel, module, span, span.frames);
                continue;
            }
            // The frame after the seek averages with this one's sums.
            passUnheard(channel, module, span, span.frames - 1);
            if (span.ramping) {
                channel.mixCurrent = rampedVolume(channel.mixCurrent, channel.mixTarget, 1);
            }
            mixChannel(channel, module, sums[playsOnLeft(c) ? 0 : 1]);
        }
        if (lastSpan) {
            player.render.prevLeft = static_cast<std::int16_t>(sums[0]);
            player.render.prevRight = static_cast<std::int16_t>(sums[1]);
        }
    }
}

} // namespace qelmin
