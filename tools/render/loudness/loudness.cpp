/*
 * Feeds integer stereo samples to libebur128 as doubles and reads back the EBU R128 figures. The
 * constructor fixes the sample scale and the measuring mode, and each later block adds to the same
 * library state, so one meter serves one stream.
 */
#include "loudness/loudness.h"

#include <ebur128.h>

#include <cmath>
#include <new>
#include <vector>

#include "replay/audio_format.h"

namespace qelmin::render {

struct LoudnessMeter::State {
    explicit State(ebur128_state* started) : meter(started) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // Takes the pointer's address: the library frees the state and nulls the pointer.
    ~State() { ebur128_destroy(&meter); }

    ebur128_state* meter;
    std::vector<double> frames;
};

// The scale maps full range to ±1: for 16 bits it is 2^-15, so -32768 becomes -1.0.
LoudnessMeter::LoudnessMeter(unsigned rate, unsigned bits, bool measureAll)
    : scale(std::ldexp(1.0, 1 - static_cast<int>(bits))), full(measureAll)
{
    // The library's true peak mode includes the sample peak, so result() can ask for that in both
    // modes.
    const int mode = full ? EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK
                          : EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK;
    ebur128_state* meter = ebur128_init(OutputChannels, rate, mode);
    if (meter == nullptr) {
        throw std::bad_alloc{}; // its one way to fail, given two channels and a rate in range
    }
    state = std::make_unique<State>(meter);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(std::span<const std::int32_t> samples)
{
    // Kept between calls, so blocks of similar size reuse the buffer.
    state->frames.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        state->frames[i] = samples[i] * scale;
    }
    // The library counts frames, not samples: 2048 samples are 1024 frames.
    ebur128_add_frames_double(state->meter, state->frames.data(), samples.size() / OutputChannels);
}

Loudness LoudnessMeter::result() const
{
    Loudness loudness;
    double integrated = 0;
    ebur128_loudness_global(state->meter, &integrated);
    // Silence, or all of it below the absolute gate: −∞.
    if (std::isfinite(integrated)) {
        loudness.integrated = integrated;
    }
    for (unsigned channel = 0; channel < 2; ++channel) {
        double peak = 0;
        ebur128_sample_peak(state->meter, channel, &peak);
        loudness.samplePeak = std::max(loudness.samplePeak, peak);
        if (full) {
            ebur128_true_peak(state->meter, channel, &peak);
            loudness.truePeak = std::max(loudness.truePeak, peak);
        }
    }
    if (full) {
        ebur128_loudness_range(state->meter, &loudness.range);
    }
    return loudness;
}

double peakDecibels(double peak)
{
    return 20 * std::log10(peak);
}

} // namespace qelmin::render
