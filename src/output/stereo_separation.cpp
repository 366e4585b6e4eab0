#include "output/stereo_separation.h"

#include "output/render_buffer.h"

namespace qelmin {
namespace {

std::int16_t loadSample(const std::uint8_t* littleEndian)
{
    return static_cast<std::int16_t>(littleEndian[0] | littleEndian[1] << 8);
}

void storeSample(std::uint8_t* littleEndian, std::int16_t sample)
{
    const auto bits = static_cast<std::uint16_t>(sample);
    littleEndian[0] = static_cast<std::uint8_t>(bits);
    littleEndian[1] = static_cast<std::uint8_t>(bits >> 8);
}

// Integer division rounding towards minus infinity, for any sign.
std::int32_t floorDivide(std::int32_t value, std::int32_t divisor)
{
    const std::int32_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

} // namespace

std::int16_t separatedSample(std::int16_t own, std::int16_t other, unsigned percent)
{
    constexpr std::int32_t full = FullSeparation;
    const std::int32_t width = percent < FullSeparation ? static_cast<std::int32_t>(percent) : full;
    const std::int32_t weighted = (full + width) * own + (full - width) * other; // over 2 · full
    return static_cast<std::int16_t>(floorDivide(weighted + full, 2 * full));
}

void applySeparation(std::span<std::uint8_t> frames, unsigned percent)
{
    if (percent >= FullSeparation) {
        return;
    }
    for (std::size_t at = 0; at + BytesPerFrame <= frames.size(); at += BytesPerFrame) {
        const std::int16_t left = loadSample(&frames[at]);
        const std::int16_t right = loadSample(&frames[at + 2]);
        storeSample(&frames[at], separatedSample(left, right, percent));
        storeSample(&frames[at + 2], separatedSample(right, left, percent));
    }
}

} // namespace qelmin
