#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qelmin::render {

// The integrated loudness (ITU-R BS.1770: K-weighting, 400 ms blocks every
// 100 ms, the absolute and the relative gate) and the sample peak of
// interleaved stereo samples of `bits` bits at `rate` frames a second, as
// they come: what ReplayGain 2.0's track gain and peak take. The same
// measure as LoudnessMeter's (libebur128) integrated loudness, within a
// millionth of a LU; made here because every tagged file takes it, and
// libebur128 filters one channel at a time with its state in memory and
// sums each 100 ms four times, which took a quarter of a FLAC render's
// time. Here both channels are filtered together, in the lanes of one
// register, and each 100 ms is summed once.
class TrackLoudness {
public:
    TrackLoudness(unsigned rate, unsigned bits);

    void add(std::span<const std::int32_t> samples);
    // LUFS; none for silence, or for all of it below the absolute gate.
    [[nodiscard]] std::optional<double> integrated() const;
    // Of full scale, 0 … 1.
    [[nodiscard]] double samplePeak() const;

    // One second-order section, direct form I: y = b0 x + b1 x1 + b2 x2 − a1 y1 − a2 y2.
    struct Biquad {
        double b0, b1, b2, a1, a2;
    };

private:
    // Both channels at once: left, right.
    using Pair = double __attribute__((vector_size(16)));
    // A section's last two inputs and outputs.
    struct History {
        Pair x1{}, x2{}, y1{}, y2{};
    };
    static constexpr unsigned SegmentsPerBlock = 4; // 400 ms in steps of 100 ms

    void endSegment();

    Biquad shelf;           // the head's high shelf
    Biquad highPass;        // the revised low-frequency B curve
    History shelved;
    History passed;
    double scale;
    std::uint32_t framesPerSegment;
    std::uint32_t segmentFrames = 0; // into the current one
    Pair segmentEnergy{};            // its sums of squares
    std::array<double, SegmentsPerBlock> lastSegments{};
    std::uint64_t segments = 0;
    std::vector<double> blocks; // mean squares of the blocks above the absolute gate
    Pair peak{};                // the largest magnitudes
};

} // namespace qelmin::render
