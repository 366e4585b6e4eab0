// The mixing kernels with AVX2: sixteen or eight frames of a channel at a
// time, with the same integer arithmetic as the scalar ones, so the same sums.
#include "output/mix_kernels_avx2.h"

#ifdef QELMIN_AVX2_PATH

#include <immintrin.h>

#include "output/render_buffer.h"

namespace qelmin {
namespace {

constexpr std::size_t Lanes = 8;

// Up to this step the eight bytes of eight frames lie within 16 bytes of
// the first: 7 · step + 4095 < 16 · 4096.
constexpr std::uint32_t WindowStep = 8192;

// Up to this step the bytes of sixteen frames lie within 16 bytes of the
// first: 15 · step + 4095 < 16 · 4096. Then each frame's offset from the
// first frame's byte, with the position's fraction, fits 16 bits.
constexpr std::uint32_t NarrowStep = 4096;
constexpr std::size_t NarrowLanes = 16;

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

// Mix volumes are 1 … 64, so the high 16 bits of each volume lane are 0 and
// the multiply-add gives the 32-bit product of sample and volume.
template <bool Ramp, bool Window>
__attribute__((target("avx2"))) void mixLanes(const std::uint8_t* sample, std::uint32_t& position, std::uint32_t step,
                                              std::int32_t& volume, std::int32_t volumeStep, std::int32_t*& sums,
                                              std::size_t groups)
{
    const __m256i lanes = laneNumbers();
    __m256i positions = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(position)),
                                         _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<std::int32_t>(step))));
    const __m256i positionAdvance = _mm256_set1_epi32(static_cast<std::int32_t>(step * Lanes));
    __m256i volumes = _mm256_add_epi32(_mm256_set1_epi32(volume), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(volumeStep)));
    const __m256i volumeAdvance = _mm256_set1_epi32(volumeStep * static_cast<std::int32_t>(Lanes));
    for (std::size_t g = 0; g < groups; ++g) {
        const __m256i offsets = _mm256_srli_epi32(positions, 12);
        const std::uint32_t firstOffset = position >> 12;
        const __m256i samples =
            Window ? samplesFromWindow(sample + firstOffset, offsets, firstOffset) : samplesGathered(sample, offsets);
        auto* out = reinterpret_cast<__m256i*>(sums);
        _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_madd_epi16(samples, volumes)));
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
// serves them all. Lane i of eight takes frame i in its low half and frame
// i + 8 in its high half, each picked with a 16-bit control whose high byte
// is the frame's byte offset (the low byte's bit 7 set, so it is 0); one
// multiply-add with the volume in one half and 0 in the other gives the
// products of frames 0 … 7, another those of frames 8 … 15, in order.
template <bool Ramp>
__attribute__((target("avx2"))) void mixNarrow(const std::uint8_t* sample, std::uint32_t& position, std::uint32_t step,
                                               std::int32_t& volume, std::int32_t volumeStep, std::int32_t*& sums,
                                               std::size_t groups)
{
    const __m256i frames = _mm256_setr_epi16(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    // k · step ≤ 15 · 4096 fits 16 unsigned bits; the lanes wrap as signed ones but keep the bits.
    const __m256i frameSteps = _mm256_mullo_epi16(frames, _mm256_set1_epi16(static_cast<std::int16_t>(step)));
    const __m256i lowByteZero = _mm256_set1_epi16(0x0080);
    const __m256i lowHalves = _mm256_set1_epi32(0xFFFF);
    const __m256i volumes = _mm256_add_epi16(_mm256_set1_epi16(static_cast<std::int16_t>(volume)),
                                             _mm256_mullo_epi16(frames, _mm256_set1_epi16(static_cast<std::int16_t>(volumeStep))));
    __m256i firstVolumes = _mm256_and_si256(volumes, lowHalves);
    __m256i secondVolumes = _mm256_andnot_si256(lowHalves, volumes);
    const __m256i advance = _mm256_set1_epi16(static_cast<std::int16_t>(volumeStep * static_cast<std::int32_t>(NarrowLanes)));
    const __m256i firstAdvance = _mm256_and_si256(advance, lowHalves);
    const __m256i secondAdvance = _mm256_andnot_si256(lowHalves, advance);
    for (std::size_t g = 0; g < groups; ++g) {
        const __m256i fraction = _mm256_set1_epi16(static_cast<std::int16_t>(position & 0xFFF));
        const __m256i control = _mm256_or_si256(_mm256_srli_epi16(_mm256_add_epi16(fraction, frameSteps), 4), lowByteZero);
        const __m256i bytes =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sample + (position >> 12))));
        const __m256i samples = _mm256_srai_epi16(_mm256_shuffle_epi8(bytes, control), 8);
        auto* out = reinterpret_cast<__m256i*>(sums);
        _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_madd_epi16(samples, firstVolumes)));
        _mm256_storeu_si256(out + 1, _mm256_add_epi32(_mm256_loadu_si256(out + 1), _mm256_madd_epi16(samples, secondVolumes)));
        position += step * static_cast<std::uint32_t>(NarrowLanes);
        if constexpr (Ramp) {
            firstVolumes = _mm256_add_epi16(firstVolumes, firstAdvance);
            secondVolumes = _mm256_add_epi16(secondVolumes, secondAdvance);
            volume += volumeStep * static_cast<std::int32_t>(NarrowLanes);
        }
        sums += NarrowLanes;
    }
}

template <bool Ramp>
__attribute__((target("avx2"))) void mixAvx2(const std::uint8_t* sample, std::uint32_t position, std::uint32_t step,
                                             std::int32_t volume, std::int32_t volumeStep, std::int32_t* sums,
                                             std::size_t frames)
{
    std::size_t done = 0;
    if (step <= NarrowStep) {
        const std::size_t sixteens = frames / NarrowLanes;
        mixNarrow<Ramp>(sample, position, step, volume, volumeStep, sums, sixteens);
        done = sixteens * NarrowLanes;
    }
    const std::size_t groups = (frames - done) / Lanes;
    if (step <= WindowStep) {
        mixLanes<Ramp, true>(sample, position, step, volume, volumeStep, sums, groups);
    } else {
        mixLanes<Ramp, false>(sample, position, step, volume, volumeStep, sums, groups);
    }
    for (std::size_t i = done + groups * Lanes; i < frames; ++i) {
        *sums++ += volume * static_cast<std::int8_t>(sample[position >> 12]);
        position += step;
        volume += Ramp ? volumeStep : 0;
    }
}

// Eight frames' output samples of one side: each sum averaged with the
// previous one cut to 16 bits.
__attribute__((target("avx2"))) inline __m256i averaged(const std::int32_t* sums)
{
    const __m256i previous = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums));
    const __m256i current = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 1));
    const __m256i previous16 = _mm256_srai_epi32(_mm256_slli_epi32(previous, 16), 16);
    return _mm256_srai_epi32(_mm256_add_epi32(previous16, current), 1);
}

// Eight frames a pass, the left sample in each frame's low half; the frames
// are little-endian words.
__attribute__((target("avx2"))) void storeAvx2(std::uint8_t* out, const std::int32_t* left,
                                               const std::int32_t* right)
{
    static_assert(FramesPerBuffer % Lanes == 0 && BytesPerFrame == sizeof(std::int32_t));
    for (std::size_t i = 0; i < FramesPerBuffer; i += Lanes) {
        const __m256i frame = _mm256_blend_epi16(averaged(left + i), _mm256_slli_epi32(averaged(right + i), 16), 0xAA);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + BytesPerFrame * i), frame);
    }
}

} // namespace

const MixKernels Avx2MixKernels{mixAvx2<false>, mixAvx2<true>, storeAvx2};

bool processorHasAvx2()
{
    return __builtin_cpu_supports("avx2") != 0;
}

} // namespace qelmin

#endif
