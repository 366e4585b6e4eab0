// The loudness qelmin-render measures: the meter against EBU Tech 3341's
// first case, --info --loudness, and the ReplayGain tags of each format.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "loudness/loudness.h"
#include "testing/render_decoders.h"
#include "testing/render_tool_fixture.h"
#include "testing/module_builder.h"

namespace qelmin::testing {
namespace {

using render::Loudness;
using render::LoudnessMeter;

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

TEST(RenderToolLoudness, SineAtMinus23DecibelsIsMinus23Lufs)
{
    for (const unsigned rate : {48000u, 44100u}) {
        for (const bool full : {true, false}) {
            LoudnessMeter meter{rate, 16, full};
            const std::vector<std::int32_t> samples = sineAtMinus23(rate);
            // In blocks of any size, as the render hands them over.
            for (std::size_t at = 0; at < samples.size(); at += 2 * 1000) {
                meter.add(std::span<const std::int32_t>{samples}.subspan(at, std::min<std::size_t>(2000, samples.size() - at)));
            }
            const Loudness loudness = meter.result();
            ASSERT_TRUE(loudness.integrated.has_value());
            EXPECT_NEAR(*loudness.integrated, -23.0, 0.1) << rate;
            EXPECT_NEAR(render::peakDecibels(loudness.samplePeak), -23.0, 0.01) << rate;
            if (full) {
                EXPECT_NEAR(loudness.range, 0.0, 0.1) << rate;
                EXPECT_NEAR(render::peakDecibels(loudness.truePeak), -23.0, 0.1) << rate;
            }
        }
    }
    LoudnessMeter silence{48000, 16, true};
    const std::vector<std::int32_t> zeros(2 * 48000 * 5, 0);
    silence.add(zeros);
    EXPECT_FALSE(silence.result().integrated.has_value()) << "silence has no loudness";
    EXPECT_EQ(silence.result().samplePeak, 0.0);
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
