#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qelmin {

// A side's sum of one frame. The mix scale keeps every side's sum within 16
// bits, so sums are added modulo 2^16: the partial sums may wrap, the whole
// one comes out exact.
using SideSum = std::int16_t;

// How a path keeps each side's sums while it mixes a buffer.
enum class SumForm : std::uint8_t {
    // Each frame's sum. A side's first channel writes them, so they need no
    // clearing.
    Totals,
    // Each frame's sum less the previous frame's (0 before the buffer's
    // first frame), cleared first, then added to: a channel adds only where
    // its product changes.
    Differences,
};

// The sums a kernel may touch past a run's last frame: it may add 0 to them
// (a difference kernel adds the run's end to the first), or, writing, write 0.
inline constexpr std::size_t MixSlack = 16;

// Adds `frames` frames of one channel to a side's sums, in the path's form:
// frame i weighs the signed byte at sample[(position + i · step) >> FractionBits]
// with volume (volume + i · volumeStep). The caller guarantees that no frame
// reaches the sample's end, that the positions do not wrap, that
// frames ≤ FramesPerBuffer, that 64 bytes past the last one read are
// readable (the image's padding), and that MixSlack sums follow the last frame.
using MixKernel = void (*)(const std::uint8_t* sample, std::uint32_t position, std::uint32_t step,
                           std::int32_t volume, std::int32_t volumeStep, SideSum* sums, std::size_t frames);

// Writes one buffer's stereo frames (left, right: signed 16-bit
// little-endian) from each side's sums, which start with the previous
// buffer's last total: each output sample is the average of its frame's sum
// and the previous one's. The last frame's total is left at
// [FramesPerBuffer].
using StoreKernel = void (*)(std::uint8_t* out, SideSum* left, SideSum* right);

// One kernel for a steady volume (volumeStep 0), one for a ramp
// (volumeStep ±1).
struct VolumeKernels {
    MixKernel steady;
    MixKernel ramp;
};

// A mixing path: its form of sums, kernels that add to the sums, kernels
// that write them (Totals only: for a side's first channel), and the
// smoothing into output frames.
struct MixKernels {
    SumForm form;
    VolumeKernels adding;
    VolumeKernels writing;
    StoreKernel store;
};

// The scalar path runs everywhere; the AVX2 path exists in x86-64 builds and
// runs where the processor has AVX2. All give the same bytes.
enum class MixPath : std::uint8_t {
    Scalar,
    Avx2,
};

// The paths this build can run on this processor, the scalar one first.
[[nodiscard]] std::span<const MixPath> availableMixPaths();

// The path renderBuffer takes: the fastest available one, or the scalar one
// when the environment sets QELMIN_NO_SIMD=1.
[[nodiscard]] MixPath chosenMixPath();

[[nodiscard]] const MixKernels& mixKernels(MixPath path);

[[nodiscard]] const char* mixPathName(MixPath path);

} // namespace qelmin
