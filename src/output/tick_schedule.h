#pragma once

#include <algorithm>
#include <cstdint>

#include "output/render_buffer.h"
#include "replay/replay.h"
#include "replay/replay_state.h"

namespace qelmin {

// Of the frames after the clock's, how many come before the first whose
// clock value reaches `time`.
[[nodiscard]] inline std::uint64_t framesBefore(std::uint64_t clock, std::uint64_t time)
{
    return time > clock ? (time - clock - 1) / BytesPerFrame : 0;
}

// When the next tick runs: on the first frame whose clock has reached the
// tick time and is no longer inside a ramp.
[[nodiscard]] inline std::uint64_t tickDueTime(const ReplayClock& clock)
{
    return std::max(clock.nextTickTime, clock.rampEnd);
}

// Whether the next tick runs on the frame after the clock's.
[[nodiscard]] inline bool tickDueOnNextFrame(const ReplayClock& clock)
{
    return clock.outputClock + BytesPerFrame >= tickDueTime(clock);
}

// Runs the tick if it falls on the frame after the clock's. The clock then
// stands at that frame, which starts the tick's ramp.
inline bool runDueTick(ReplayState& replay, const Module& module)
{
    if (!tickDueOnNextFrame(replay.clock)) {
        return false;
    }
    replay.clock.outputClock += BytesPerFrame;
    processTick(replay, module);
    return true;
}

// The frames from the clock's up to the next tick, at most `limit` (1 or
// more): a tick due on the first of them runs there, and the first `ramping`
// of them ramp the mix volumes. The clock is left on the span's last frame.
struct TickSpan {
    std::uint64_t frames;
    std::uint64_t ramping;
};

inline TickSpan nextTickSpan(ReplayState& replay, const Module& module, std::uint64_t limit)
{
    const std::uint64_t head = runDueTick(replay, module) ? 1 : 0; // the tick's frame, clocked already
    ReplayClock& clock = replay.clock;
    const std::uint64_t frames = std::min(limit, head + framesBefore(clock.outputClock, tickDueTime(clock)));
    const std::uint64_t ramping = std::min(frames, head + framesBefore(clock.outputClock, clock.rampEnd));
    clock.outputClock += BytesPerFrame * (frames - head);
    return {frames, ramping};
}

// Walks the replay over `frames` frames after its clock's, as the renderer
// plays them, in the spans of nextTickSpan: `onSpan(first, span)` is told
// each, `first` counted from 0. Before a tick runs, `beforeTick(frame)`, the
// tick's frame counted so, may stop the walk there: the tick is not run and
// the clock stays on the frame before it. Returns the frames walked. The
// renderer, the seek, the heard replay and the pass scan all walk so.
template <class BeforeTick, class OnSpan>
std::uint64_t walkTicks(ReplayState& replay, const Module& module, std::uint64_t frames, BeforeTick&& beforeTick,
                        OnSpan&& onSpan)
{
    std::uint64_t walked = 0;
    while (walked < frames) {
        if (tickDueOnNextFrame(replay.clock) && !beforeTick(walked)) {
            break;
        }
        const TickSpan span = nextTickSpan(replay, module, frames - walked);
        onSpan(walked, span);
        walked += span.frames;
    }
    return walked;
}

// For a walk that runs every tick, or one that only steps the replay.
inline constexpr auto EveryTick = [](std::uint64_t) { return true; };
inline constexpr auto NoMixing = [](std::uint64_t, TickSpan) {};

// The frame on which the next tick runs, counted from the frame after the
// clock's.
[[nodiscard]] inline std::uint64_t framesBeforeNextTick(const ReplayClock& clock)
{
    return framesBefore(clock.outputClock, tickDueTime(clock));
}

} // namespace qelmin
