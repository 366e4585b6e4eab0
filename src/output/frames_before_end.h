#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace qelmin {

// How many frames a channel at `position`, moving by `step` a frame, plays
// and advances before the frame on which its advanced position would reach
// `limit` (its endLimit): those frames need no end test. One division.
[[nodiscard]] constexpr std::size_t framesBeforeEnd(std::uint32_t position, std::uint32_t step, std::uint32_t limit)
{
    if (position >= limit) {
        return 0;
    }
    if (step == 0) {
        return std::numeric_limits<std::size_t>::max();
    }
    return (limit - 1 - position) / step;
}

} // namespace qelmin
