/*
 * Scales 16-bit samples in place by a percentage, in integer arithmetic.
 */
#include "output/output_volume.h"

#include <cstddef>

#include "output/sample_bytes.h"

namespace qelmin {

std::int16_t scaledSample(std::int16_t sample, unsigned percent)
{
    constexpr std::int32_t full = FullVolume;
    const std::int32_t level = percent < FullVolume ? static_cast<std::int32_t>(percent) : full;
    // Doubling both sides keeps the added half whole: -3 at 50 percent gives floor(-200 / 200) =
    // -1, so -1.5 rounds up.
    return static_cast<std::int16_t>(floorDivide(2 * sample * level + full, 2 * full));
}

void applyVolume(std::span<std::uint8_t> frames, unsigned percent)
{
    if (percent >= FullVolume) {
        return;
    }
    for (std::size_t at = 0; at + 2 <= frames.size(); at += 2) {
        storeSample(&frames[at], scaledSample(loadSample(&frames[at]), percent));
    }
}

} // namespace qelmin
