// The loudness qelmin-render measures: both meters against EBU Tech 3341's
// first case and ReplayGain's against libebur128's, --info --loudness, and
// the ReplayGain tags of each format.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/loudness.h"
#include "render/track_loudness.h"
#include "render_decoders.h"
#include "render_tool_fixture.h"
#include "testing/module_builder.h"

namespace qelmin::testing {
namespace {

using render::Loudness;
using render::LoudnessMeter;
using render::TrackLoudness;

// Twenty seconds of a 1 kHz sine at −23 dBFS in both channels, 16 bits.
std::vector<std::int32_t> sineAtMinus23(unsigned rate)
{
    const double amplitude = 32768 * std::pow(10.0, -23.0 / 20);
    std::vector<std::int32_t> samples;
    for (unsigned i = 0; i < 20 * rate; ++i) {
        const auto sample = static_cast<std::int32_t>(std::lround(amplitude * std::sin(2 * M_PI * 1000 * i / rate)));
        samples.push_back(sample);
        samples.push_back(sample);
    }
    return samples;
}

// `samples` handed to `meter` in blocks of an odd size, as no render hands
// them over, so that blocks end anywhere in a 100 ms step.
template <class Meter>
void addInBlocks(Meter& meter, const std::vector<std::int32_t>& samples)
{
    constexpr std::size_t BlockSamples = 2 * 997;
    for (std::size_t at = 0; at < samples.size(); at += BlockSamples) {
        meter.add(std::span<const std::int32_t>{samples}.subspan(at, std::min(BlockSamples, samples.size() - at)));
    }
}

TEST(RenderLoudness, SineAtMinus23DecibelsIsMinus23Lufs)
{
    for (const unsigned rate : {48000u, 44100u}) {
        const std::vector<std::int32_t> samples = sineAtMinus23(rate);
        LoudnessMeter meter{rate, 16};
        addInBlocks(meter, samples);
        const Loudness loudness = meter.result();
        ASSERT_TRUE(loudness.integrated.has_value());
        EXPECT_NEAR(*loudness.integrated, -23.0, 0.1) << rate;
        EXPECT_NEAR(render::peakDecibels(loudness.samplePeak), -23.0, 0.01) << rate;
        EXPECT_NEAR(loudness.range, 0.0, 0.1) << rate;
        EXPECT_NEAR(render::peakDecibels(loudness.truePeak), -23.0, 0.1) << rate;

        TrackLoudness track{rate, 16};
        addInBlocks(track, samples);
        ASSERT_TRUE(track.integrated().has_value());
        EXPECT_NEAR(*track.integrated(), -23.0, 0.1) << rate;
        EXPECT_NEAR(render::peakDecibels(track.samplePeak()), -23.0, 0.01) << rate;
    }
    LoudnessMeter silence{48000, 16};
    const std::vector<std::int32_t> zeros(2 * 48000 * 5, 0);
    silence.add(zeros);
    EXPECT_FALSE(silence.result().integrated.has_value()) << "silence has no loudness";
}

// Stereo samples of `bits` bits at `rate`, `seconds` long, of `wave`, which
// gives the left and the right channel at a time in seconds, of full scale.
template <class Wave>
std::vector<std::int32_t> samplesOf(unsigned rate, unsigned bits, double seconds, Wave wave)
{
    const double fullScale = std::ldexp(1.0, static_cast<int>(bits) - 1);
    std::vector<std::int32_t> samples;
    for (unsigned i = 0; i < seconds * rate; ++i) {
        const auto [left, right] = wave(static_cast<double>(i) / rate);
        samples.push_back(static_cast<std::int32_t>(std::lround(left * fullScale)));
        samples.push_back(static_cast<std::int32_t>(std::lround(right * fullScale)));
    }
    return samples;
}

std::pair<double, double> tone(double hertz, double amplitude, double t)
{
    const double value = amplitude * std::sin(2 * M_PI * hertz * t);
    return {value, value};
}

// Bass, treble and more, unlike in the two channels and swelling: each
// part of the K-weighting counts.
std::pair<double, double> music(double t)
{
    const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * 0.3 * t);
    return {0.3 * std::sin(2 * M_PI * 35 * t) + 0.2 * swell * std::sin(2 * M_PI * 3000 * t),
            0.25 * std::sin(2 * M_PI * 440 * t) + 0.1 * std::sin(2 * M_PI * 3900 * t + 1)};
}

// ReplayGain's quick measure gives libebur128's figures: at every rate and
// sample size, through both gates.
TEST(RenderLoudness, TrackLoudnessIsTheMetersIntegratedLoudnessAndSamplePeak)
{
    struct Case {
        const char* what;
        unsigned rate;
        unsigned bits;
        std::vector<std::int32_t> samples;
    };
    const Case cases[] = {
        {"music", 44100, 16, samplesOf(44100, 16, 30, music)},
        {"music at 8 kHz", 8000, 24, samplesOf(8000, 24, 30, music)},
        {"music at 192 kHz", 192000, 24, samplesOf(192000, 24, 10, music)},
        {"loud, then below the relative gate", 48000, 16,
         samplesOf(48000, 16, 20, [](double t) { return tone(1000, t < 10 ? 0.5 : 0.001, t); })},
        {"fading through the absolute gate", 44100, 16,
         samplesOf(44100, 16, 20, [](double t) { return tone(1000, 0.1 * std::pow(1e-4, t / 20), t); })},
        {"wholly below the absolute gate", 44100, 24, samplesOf(44100, 24, 5, [](double t) { return tone(1000, 1e-4, t); })},
        {"shorter than a block", 44100, 16, samplesOf(44100, 16, 0.3, music)},
    };
    for (const Case& c : cases) {
        LoudnessMeter meter{c.rate, c.bits};
        TrackLoudness track{c.rate, c.bits};
        addInBlocks(meter, c.samples);
        addInBlocks(track, c.samples);
        const Loudness expected = meter.result();
        ASSERT_EQ(track.integrated().has_value(), expected.integrated.has_value()) << c.what;
        if (expected.integrated) {
            EXPECT_NEAR(*track.integrated(), *expected.integrated, 1e-6) << c.what;
        }
        EXPECT_EQ(track.samplePeak(), expected.samplePeak) << c.what;
    }
}

Bytes silentModule()
{
    ModuleBuilder mod;
    mod.order({0});
    return mod.build();
}

double gainOf(const std::string& tag)
{
    EXPECT_TRUE(tag.ends_with(" dB")) << tag;
    return std::strtod(tag.c_str(), nullptr);
}

TEST_F(RenderTool, LoudnessIsToldAndTaggedFromTheFramesWritten)
{
    writeFile(dir / "demo.mod", demo);
    writeFile(dir / "silent.mod", silentModule());
    const Outcome table = render("--info --loudness demo.mod silent.mod");
    ASSERT_EQ(table.status, 0) << table.err;
    const std::string shown(table.out.begin(), table.out.end());
    EXPECT_NE(shown.find(" LUFS integrated, range "), std::string::npos) << shown;
    EXPECT_NE(shown.find("peaks:       sample -"), std::string::npos) << shown;
    EXPECT_NE(shown.find("loudness:    none: the pass is silent, or too quiet to measure\n"
                         "peaks:       sample silent, true silent\n"),
              std::string::npos)
        << shown;

    const Outcome json = render("--info --json --loudness demo.mod silent.mod");
    ASSERT_EQ(json.status, 0) << json.err;
    const std::string lines(json.out.begin(), json.out.end());
    const std::size_t at = lines.find("\"loudness_lufs\":");
    ASSERT_NE(at, std::string::npos) << lines;
    const double integrated = std::strtod(lines.c_str() + at + 16, nullptr);
    EXPECT_LT(integrated, -5);
    EXPECT_GT(integrated, -40);
    EXPECT_NE(lines.find("\"loudness_lufs\":null,\"loudness_range_lu\":null,\"sample_peak_dbfs\":null,\"true_peak_dbfs\":null,"),
              std::string::npos)
        << lines;
    const Bytes unasked = render("--info --json demo.mod").out;
    EXPECT_EQ(std::string(unasked.begin(), unasked.end()).find("loudness"), std::string::npos) << "measured unasked";

    // The gain brings the frames written to −18 LUFS: the very frames of
    // --info at 44,100 Hz, the resampled ones of Opus near them.
    ASSERT_EQ(render("demo.mod --quiet --seconds 20 -o demo.flac").status, 0);
    ASSERT_EQ(render("demo.mod --quiet --seconds 20 -o demo.ogg").status, 0);
    ASSERT_EQ(render("demo.mod --quiet --seconds 20 -o demo.opus").status, 0);
    // Into a file, FLAC is tagged after the one pass that encodes; to a pipe
    // it takes a pass to measure first. Both give the same tags.
    const Outcome piped = render("demo.mod --quiet --seconds 20 --format flac -o -");
    ASSERT_EQ(piped.status, 0) << piped.err;
    writeFile(dir / "piped.flac", piped.out);
    const DecodedAudio pipedFlac = decodeFlac(dir / "piped.flac");
    const DecodedAudio flac = decodeFlac(dir / "demo.flac");
    EXPECT_EQ(comment(pipedFlac, "REPLAYGAIN_TRACK_GAIN"), comment(flac, "REPLAYGAIN_TRACK_GAIN"));
    EXPECT_EQ(comment(pipedFlac, "REPLAYGAIN_TRACK_PEAK"), comment(flac, "REPLAYGAIN_TRACK_PEAK"));
    EXPECT_TRUE(pipedFlac.samples == flac.samples);
    const DecodedAudio vorbis = decodeVorbis(dir / "demo.ogg");
    const DecodedAudio opus = decodeOpus(dir / "demo.opus");
    const std::string flacGain = comment(flac, "REPLAYGAIN_TRACK_GAIN");
    ASSERT_NE(flacGain, "");
    EXPECT_EQ(comment(vorbis, "REPLAYGAIN_TRACK_GAIN"), flacGain) << "Vorbis at 44,100 Hz is given the FLAC's frames";
    EXPECT_EQ(comment(vorbis, "REPLAYGAIN_TRACK_PEAK"), comment(flac, "REPLAYGAIN_TRACK_PEAK"));
    EXPECT_NEAR(gainOf(comment(opus, "REPLAYGAIN_TRACK_GAIN")), gainOf(flacGain), 0.05);
    const double peak = std::strtod(comment(flac, "REPLAYGAIN_TRACK_PEAK").c_str(), nullptr);
    EXPECT_GT(peak, 0.05);
    EXPECT_LE(peak, 1.0);
    EXPECT_NEAR(std::strtod(comment(opus, "REPLAYGAIN_TRACK_PEAK").c_str(), nullptr), peak, peak * 0.1);
    // The whole pass's loudness differs from the first 20 seconds'; a
    // one-pass render is tagged with exactly what --info tells.
    ASSERT_EQ(render("demo.mod --quiet -o whole.flac").status, 0);
    EXPECT_NEAR(gainOf(comment(decodeFlac(dir / "whole.flac"), "REPLAYGAIN_TRACK_GAIN")), -18 - integrated, 0.0051);

    // Silence has no loudness and so no gain.
    ASSERT_EQ(render("silent.mod --quiet --seconds 2 -o silent.flac").status, 0);
    const DecodedAudio silent = decodeFlac(dir / "silent.flac");
    EXPECT_EQ(silent.comments.count("REPLAYGAIN_TRACK_GAIN"), 0u);
    EXPECT_EQ(comment(silent, "TITLE"), "silent.mod");
}

} // namespace
} // namespace qelmin::testing
