/*
 * Blends each side of a frame with the other in integer arithmetic, in place.
 */
#include "output/stereo_separation.h"

#include "output/render_buffer.h"
#include "output/sample_bytes.h"

namespace qelmin {

std::int16_t separatedSample(std::int16_t own, std::int16_t other, unsigned percent)
{
    constexpr std::int32_t full = FullSeparation;
    const std::int32_t width = percent < FullSeparation ? static_cast<std::int32_t>(percent) : full;
    const std::int32_t weighted = (full + width) * own + (full - width) * other; // over 2 · full
    // Adding half the divisor before flooring rounds halves up for negative values too: at 0
    // percent, -2 and 0 give (-200 + 100) / 200, floored to -1.
    return static_cast<std::int16_t>(floorDivide(weighted + full, 2 * full));
}

void applySeparation(std::span<std::uint8_t> frames, unsigned percent)
{
    if (percent >= FullSeparation) {
        return;
    }
    for (std::size_t at = 0; at + BytesPerFrame <= frames.size(); at += BytesPerFrame) {
        // Both sides are read before either is stored, since each result needs the other's
        // original.
        const std::int16_t left = loadSample(&frames[at]);
        const std::int16_t right = loadSample(&frames[at + 2]);
        storeSample(&frames[at], separatedSample(left, right, percent));
        storeSample(&frames[at + 2], separatedSample(right, left, percent));
    }
}

} // namespace qelmin
