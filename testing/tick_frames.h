#pragma once

#include <cstdint>

namespace qelmin::testing {

// The frame of the tick `ticks` ticks after the first at the default speed
// and tempo: a tick is 882 frames, and the first runs on frame 881.
constexpr std::uint64_t tickFrame(std::uint64_t ticks)
{
    return 882 * (1 + ticks) - 1;
}

// The frame of row tick `rows` (counted over the whole play) at speed 6.
constexpr std::uint64_t rowFrame(std::uint64_t rows)
{
    return tickFrame(6 * rows);
}

} // namespace qelmin::testing
