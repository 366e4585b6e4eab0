#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qelmin::demo {
namespace {

// Only the four basic operations (and floor): they round the same way on
// every IEEE machine, where a library's sine or exponential may not, and
// the file must come out the same everywhere.
constexpr double Pi = 3.14159265358979323846;

double sineOfTurns(double turns)
{
    double x = turns - std::floor(turns); // 0 … 1
    double sign = 1;
    if (x >= 0.5) {
        x -= 0.5;
        sign = -1;
    }
    if (x > 0.25) {
        x = 0.5 - x;
    }
    const double a = 2 * Pi * x; // 0 … π/2
    const double a2 = a * a;
    double term = a;
    double sum = a;
    for (int n = 1; n <= 7; ++n) {
        term *= -a2 / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sign * sum;
}

// A fixed xorshift sequence in −1 … 1.
class Noise {
public:
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state = 0x51ED2701u;
};

// Scales the wave so that its peak is `peak` and rounds it to sample bytes.
std::vector<std::int8_t> toSampleBytes(const std::vector<double>& wave, double peak = 120)
{
    double highest = 0;
    for (double v : wave) {
        highest = std::max(highest, std::fabs(v));
    }
    std::vector<std::int8_t> bytes;
    bytes.reserve(wave.size());
    for (double v : wave) {
        bytes.push_back(static_cast<std::int8_t>(std::floor(v * peak / highest + 0.5)));
    }
    return bytes;
}

// One cycle of `size` bytes with harmonic h at `amplitude[h - 1]`.
void appendCycle(std::vector<double>& wave, unsigned size, const std::vector<double>& amplitude)
{
    for (unsigned i = 0; i < size; ++i) {
        double v = 0;
        for (unsigned h = 1; h <= amplitude.size(); ++h) {
            v += amplitude[h - 1] * sineOfTurns(static_cast<double>(h * i) / size);
        }
        wave.push_back(v);
    }
}

// Harmonic amplitudes of a wave whose overtones fade by `brightness` each.
std::vector<double> harmonics(const std::vector<double>& shape, double brightness)
{
    std::vector<double> amplitude;
    double fade = 1;
    for (unsigned h = 1; h <= shape.size(); ++h) {
        amplitude.push_back(shape[h - 1] * fade / h);
        fade *= brightness;
    }
    return amplitude;
}

// Cycles that grow darker one by one; the last two loop.
testing::SampleDescription pluckedCycles(unsigned cycleSize, unsigned cycles, const std::vector<double>& shape,
                                  double brightest, double darkening, std::uint8_t volume)
{
    std::vector<double> wave;
    for (unsigned k = 0; k < cycles; ++k) {
        appendCycle(wave, cycleSize, harmonics(shape, brightest - darkening * k));
    }
    const auto length = static_cast<std::uint32_t>(wave.size());
    return {.length = length,
            .volume = volume,
            .repeatStart = length - 2 * cycleSize,
            .repeatLength = 2 * cycleSize,
            .data = toSampleBytes(wave)};
}

} // namespace

testing::SampleDescription kickDrum()
{
    // A sine falling from 170 Hz to 48 Hz, with a click of noise at its start.
    constexpr double Rate = 3579545.0 / 214;
    Noise noise;
    std::vector<double> wave;
    double phase = 0;
    double sweep = 1;
    double level = 1;
    for (unsigned i = 0; i < 3400; ++i) {
        const double click = i < 40 ? noise.next() * 0.35 * (40 - i) / 40 : 0;
        wave.push_back(level * sineOfTurns(phase) + click);
        phase += (48 + 122 * sweep) / Rate;
        sweep *= 0.9976;
        level *= 0.99935;
    }
    return {.length = 3400, .volume = 64, .data = toSampleBytes(wave, 126)};
}

testing::SampleDescription snareDrum()
{
    // A short 190 Hz body under a longer burst of brightened noise.
    constexpr double Rate = 3579545.0 / 214;
    Noise noise;
    std::vector<double> wave;
    double phase = 0;
    double body = 0.55;
    double rattle = 0.75;
    double previous = 0;
    for (unsigned i = 0; i < 2600; ++i) {
        const double white = noise.next();
        wave.push_back(body * sineOfTurns(phase) + rattle * (white - 0.5 * previous));
        previous = white;
        phase += 190 / Rate;
        body *= 0.99829;
        rattle *= 0.99915;
    }
    return {.length = 2600, .volume = 50, .data = toSampleBytes(wave)};
}

testing::SampleDescription hiHat()
{
    // Noise with its lows taken off, gone in 50 ms.
    Noise noise;
    std::vector<double> wave;
    double level = 1;
    double previous = 0;
    for (unsigned i = 0; i < 800; ++i) {
        const double white = noise.next();
        wave.push_back(level * (white - previous));
        previous = white;
        level *= 0.99602;
    }
    return {.length = 800, .volume = 28, .data = toSampleBytes(wave, 110)};
}

testing::SampleDescription bass()
{
    // A sawtooth's overtones, darkening over twelve cycles.
    const std::vector<double> saw(16, 1.0);
    return pluckedCycles(64, 12, saw, 0.82, 0.03, 46);
}

testing::SampleDescription lead()
{
    // Mostly odd overtones: a soft square, hollow and clear.
    const std::vector<double> square{1, 0.35, 1, 0.35, 1, 0.35, 1, 0.35, 1, 0.35};
    return pluckedCycles(32, 10, square, 0.9, 0.015, 38);
}

testing::SampleDescription pad()
{
    // A pulse a quarter of the cycle wide, for the arpeggiated chords.
    const std::vector<double> pulse{0.7071, 1, 0.7071, 0, -0.7071, -1, -0.7071, 0};
    std::vector<double> wave;
    appendCycle(wave, 32, harmonics(pulse, 0.85));
    appendCycle(wave, 32, harmonics(pulse, 0.85));
    return {.length = 64, .volume = 22, .repeatStart = 0, .repeatLength = 64, .data = toSampleBytes(wave)};
}

} // namespace qelmin::demo
