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

// Runs the tick if it falls on the frame after the clock's. The clock then
// stands at that frame, which starts the tick's ramp.
inline bool runDueTick(ReplayState& replay, const Module& module)
{
    ReplayClock& clock = replay.clock;
    const std::uint64_t next = clock.outputClock + BytesPerFrame;
    if (next < tickDueTime(clock)) {
        return false;
    }
    clock.outputClock = next;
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

// The frame (counted from 0 at `startClock`, the clock before that frame) on
// which the next tick runs, for a replay stepped tick by tick without mixing.
[[nodiscard]] inline std::uint64_t nextTickFrame(const ReplayClock& clock, std::uint64_t startClock)
{
    return (clock.outputClock - startClock) / BytesPerFrame + framesBefore(clock.outputClock, tickDueTime(clock));
}

// Runs the next tick on frame `frame` (counted as above), as the renderer
// runs it there.
inline void runTickOnFrame(ReplayState& replay, const Module& module, std::uint64_t startClock, std::uint64_t frame)
{
    replay.clock.outputClock = startClock + BytesPerFrame * (frame + 1);
    processTick(replay, module);
}

} // namespace qelmin
