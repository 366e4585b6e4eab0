#pragma once

#include <algorithm>
#include <cstdint>

#include "replay/replay_state.h"

namespace qelmin {

inline constexpr std::uint64_t ClockPerFrame = 4;

// The frame (counted from 0 at `startClock`, the clock before that frame) on
// which renderBuffer runs the next tick: the first whose advanced clock has
// reached the tick time and is no longer inside a ramp.
[[nodiscard]] inline std::uint64_t nextTickFrame(const ReplayClock& clock, std::uint64_t startClock)
{
    const std::uint64_t due = std::max(clock.nextTickTime, clock.rampEnd);
    if (due <= startClock + ClockPerFrame) {
        return 0;
    }
    return (due - startClock + ClockPerFrame - 1) / ClockPerFrame - 1;
}

} // namespace qelmin
