#pragma once

#include <cstdint>

namespace qelmin {

// One signed 16-bit sample of the output, little-endian whatever the machine.
[[nodiscard]] inline std::int16_t loadSample(const std::uint8_t* littleEndian)
{
    return static_cast<std::int16_t>(littleEndian[0] | littleEndian[1] << 8);
}

inline void storeSample(std::uint8_t* littleEndian, std::int16_t sample)
{
    const auto bits = static_cast<std::uint16_t>(sample);
    littleEndian[0] = static_cast<std::uint8_t>(bits);
    littleEndian[1] = static_cast<std::uint8_t>(bits >> 8);
}

// Integer division rounding towards minus infinity, for any sign.
[[nodiscard]] inline std::int32_t floorDivide(std::int32_t value, std::int32_t divisor)
{
    const std::int32_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

} // namespace qelmin
