#include "track_loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace qelmin::render {
namespace {

constexpr double LoudnessOffset = -0.691;    // LUFS of a mean square of 1
constexpr double AbsoluteGate = -70.0;       // LUFS
constexpr double RelativeGateFactor = 0.1;   // −10 LU below the blocks' mean
constexpr double NegligibleValue = 1e-20;    // in the filters' histories

// The K-weighting's two sections at `rate`, by the bilinear transform of
// the analogue filters the standard's 48 kHz coefficients come from.
TrackLoudness::Biquad highShelf(unsigned rate)
{
    constexpr double Centre = 1681.974450955533; // Hz
    constexpr double GainDb = 3.999843853973347;
    constexpr double Q = 0.7071752369554196;
    const double k = std::tan(std::numbers::pi * Centre / rate);
    const double vh = std::pow(10.0, GainDb / 20);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1 + k / Q + k * k;
    return {(vh + vb * k / Q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / Q + k * k) / a0,
            2 * (k * k - 1) / a0, (1 - k / Q + k * k) / a0};
}

TrackLoudness::Biquad revisedLowFrequencyB(unsigned rate)
{
    constexpr double Corner = 38.13547087602444; // Hz
    constexpr double Q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * Corner / rate);
    const double a0 = 1 + k / Q + k * k;
    return {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / Q + k * k) / a0};
}

double energyOfLoudness(double lufs)
{
    return std::pow(10.0, (lufs - LoudnessOffset) / 10);
}

} // namespace

TrackLoudness::TrackLoudness(unsigned rate, unsigned bits)
    : shelf(highShelf(rate)), highPass(revisedLowFrequencyB(rate)), scale(std::ldexp(1.0, 1 - static_cast<int>(bits))),
      framesPerSegment((rate + 5) / 10)
{
}

void TrackLoudness::add(std::span<const std::int32_t> samples)
{
    // The histories and the peak in locals, so that they stay in registers.
    History first = shelved;
    History second = passed;
    Pair largest = peak;
    const auto filter = [](const Biquad& f, History& h, Pair x) {
        // Ordered so that the output waits on one product and one sum of the last.
        const Pair y = (f.b0 * x + f.b1 * h.x1 + f.b2 * h.x2 - f.a2 * h.y2) - f.a1 * h.y1;
        h.x2 = h.x1;
        h.x1 = x;
        h.y2 = h.y1;
        h.y1 = y;
        return y;
    };
    for (std::size_t at = 0; at + 1 < samples.size();) {
        const std::size_t frames = std::min<std::size_t>((samples.size() - at) / 2, framesPerSegment - segmentFrames);
        Pair energy = segmentEnergy;
        for (const std::size_t end = at + 2 * frames; at < end; at += 2) {
            const Pair x = Pair{static_cast<double>(samples[at]), static_cast<double>(samples[at + 1])} * scale;
            const Pair magnitude = x < 0 ? -x : x;
            largest = largest < magnitude ? magnitude : largest;
            const Pair y = filter(highPass, second, filter(shelf, first, x));
            energy += y * y;
        }
        segmentEnergy = energy;
        segmentFrames += static_cast<std::uint32_t>(frames);
        if (segmentFrames == framesPerSegment) {
            endSegment();
            // Subnormal values would slow the filters many times over, and
            // values this small add nothing any figure shows.
            for (Pair* pair : {&first.x1, &first.x2, &first.y1, &first.y2, &second.x1, &second.x2, &second.y1, &second.y2}) {
                for (int lane = 0; lane < 2; ++lane) {
                    (*pair)[lane] = std::abs((*pair)[lane]) < NegligibleValue ? 0 : (*pair)[lane];
                }
            }
        }
    }
    shelved = first;
    passed = second;
    peak = largest;
}

void TrackLoudness::endSegment()
{
    lastSegments[segments % SegmentsPerBlock] = segmentEnergy[0] + segmentEnergy[1];
    ++segments;
    segmentEnergy = Pair{};
    segmentFrames = 0;
    if (segments < SegmentsPerBlock) {
        return;
    }
    double sum = 0;
    for (const double segment : lastSegments) {
        sum += segment;
    }
    const double meanSquare = sum / (SegmentsPerBlock * framesPerSegment);
    if (meanSquare >= energyOfLoudness(AbsoluteGate)) {
        blocks.push_back(meanSquare);
    }
}

std::optional<double> TrackLoudness::integrated() const
{
    if (blocks.empty()) {
        return std::nullopt;
    }
    double sum = 0;
    for (const double block : blocks) {
        sum += block;
    }
    const double gate = sum / static_cast<double>(blocks.size()) * RelativeGateFactor;
    double gated = 0;
    std::size_t count = 0;
    for (const double block : blocks) {
        if (block >= gate) {
            gated += block;
            ++count;
        }
    }
    return 10 * std::log10(gated / static_cast<double>(count)) + LoudnessOffset;
}

double TrackLoudness::samplePeak() const
{
    return std::max(peak[0], peak[1]);
}

} // namespace qelmin::render
