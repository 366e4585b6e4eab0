#include "output/mix_kernels.h"

#include <array>
#include <bit>
#include <cstring>

#include "output/mix_kernels_avx2.h"
#include "output/render_buffer.h"

#ifdef QELMIN_AVX2_PATH
#include <cstdlib>
#endif

namespace qelmin {
namespace {

constexpr std::size_t Unrolled = 4;

std::int32_t sampleAt(const std::uint8_t* sample, std::uint32_t position)
{
    return static_cast<std::int8_t>(sample[position >> 12]);
}

template <bool Write>
void addTo(SideSum& sum, std::int32_t product)
{
    sum = static_cast<SideSum>(Write ? product : sum + product);
}

// One load, one multiply-add and one add per frame, four frames a pass.
template <bool Write>
void mixSteady(const std::uint8_t* sample, std::uint32_t position, std::uint32_t step, std::int32_t volume,
               std::int32_t, SideSum* sums, std::size_t frames)
{
    std::size_t i = 0;
    for (; i + Unrolled <= frames; i += Unrolled) {
        addTo<Write>(sums[i], volume * sampleAt(sample, position));
        addTo<Write>(sums[i + 1], volume * sampleAt(sample, position + step));
        addTo<Write>(sums[i + 2], volume * sampleAt(sample, position + 2 * step));
        addTo<Write>(sums[i + 3], volume * sampleAt(sample, position + 3 * step));
        position += Unrolled * step;
    }
    for (; i < frames; ++i) {
        addTo<Write>(sums[i], volume * sampleAt(sample, position));
        position += step;
    }
}

template <bool Write>
void mixRamp(const std::uint8_t* sample, std::uint32_t position, std::uint32_t step, std::int32_t volume,
             std::int32_t volumeStep, SideSum* sums, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        addTo<Write>(sums[i], volume * sampleAt(sample, position));
        position += step;
        volume += volumeStep;
    }
}

// (a + b) >> 1 without leaving 16 bits, so that vector code can stay in
// 16-bit lanes: the bits both have, plus half of those only one has.
SideSum halfSum(SideSum a, SideSum b)
{
    return static_cast<SideSum>((a & b) + ((a ^ b) >> 1));
}

// Written so that compilers turn it into vector code of their own: a fixed
// count, no aliasing, one 32-bit store a frame.
void storeFrames(std::uint8_t* __restrict out, const SideSum* __restrict left, const SideSum* __restrict right)
{
    for (std::size_t i = 0; i < FramesPerBuffer; ++i) {
        const auto leftBits = static_cast<std::uint16_t>(halfSum(left[i], left[i + 1]));
        const auto rightBits = static_cast<std::uint16_t>(halfSum(right[i], right[i + 1]));
        const std::uint32_t frame = leftBits | std::uint32_t{rightBits} << 16;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out + BytesPerFrame * i, &frame, sizeof frame);
        } else {
            for (std::size_t b = 0; b < BytesPerFrame; ++b) {
                out[BytesPerFrame * i + b] = static_cast<std::uint8_t>(frame >> 8 * b);
            }
        }
    }
}

constexpr MixKernels ScalarMixKernels{{mixSteady<false>, mixRamp<false>}, {mixSteady<true>, mixRamp<true>}, storeFrames};

#ifdef QELMIN_AVX2_PATH
bool simdForbidden()
{
    const char* setting = std::getenv("QELMIN_NO_SIMD");
    return setting != nullptr && std::strcmp(setting, "1") == 0;
}

struct Paths {
    std::array<MixPath, 2> paths{MixPath::Scalar, MixPath::Avx2};
    std::size_t count = processorHasAvx2() ? 2 : 1;
};

const Paths& paths()
{
    static const Paths available;
    return available;
}
#else
constexpr std::array<MixPath, 1> ScalarOnly{MixPath::Scalar};
#endif

} // namespace

std::span<const MixPath> availableMixPaths()
{
#ifdef QELMIN_AVX2_PATH
    return {paths().paths.data(), paths().count};
#else
    return ScalarOnly;
#endif
}

MixPath chosenMixPath()
{
#ifdef QELMIN_AVX2_PATH
    static const MixPath chosen = simdForbidden() ? MixPath::Scalar : availableMixPaths().back();
    return chosen;
#else
    return MixPath::Scalar;
#endif
}

const MixKernels& mixKernels(MixPath path)
{
#ifdef QELMIN_AVX2_PATH
    if (path == MixPath::Avx2) {
        return Avx2MixKernels;
    }
#endif
    (void)path;
    return ScalarMixKernels;
}

const char* mixPathName(MixPath path)
{
    return path == MixPath::Avx2 ? "avx2" : "scalar";
}

} // namespace qelmin
