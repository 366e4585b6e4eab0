#pragma once

#include <algorithm>
#include <cstdint>

#include "output/render_buffer.h"
#include "replay/replay_state.h"

namespace qelmin {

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
