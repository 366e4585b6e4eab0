#pragma once

#include <cstdint>
#include <span>

namespace qelmin {

inline constexpr unsigned FullVolume = 100; // percent: the frames as mixed

// Scales finished frames (signed 16-bit little-endian samples) to `percent`
// (0 … 100; more counts as 100) of their level: each sample becomes
// sample · percent / 100, rounded to the nearest integer with halves rounded
// up. 100 leaves every byte as it is; the result is never further from 0
// than the sample, so it cannot overflow. Applied after the separation.
void applyVolume(std::span<std::uint8_t> frames, unsigned percent);

// The same for one sample.
[[nodiscard]] std::int16_t scaledSample(std::int16_t sample, unsigned percent);

} // namespace qelmin
