#pragma once

#include <cstdint>
#include <span>

namespace qelmin {

inline constexpr unsigned FullSeparation = 100; // percent: the sides as mixed

// Narrows the stereo image of finished frames (left, right: signed 16-bit
// little-endian) to `percent` (0 … 100; more counts as 100) of its width:
// each side becomes its own sample weighted (100 + percent) / 200 plus the
// other side's weighted (100 − percent) / 200, rounded to the nearest integer
// with halves rounded up. 100 leaves every byte as it is; 0 gives both sides
// their rounded-up mean. A weighted mean of two 16-bit samples always fits 16
// bits.
void applySeparation(std::span<std::uint8_t> frames, unsigned percent);

// The same for one side's sample, given the other side's.
[[nodiscard]] std::int16_t separatedSample(std::int16_t own, std::int16_t other, unsigned percent);

} // namespace qelmin
