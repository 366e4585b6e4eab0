#pragma once

#include <algorithm>
#include <cstdint>

namespace qelmin {

// Of the next `wanted` frames of a channel at `position`, moving by `step` a
// frame, how many it plays and advances before the frame on which its
// advanced position would reach `limit` (its endLimit): those frames need no
// end test. When all of them stay clear of the limit, as most do, one
// multiplication tells; otherwise one division.
[[nodiscard]] constexpr std::uint64_t framesBeforeEnd(std::uint32_t position, std::uint32_t step, std::uint32_t limit,
                                                      std::uint64_t wanted)
{
    if (wanted <= UINT32_MAX && position + wanted * step < limit) {
        return wanted;
    }
    if (position >= limit) {
        return 0;
    }
    return step == 0 ? wanted : std::min<std::uint64_t>(wanted, (limit - 1 - position) / step);
}

} // namespace qelmin
