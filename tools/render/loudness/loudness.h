#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace qelmin::render {

// The loudness of a stereo stream by EBU R128 (libebur128).
struct Loudness {
    std::optional<double> integrated; // LUFS; none for silence, which has no loudness
    double range = 0;                 // LU
    double samplePeak = 0;            // of full scale, 0 … 1
    double truePeak = 0;              // of full scale, oversampled; may pass 1
};

inline constexpr double ReplayGainReference = -18.0; // LUFS, ReplayGain 2.0's

// Measures interleaved stereo samples of `bits` bits at `rate` frames a
// second, as they come. `full` measures all of Loudness; otherwise only the
// integrated loudness and the sample peak, which is what ReplayGain takes
// and much quicker. Out of memory, it throws std::bad_alloc.
class LoudnessMeter {
public:
    LoudnessMeter(unsigned rate, unsigned bits, bool full);
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;
    ~LoudnessMeter();

    void add(std::span<const std::int32_t> samples);
    [[nodiscard]] Loudness result() const;

private:
    struct State;
    std::unique_ptr<State> state;
    double scale;
    bool full;
};

// Decibels of full scale for a peak; −∞ for 0.
[[nodiscard]] double peakDecibels(double peak);

} // namespace qelmin::render
