// qelmin-render's output formats and rates, read back through the codecs'
// own libraries.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/render_decoders.h"
#include "testing/render_tool_fixture.h"
#include "testing/busy_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "output/song_pass.h"

namespace qelmin::testing {
namespace {

// Runs the renderer as a program on small built modules and the demo, then reads its output back
// to check samples, tags, lengths and refusal messages. Each test writes its modules into the
// fixture's directory `dir`, calls `render`, and takes the result from a file or from standard
// output. FLAC, Opus and Vorbis go through decoders, while WAV, raw and MP3 output is inspected as
// bytes. Lossless output is compared sample for sample, Opus by correlation, and resampled output
// by its pitch and length. Files in `dir` last from one render to the next within a test, so the
// order of renders and removals matters.
constexpr const char* Tags[] = {"M.K.", "6CHN", "8CHN", "10CH", "12CH"};

// The 16-bit samples of raw frames, or of a WAV file past its header.
std::vector<std::int32_t> samplesOf(const Bytes& bytes, std::size_t from = 0)
{
    // Pairs are little-endian and the cast to 16 bits restores the sign: bytes 00 FF make 0xFF00,
    // which is −256. Left and right stay interleaved, so a frame is two entries. The bound `at +
    // 1` leaves out an odd last byte instead of reading past the end.
    std::vector<std::int32_t> samples;
    for (std::size_t at = from; at + 1 < bytes.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8));
    }
    return samples;
}

std::string asText(const Bytes& bytes)
{
    // The string is built from the whole range, not from a C string, so zero bytes are kept and
    // binary output can be searched and cut.
    return {bytes.begin(), bytes.end()};
}

TEST_F(RenderTool, FlacDecodesToTheWavRenderForEveryChannelCount)
{
    for (const std::string tag : Tags) {
        // Each turn overwrites the same three files. After the loop, busy.mod and busy.wav belong
        // to the last tag, 12CH, and the 24-bit checks below depend on that pair matching.
        writeFile(dir / "busy.mod", busyModule(tag));
        const Outcome wav = render("busy.mod --quiet --seconds 3 -o busy.wav");
        const Outcome flac = render("busy.mod --quiet --seconds 3 -o busy.flac");
        ASSERT_EQ(wav.status, 0) << wav.err;
        ASSERT_EQ(flac.status, 0) << flac.err;
        const DecodedAudio decoded = decodeFlac(dir / "busy.flac");
        ASSERT_EQ(decoded.error, "") << tag;
        EXPECT_EQ(decoded.rate, 44100u);
        EXPECT_EQ(decoded.bits, 16u);
        // Three seconds of 44,100 frames with two samples each: 264,600 samples.
        EXPECT_EQ(decoded.samples.size(), 3u * 44100 * 2) << tag;
        EXPECT_TRUE(decoded.samples == samplesOf(readFile(dir / "busy.wav"), 44)) << tag << ": not the WAV's samples";
    }
    // 24 bits hold the same samples, eight bits up; so does a 24-bit WAV.
    const std::vector<std::int32_t> exact = samplesOf(readFile(dir / "busy.wav"), 44);
    std::vector<std::int32_t> shifted;
    for (const std::int32_t sample : exact) {
        // Multiplying by 256 moves a sample up eight bits and keeps its sign: −1 becomes −256.
        shifted.push_back(sample * 256);
    }
    ASSERT_EQ(render("busy.mod --quiet --seconds 3 --bits 24 -o deep.flac").status, 0);
    const DecodedAudio deep = decodeFlac(dir / "deep.flac");
    EXPECT_EQ(deep.bits, 24u);
    EXPECT_TRUE(deep.samples == shifted);
    ASSERT_EQ(render("busy.mod --quiet --seconds 3 --bits 24 -o deep.wav").status, 0);
    const Bytes deepWav = readFile(dir / "deep.wav");
    // Past the same 44-byte header, a 24-bit sample takes three bytes. The loop below indexes by
    // that layout, so a wrong size must stop the test here.
    ASSERT_EQ(deepWav.size(), 44 + exact.size() * 3);
    EXPECT_EQ(deepWav[34], 24); // bits per sample
    for (std::size_t i = 0; i < exact.size(); ++i) {
        const std::size_t at = 44 + 3 * i;
        // The three bytes go into the top of a 32-bit word so that the sample's sign bit lands on
        // the word's own. The division then brings the value down with its sign; it is exact
        // because the low byte is zero. Bytes 00 FF FF give 0xFFFF0000, or −65536, and so −256.
        const std::int32_t sample = static_cast<std::int32_t>(static_cast<std::uint32_t>(deepWav[at] << 8 | deepWav[at + 1] << 16 | deepWav[at + 2] << 24)) / 256;
        ASSERT_EQ(sample, shifted[i]) << "sample " << i;
    }
}

// A module with a title and named samples, and one with neither.
Bytes namedModule(const std::string& title)
{
    // Only the title varies between calls; the sample names are the same even when it is empty.
    // Slot 2 gets no name, so a listing must keep the slot numbers 1 and 3 and not count names.
    // The byte E9 is é in Latin-1, which has to come out of the Vorbis-style comments as the UTF-8
    // pair C3 A9.
    ModuleBuilder mod;
    mod.title(title);
    mod.sample(1, {.length = 200, .name = "lead line"});
    mod.sample(3, {.length = 200, .name = "Caf\xe9 bass"});
    mod.order({0});
    return mod.build();
}

TEST_F(RenderTool, EveryFormatCarriesTheTitleTheEncoderAndTheSampleNames)
{
    writeFile(dir / "named.mod", namedModule("Night \"Drive\""));
    writeFile(dir / "untitled.mod", namedModule(""));
    const std::string encoder = versionName();
    for (const char* format : {"flac", "opus", "ogg"}) {
        // No -o is given, so each of the two modules gets an output named after it, such as
        // named.flac and untitled.flac, which `decode` then opens.
        ASSERT_EQ(render(std::string{"named.mod untitled.mod --quiet --seconds 1 --format "} + format).status, 0) << format;
        const auto decode = [&](const std::string& name) {
            const fs::path file = dir / (name + "." + format);
            return std::string{format} == "flac" ? decodeFlac(file) : std::string{format} == "opus" ? decodeOpus(file) : decodeVorbis(file);
        };
        const DecodedAudio named = decode("named");
        ASSERT_EQ(named.error, "") << format;
        EXPECT_EQ(comment(named, "TITLE"), "Night \"Drive\"") << format;
        EXPECT_EQ(named.comments.count("ENCODER"), 1u) << format;
        EXPECT_EQ(comment(named, "ENCODER"), encoder) << format;
        EXPECT_EQ(comment(named, "COMMENT"), "1 lead line\n3 Caf\xc3\xa9 bass") << format;
        // An empty title is replaced by the module's file name, extension included.
        EXPECT_EQ(comment(decode("untitled"), "TITLE"), "untitled.mod") << format;
    }
    ASSERT_EQ(render("named.mod --quiet --seconds 1 -o named.mp3").status, 0);
    // The MP3 is not decoded: its tag is looked for in the bytes of the file, as frame names in
    // ASCII and texts in UTF-16.
    const std::string mp3 = asText(readFile(dir / "named.mp3"));
    EXPECT_EQ(mp3.substr(0, 3), "ID3");
    // ID3v2 text frames in UTF-16, little-endian after the byte-order mark.
    const auto utf16 = [](const std::string& ascii) {
        // Each character becomes itself and a zero byte, which is right for ASCII only: "1" gives
        // FF FE 31 00. No terminator is added, so a text also matches as the start of a longer
        // one, as "1 lead line" does in the comment that goes on to sample 3.
        std::string units = "\xff\xfe";
        for (const char c : ascii) {
            units += c;
            units += '\0';
        }
        return units;
    };
    for (const std::string& text : std::vector<std::string>{"TIT2", "TSSE", "COMM", utf16("Night \"Drive\""), utf16(encoder), utf16("1 lead line")}) {
        EXPECT_NE(mp3.find(text), std::string::npos) << "the MP3 lacks " << text;
    }
}

TEST_F(RenderTool, FormatComesFromTheExtensionOrFromFormat)
{
    writeFile(dir / "a.mod", namedModule("a"));
    writeFile(dir / "b.mod", namedModule("b"));
    struct Case {
        std::string arguments;
        std::vector<std::string> files; // each with the bytes its format starts with
        std::string magic;
    };
    // A.Opus.opus shows that only the last extension is taken off the name. The modules play no
    // notes, so raw output, having no header, starts with a silent frame of four zero bytes. Its
    // magic is built by count because a literal would end at the first zero.
    const Case cases[] = {
        {"a.mod -o a.flac", {"a.flac"}, "fLaC"},
        {"a.mod -o A.Opus.opus", {"A.Opus.opus"}, "OggS"},
        {"a.mod -o a.ogg", {"a.ogg"}, "OggS"},
        {"a.mod -o a.mp3", {"a.mp3"}, "ID3"},
        {"a.mod -o a.wav", {"a.wav"}, "RIFF"},
        {"a.mod b.mod --format flac", {"a.flac", "b.flac"}, "fLaC"},
        {"a.mod b.mod --format=opus", {"a.opus", "b.opus"}, "OggS"},
        {"a.mod -o noextension --format mp3", {"noextension"}, "ID3"},
        {"a.mod -o a.raw", {"a.raw"}, std::string(4, '\0')},
    };
    for (const Case& c : cases) {
        const Outcome result = render("--quiet --frames 2000 " + c.arguments);
        ASSERT_EQ(result.status, 0) << c.arguments << ": " << result.err;
        for (const std::string& file : c.files) {
            EXPECT_EQ(asText(readFile(dir / file)).substr(0, c.magic.size()), c.magic) << c.arguments << ": " << file;
            // Removing each expected file lets the check below catch any extra one, and keeps a
            // later case from passing on an earlier case's output.
            fs::remove(dir / file);
        }
        EXPECT_EQ(filesBesides({"a.mod", "b.mod"}), std::vector<std::string>{}) << c.arguments;
    }
    const Outcome piped = render("a.mod --quiet --frames 2000 --format flac -o -");
    ASSERT_EQ(piped.status, 0) << piped.err;
    writeFile(dir / "piped.flac", piped.out);
    const DecodedAudio decoded = decodeFlac(dir / "piped.flac");
    EXPECT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.samples.size(), 2000u * 2) << "written to a pipe, whose header the encoder cannot go back to";
}

TEST_F(RenderTool, FormatOptionsOutOfRangeOrForAnotherFormatAreRefused)
{
    writeFile(dir / "a.mod", namedModule("a"));
    struct Case {
        std::string arguments;
        std::string message;
    };
    // Several numbers sit just past a limit: level 9 against 0 to 8, quality 11 against −1 to 10,
    // rates 7999 and 192001 against 8000 to 192000. Bitrate limits depend on the format: 400 is
    // refused for MP3 though it lies within the range for Opus.
    const Case cases[] = {
        {"-o a.txt", "'a.txt' has an extension of no format known here: name it .wav, .flac, .opus, .ogg, .mp3, .raw, .jsonl or .mid, or give --format"},
        {"--format aiff", "option '--format' needs one of wav, flac, opus, ogg, mp3, raw, events or midi, not 'aiff'"},
        {"-o a.wav --format flac", "'a.wav' is named as wav, not as the flac asked for"},
        {"--raw --format flac", "--raw and --format flac ask for two formats"},
        {"--flac-level 9 -o a.flac", "option '--flac-level' needs a compression level from 0 to 8, not '9'"},
        {"--flac-level 3 -o a.wav", "--flac-level applies to flac output, not to wav output"},
        {"--bitrate 128 -o a.flac", "--bitrate applies to opus and mp3 output, not to flac output"},
        {"--bitrate 600 -o a.opus", "--bitrate for opus output goes from 6 to 510 kb/s, not 600"},
        {"--bitrate 400 -o a.mp3", "--bitrate for mp3 output goes from 8 to 320 kb/s, not 400"},
        {"--quality 3 -o a.opus", "--quality applies to ogg (Vorbis) output, not to opus output"},
        {"--quality 11 -o a.ogg", "option '--quality' needs a quality from -1 to 10, not '11'"},
        {"--bits 24 -o a.mp3", "--bits applies to wav, flac and raw output, which hold 16 or 24 bits, not to mp3 output"},
        {"--bits 16 -o a.opus", "--bits applies to wav, flac and raw output, which hold 16 or 24 bits, not to opus output"},
        {"--bits 20", "option '--bits' needs 16 or 24, not '20'"},
        {"--rate 7999", "option '--rate' needs a rate from 8000 to 192000 frames a second, not '7999'"},
        {"--rate 192001", "option '--rate' needs a rate from 8000 to 192000 frames a second, not '192001'"},
        {"--rate 44100 -o a.opus", "opus output is always made at 48000 frames a second; --rate applies to the other formats"},
        {"--rate 96000 -o a.mp3", "mp3 output holds 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 frames a second, not 96000"},
        {"--info --rate 48000", "--info renders nothing: it takes no --rate"},
        {"--info --format flac", "--info renders nothing: it takes no --format"},
        {"--info --bitrate 96", "--info renders nothing: it takes no --bitrate"},
    };
    for (const Case& c : cases) {
        expectRefused("a.mod", "--quiet --frames 100 " + c.arguments, c.message);
    }
}

// Pearson's correlation of two runs of samples of one length.
double correlation(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b, std::size_t from, std::size_t count,
                   std::ptrdiff_t lag)
{
    // Both channels go into one set of sums. The caller must keep `from` and `count`, moved by the
    // lag, inside `b`, as nothing here checks it.
    double sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const double x = a[i];
        // The lag counts frames, so it is doubled to keep left against left. The sum is signed
        // because a lag may be negative: sample 96000 at lag −48 is compared with sample 95904.
        const double y = b[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + 2 * lag)];
        sumA += x;
        sumB += y;
        sumAA += x * x;
        sumBB += y * y;
        sumAB += x * y;
    }
    const double n = static_cast<double>(count);
    // The covariance over the root of both variances, each left multiplied by n, which cancels. A
    // constant run has no variance and leaves nothing to divide by.
    return (sumAB - sumA * sumB / n) / std::sqrt((sumAA - sumA * sumA / n) * (sumBB - sumB * sumB / n));
}

// The demo, a real-sized module: its Opus file decoded follows the render
// at 48,000 Hz, frame for frame, with no lag.
TEST_F(RenderTool, DecodedOpusCorrelatesWithTheRenderAtNoLag)
{
    writeFile(dir / "demo.mod", demo);
    ASSERT_EQ(render("demo.mod --quiet -o demo.opus").status, 0);
    const Outcome exact = render("demo.mod --quiet --rate 48000 --raw -o -");
    ASSERT_EQ(exact.status, 0) << exact.err;
    const std::vector<std::int32_t> rendered = samplesOf(exact.out);
    const DecodedAudio decoded = decodeOpus(dir / "demo.opus");
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.samples.size(), rendered.size()) << "the Opus file's length is not the render's";
    // The window below ends 16 seconds in, and the largest lag reads 96 samples further, so more
    // than 20 seconds leaves room for every shift.
    ASSERT_GT(decoded.samples.size(), 48000u * 2 * 20);
    // Skips the first second and compares the next 15, counted in samples of both channels.
    const std::size_t from = 48000 * 2, count = 48000 * 2 * 15;
    const double atZero = correlation(rendered, decoded.samples, from, count, 0);
    EXPECT_GT(atZero, 0.99);
    // Correlation must be lower on both sides of zero: a decoded file one frame early or late
    // would score best at −1 or 1. 48 frames are a millisecond.
    for (const std::ptrdiff_t lag : {-48, -3, -1, 1, 3, 48}) {
        EXPECT_LT(correlation(rendered, decoded.samples, from, count, lag), atZero) << "lag " << lag;
    }
}

// Cycles a second of one side, counted over whole cycles after the first
// second: each a rise from below −threshold to above it, so that the small
// ripples the resampler leaves on the held render's steps count no cycle.
double cyclesPerSecond(const std::vector<std::int32_t>& samples, unsigned rate, std::int32_t threshold)
{
    // Only the left side is read, so the tone must be on a left channel. There must be at least
    // two rises after the first second, or there is no whole cycle to measure.
    const std::size_t frames = samples.size() / 2;
    std::size_t first = 0, last = 0, count = 0;
    bool low = false;
    for (std::size_t i = rate; i < frames; ++i) {
        // Stays set until the next rise, so several low samples in one trough arm a single count.
        low = low || samples[2 * i] < -threshold;
        if (low && samples[2 * i] > threshold) {
            low = false;
            first = count == 0 ? i : first;
            last = i;
            ++count;
        }
    }
    // The rises enclose one cycle fewer than their number: three rises span two cycles.
    return static_cast<double>(count - 1) * rate / static_cast<double>(last - first);
}

TEST_F(RenderTool, OtherRatesKeepThePitchAndTheLength)
{
    // A 32-byte sine, looped, at period 428: 44100 · 776 / 4096 / 32 Hz.
    ModuleBuilder mod;
    SampleDescription sine{.length = 32, .repeatStart = 0, .repeatLength = 32};
    for (int i = 0; i < 32; ++i) {
        sine.data.push_back(static_cast<std::int8_t>(std::lround(100 * std::sin(2 * M_PI * i / 32))));
    }
    mod.sample(1, sine).order({0}).cell(0, 0, 0, {.sample = 1, .period = 428});
    writeFile(dir / "sine.mod", mod.build());
    // The step is 776/4096 of a byte per frame, so about 8354.9 bytes a second and 261.1 Hz.
    // Frames merely relabelled as 48,000 Hz would sound at about 284.2 Hz, far outside the
    // tolerance of a thousandth.
    const double pitch = 44100.0 * 776 / 4096 / 32;

    const Outcome exact = render("sine.mod --quiet --seconds 4 -o -");
    ASSERT_EQ(exact.status, 0) << exact.err;
    const Outcome same = render("sine.mod --quiet --seconds 4 --rate 44100 -o -");
    EXPECT_TRUE(same.out == exact.out) << "--rate 44100 is not the exact render";
    EXPECT_NEAR(cyclesPerSecond(samplesOf(exact.out, 44), 44100, 3000), pitch, pitch * 1e-3);

    for (const unsigned rate : {48000u, 22050u, 96000u}) {
        const Outcome resampled = render("sine.mod --quiet --raw --seconds 4 --rate " + std::to_string(rate) + " -o -");
        ASSERT_EQ(resampled.status, 0) << resampled.err;
        const std::vector<std::int32_t> samples = samplesOf(resampled.out);
        // Four seconds stay four seconds, so the count follows the rate: 384,000 samples at 48,000
        // Hz.
        EXPECT_EQ(samples.size(), 2u * 4 * rate) << rate;
        EXPECT_NEAR(cyclesPerSecond(samples, rate, 3000), pitch, pitch * 1e-3) << rate;
    }
    // One pass of the song, the default length, at 48,000 Hz.
    const Outcome pass = render("sine.mod --quiet --raw --rate 48000 -o -");
    const std::uint64_t passFrames = framesInOnePass(*loadedPlayer(mod.build()), ~std::uint64_t{0});
    EXPECT_EQ(passFrames, 881 + 64u * 6 * 882); // the first tick, then 64 rows of six ticks
    // Adding half the divisor rounds to the nearest frame: 339,569 frames become 369,598.91, so
    // 369,599, at four bytes each. The product is over 16 billion and needs the 64-bit type of
    // `passFrames`.
    EXPECT_EQ(pass.out.size(), (passFrames * 48000 + 22050) / 44100 * 4);
    // A length that is no whole number of frames at the new rate: rounded.
    const Outcome odd = render("sine.mod --quiet --raw --frames 1001 --rate 48000 -o -");
    EXPECT_EQ(odd.out.size(), 1090u * 4); // 1001 · 48000 / 44100 = 1089.52…, to the nearest
}

} // namespace
} // namespace qelmin::testing
