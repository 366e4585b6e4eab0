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

// Runs the tick if it falls on the frame after the clock's: the first frame
// whose clock has reached the tick time and is no longer inside a ramp. The
// clock then stands at that frame, which starts the tick's ramp.
inline bool runDueTick(ReplayState& replay, const Module& module)
{
    ReplayClock& clock = replay.clock;
    const std::uint64_t next = clock.outputClock + BytesPerFrame;
    if (next < clock.rampEnd || next < clock.nextTickTime) {
        return false;
    }
    clock.outputClock = next;
    processTick(replay, module);
    return true;
}

// The frame (counted from 0 at `startClock`, the clock before that frame) on
// which renderBuffer runs the next tick: the first whose advanced clock has
// reached the tick time and is no longer inside a ramp.
[[nodiscard]] inline std::uint64_t nextTickFrame(const ReplayClock& clock, std::uint64_t startClock)
{
    const std::uint64_t due = std::max(clock.nextTickTime, clock.rampEnd);
    if (due <= startClock + BytesPerFrame) {
        return 0;
    }
    return (due - startClock + BytesPerFrame - 1) / BytesPerFrame - 1;
}

} // namespace qelmin
