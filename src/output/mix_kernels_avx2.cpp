// The mixing kernels with AVX2: sixteen or eight frames of a channel at a
// time, with the same integer arithmetic as the scalar ones, so the same sums.
#include "output/mix_kernels_avx2.h"

#ifdef QELMIN_AVX2_PATH

#include <immintrin.h>

#include "module/module.h"
#include "replay/audio_format.h"

namespace qelmin {
namespace {

constexpr std::size_t Lanes = 8;

// Up to this step the eight bytes of eight frames lie within 16 bytes of
// the first: 7 · step + 4095 < 16 · 4096.
constexpr std::uint32_t WindowStep = 8192;

// Up to this step the bytes of sixteen frames lie within 16 bytes of the
// first: 15 · step + 4095 < 16 · 4096. Then each frame's offset from the
// first frame's byte, with the position's fraction, fits 16 bits.
constexpr std::uint32_t NarrowStep = FractionOne;
constexpr std::size_t NarrowLanes = 16;

// Up to this step the bytes of thirty-two frames lie within 16 bytes of the
// first, and their offsets still fit 16 bits: 31 · step + 4095 < 16 · 4096.
// Most notes play at such steps: one load then serves two passes.
constexpr std::uint32_t DoubleNarrowStep = (16 * FractionOne - FractionOne) / 31;
static_assert(31 * DoubleNarrowStep + FractionMask < 16 * FractionOne && 31 * (DoubleNarrowStep + 1) + FractionMask >= 16 * FractionOne);

// Each lane's signed byte moved to bits 8 … 15 of the lane, zeros elsewhere,
// so that an arithmetic shift of the low 16 bits gives the signed sample.
constexpr std::int32_t ByteOneOnly = static_cast<std::int32_t>(0x80800080);

__attribute__((target("avx2"))) inline __m256i laneNumbers()
{
    return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}

// The eight frames' samples, sign-extended into the low 16 bits of each
// lane (the high 16 bits 0), from the 16 bytes starting at `window`, the
// byte of the group's first frame.
__attribute__((target("avx2"))) inline __m256i samplesFromWindow(const std::uint8_t* window, __m256i offsets,
                                                                  std::uint32_t firstOffset)
{
    const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window)));
    const __m256i index = _mm256_sub_epi32(offsets, _mm256_set1_epi32(static_cast<std::int32_t>(firstOffset)));
    const __m256i control = _mm256_or_si256(_mm256_slli_epi32(index, 8), _mm256_set1_epi32(ByteOneOnly));
    return _mm256_srai_epi16(_mm256_shuffle_epi8(bytes, control), 8);
}

// The same for steps too long for one window: each lane reads its own four
// bytes. The high 16 bits of each lane keep a byte that the multiply-add
// weighs with the volume's high half, 0.
__attribute__((target("avx2"))) inline __m256i samplesGathered(const std::uint8_t* sample, __m256i offsets)
{
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(sample), offsets, 1);
    return _mm256_srai_epi16(_mm256_slli_epi32(words, 8), 8);
}

// Eight products, each within 16 bits, added to eight sums or written to them.
template <bool Write>
__attribute__((target("avx2"))) inline void addProducts(SideSum* sums, __m256i products)
{
    auto* out = reinterpret_cast<__m128i*>(sums);
    const __m128i narrowed = _mm_packs_epi32(_mm256_castsi256_si128(products), _mm256_extracti128_si256(products, 1));
    _mm_storeu_si128(out, Write ? narrowed : _mm_add_epi16(_mm_loadu_si128(out), narrowed));
}

// Mix volumes are 1 … 64, so the high 16 bits of each volume lane are 0 and
// the multiply-add gives the 32-bit product of sample and volume.
template <bool Ramp, bool Write, bool Window>
__attribute__((target("avx2"))) void mixLanes(const std::uint8_t* sample, std::uint32_t& position, std::uint32_t step,
                                              std::int32_t& volume, std::int32_t volumeStep, SideSum*& sums,
                                              std::size_t groups)
{
    const __m256i lanes = laneNumbers();
    __m256i positions = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(position)),
                                         _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<std::int32_t>(step))));
    const __m256i positionAdvance = _mm256_set1_epi32(static_cast<std::int32_t>(step * Lanes));
    __m256i volumes = _mm256_add_epi32(_mm256_set1_epi32(volume), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(volumeStep)));
    const __m256i volumeAdvance = _mm256_set1_epi32(volumeStep * static_cast<std::int32_t>(Lanes));
    for (std::size_t g = 0; g < groups; ++g) {
        const __m256i offsets = _mm256_srli_epi32(positions, FractionBits);
        const std::uint32_t firstOffset = position >> FractionBits;
        const __m256i samples =
            Window ? samplesFromWindow(sample + firstOffset, offsets, firstOffset) : samplesGathered(sample, offsets);
        addProducts<Write>(sums, _mm256_madd_epi16(samples, volumes));
        positions = _mm256_add_epi32(positions, positionAdvance);
        position += step * static_cast<std::uint32_t>(Lanes);
        if constexpr (Ramp) {
            volumes = _mm256_add_epi32(volumes, volumeAdvance);
            volume += volumeStep * static_cast<std::int32_t>(Lanes);
        }
        sums += Lanes;
    }
}

// Sixteen frames a pass for steps up to NarrowStep: one 16-byte window
// serves them all. Each 16-bit lane picks its frame's byte into its high
// byte with a control whose high byte is the frame's byte offset; one
// multiply-add of unsigned by signed bytes, with the volume in the high byte
// and 0 in the low one (which cancels whatever byte the low control byte
// picks), gives the sixteen products.

// The window's 16 bytes in both halves.
__attribute__((target("avx2"))) inline __m256i windowAt(const std::uint8_t* window)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window)));
}

// The sixteen products of the frames whose bytes lie in `bytes`, the
// window's first frame's position fraction in every lane of `fraction`,
// each frame's advance from that frame in `frameSteps`, its volume in
// `volumes`.
__attribute__((target("avx2"))) inline __m256i narrowProducts(__m256i bytes, __m256i fraction, __m256i frameSteps,
                                                               __m256i volumes)
{
    const __m256i control = _mm256_srli_epi16(_mm256_add_epi16(fraction, frameSteps), 4);
    return _mm256_maddubs_epi16(volumes, _mm256_shuffle_epi8(bytes, control));
}

template <bool Write>
__attribute__((target("avx2"))) inline void putSixteen(SideSum* sums, __m256i products)
{
    auto* out = reinterpret_cast<__m256i*>(sums);
    _mm256_storeu_si256(out, Write ? products : _mm256_add_epi16(_mm256_loadu_si256(out), products));
}

// Sixteen ones then sixteen zeros: from index 16 - n, the mask of n lanes.
alignas(32) constexpr std::int16_t LaneMasks[2 * NarrowLanes]{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The whole run, `Blocks` · sixteen frames to a window while they last,
// then sixteen; a last, shorter pass keeps the products of its frames only
// and adds 0 past them (writes 0 there for a side's first channel, whose
// later frames are written after it), which MixSlack covers.
template <bool Ramp, bool Write, std::size_t Blocks>
__attribute__((target("avx2"))) void mixNarrow(const std::uint8_t* sample, std::uint32_t position, std::uint32_t step,
                                               std::int32_t volume, std::int32_t volumeStep, SideSum* sums,
                                               std::size_t frames)
{
    constexpr std::size_t WindowFrames = Blocks * NarrowLanes;
    const __m256i frameNumbers = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i stepLanes = _mm256_set1_epi16(static_cast<std::int16_t>(step));
    const __m256i volumeStepLanes = _mm256_set1_epi16(static_cast<std::int16_t>(volumeStep));
    // Frame k of block b lies k + 16 · b frames after the window's first;
    // (k + 16 · b) · step stays within 16 unsigned bits, and the lanes wrap
    // as signed ones but keep the bits. The volumes sit in the high bytes.
    __m256i frameSteps[Blocks];
    __m256i volumes[Blocks];
    for (std::size_t b = 0; b < Blocks; ++b) {
        const __m256i frameOffsets =
            _mm256_add_epi16(frameNumbers, _mm256_set1_epi16(static_cast<std::int16_t>(b * NarrowLanes)));
        frameSteps[b] = _mm256_mullo_epi16(frameOffsets, stepLanes);
        volumes[b] = _mm256_slli_epi16(
            _mm256_add_epi16(_mm256_set1_epi16(static_cast<std::int16_t>(volume)),
                             _mm256_mullo_epi16(frameOffsets, volumeStepLanes)),
            8);
    }
    // The fraction moves on in the vector lanes: the advance may wrap 16
    // bits, but 4096 divides 2^16, so the fraction comes out exact.
    const __m256i fractionMask = _mm256_set1_epi16(static_cast<std::int16_t>(FractionMask));
    const __m256i windowAdvance = _mm256_set1_epi16(static_cast<std::int16_t>(step * WindowFrames));
    const __m256i blockAdvance = _mm256_set1_epi16(static_cast<std::int16_t>(step * NarrowLanes));
    const __m256i windowVolumeAdvance =
        _mm256_set1_epi16(static_cast<std::int16_t>(volumeStep * static_cast<std::int32_t>(WindowFrames) * 256));
    const __m256i blockVolumeAdvance =
        _mm256_set1_epi16(static_cast<std::int16_t>(volumeStep * static_cast<std::int32_t>(NarrowLanes) * 256));
    __m256i fraction = _mm256_set1_epi16(static_cast<std::int16_t>(position & FractionMask));
    const std::size_t windows = frames / WindowFrames;
#pragma GCC unroll 2
    for (std::size_t w = 0; w < windows; ++w) {
        const __m256i bytes = windowAt(sample + (position >> FractionBits));
        for (std::size_t b = 0; b < Blocks; ++b) {
            putSixteen<Write>(sums + b * NarrowLanes, narrowProducts(bytes, fraction, frameSteps[b], volumes[b]));
            if constexpr (Ramp) {
                volumes[b] = _mm256_add_epi16(volumes[b], windowVolumeAdvance);
            }
        }
        position += step * static_cast<std::uint32_t>(WindowFrames);
        fraction = _mm256_and_si256(_mm256_add_epi16(fraction, windowAdvance), fractionMask);
        sums += WindowFrames;
    }
    std::size_t left = frames % WindowFrames;
    for (; left >= NarrowLanes; left -= NarrowLanes) { // at most Blocks - 1 passes of sixteen
        putSixteen<Write>(sums, narrowProducts(windowAt(sample + (position >> FractionBits)), fraction, frameSteps[0], volumes[0]));
        if constexpr (Ramp) {
            volumes[0] = _mm256_add_epi16(volumes[0], blockVolumeAdvance);
        }
        position += step * static_cast<std::uint32_t>(NarrowLanes);
        fraction = _mm256_and_si256(_mm256_add_epi16(fraction, blockAdvance), fractionMask);
        sums += NarrowLanes;
    }
    if (left != 0) {
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(LaneMasks + NarrowLanes - left));
        const __m256i products = narrowProducts(windowAt(sample + (position >> FractionBits)), fraction, frameSteps[0], volumes[0]);
        putSixteen<Write>(sums, _mm256_and_si256(products, mask));
    }
}

template <bool Ramp, bool Write>
__attribute__((target("avx2"))) void mixAvx2(const std::uint8_t* sample, std::uint32_t position, std::uint32_t step,
                                             std::int32_t volume, std::int32_t volumeStep, SideSum* sums,
                                             std::size_t frames)
{
    if (step <= DoubleNarrowStep) {
        mixNarrow<Ramp, Write, 2>(sample, position, step, volume, volumeStep, sums, frames);
        return;
    }
    if (step <= NarrowStep) {
        mixNarrow<Ramp, Write, 1>(sample, position, step, volume, volumeStep, sums, frames);
        return;
    }
    const std::size_t groups = frames / Lanes;
    if (step <= WindowStep) {
        mixLanes<Ramp, Write, true>(sample, position, step, volume, volumeStep, sums, groups);
    } else {
        mixLanes<Ramp, Write, false>(sample, position, step, volume, volumeStep, sums, groups);
    }
    for (std::size_t i = groups * Lanes; i < frames; ++i) {
        const std::int32_t product = volume * static_cast<std::int8_t>(sample[position >> FractionBits]);
        *sums = static_cast<SideSum>(Write ? product : *sums + product);
        ++sums;
        position += step;
        volume += Ramp ? volumeStep : 0;
    }
}

// Sixteen frames' output samples of one side: each sum averaged with the
// previous one, rounded down, without leaving 16 bits. The unsigned average
// rounds up; flipping all bits but the sign both makes the lanes unsigned
// and turns rounding up into rounding down.
__attribute__((target("avx2"))) inline __m256i averaged(const SideSum* sums)
{
    const __m256i flip = _mm256_set1_epi16(0x7FFF);
    const __m256i previous = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums)), flip);
    const __m256i current = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 1)), flip);
    return _mm256_xor_si256(_mm256_avg_epu16(previous, current), flip);
}

// Sixteen frames a pass, each the left sample then the right one as
// little-endian words.
__attribute__((target("avx2"))) void storeAvx2(std::uint8_t* out, SideSum* left, SideSum* right)
{
    static_assert(FramesPerBuffer % NarrowLanes == 0 && BytesPerFrame == 2 * sizeof(SideSum));
    for (std::size_t i = 0; i < FramesPerBuffer; i += NarrowLanes) {
        const __m256i leftSamples = averaged(left + i);
        const __m256i rightSamples = averaged(right + i);
        // Within each 128-bit half: frames 0 … 3 and 8 … 11, then 4 … 7 and 12 … 15.
        const __m256i low = _mm256_unpacklo_epi16(leftSamples, rightSamples);
        const __m256i high = _mm256_unpackhi_epi16(leftSamples, rightSamples);
        auto* frames = reinterpret_cast<__m256i*>(out + BytesPerFrame * i);
        _mm256_storeu_si256(frames, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(frames + 1, _mm256_permute2x128_si256(low, high, 0x31));
    }
}

// One side beside silence: each sample widened to its frame's 32 bits,
// shifted to the right sample's place for the right side.
template <bool Left>
__attribute__((target("avx2"))) void storeSideAvx2(std::uint8_t* out, const SideSum* sums)
{
    for (std::size_t i = 0; i < FramesPerBuffer; i += NarrowLanes) {
        const __m256i samples = averaged(sums + i);
        __m256i low = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(samples));
        __m256i high = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(samples, 1));
        if constexpr (!Left) {
            low = _mm256_slli_epi32(low, 16);
            high = _mm256_slli_epi32(high, 16);
        }
        auto* frames = reinterpret_cast<__m256i*>(out + BytesPerFrame * i);
        _mm256_storeu_si256(frames, low);
        _mm256_storeu_si256(frames + 1, high);
    }
}

__attribute__((target("avx2"))) void storeSide(std::uint8_t* out, const SideSum* sums, bool left)
{
    if (left) {
        storeSideAvx2<true>(out, sums);
    } else {
        storeSideAvx2<false>(out, sums);
    }
}

// Sixteen sums a pass, added up in a register across the sides.
__attribute__((target("avx2"))) void sumAvx2(SideSum* to, const SideSum* const* from, std::size_t count)
{
    static_assert(SummedSums % NarrowLanes == 0);
    for (std::size_t i = 0; i < SummedSums; i += NarrowLanes) {
        __m256i total = _mm256_setzero_si256();
        for (std::size_t c = 0; c < count; ++c) {
            total = _mm256_add_epi16(total, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from[c] + i)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), total);
    }
}

} // namespace

const MixKernels Avx2MixKernels{SumForm::Totals,
                                {mixAvx2<false, false>, mixAvx2<true, false>},
                                {mixAvx2<false, true>, mixAvx2<true, true>},
                                storeAvx2};

// Its sums are totals already.
const ChannelKernels Avx2ChannelKernels{nullptr, storeAvx2, storeSide, sumAvx2};

bool processorHasAvx2()
{
    return __builtin_cpu_supports("avx2") != 0;
}

} // namespace qelmin

#endif
