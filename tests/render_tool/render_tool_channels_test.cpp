// qelmin-render's --mute, --solo and --volume, run as a program.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/render_tool_fixture.h"
#include "testing/busy_module.h"
#include "testing/module_builder.h"
#include "testing/rendered_frames.h"

namespace qelmin::testing {
namespace {

// The samples of a raw render's frame, left and right.
StereoFrame frameAt(const Bytes& raw, std::size_t frame)
{
    const std::size_t at = frame * BytesPerFrame;
    return {static_cast<std::int16_t>(raw[at] | raw[at + 1] << 8), static_cast<std::int16_t>(raw[at + 2] | raw[at + 3] << 8)};
}

// Channel c plays a constant byte 2^c at full volume from the first tick
// on, so a side's sum tells which channels are in it: channels 1 and 4 are
// on the left, 2 and 3 on the right, and the mix volume is 64.
Bytes channelsByBit()
{
    ModuleBuilder mod;
    mod.order({0});
    for (unsigned c = 0; c < 4; ++c) {
        mod.sample(c + 1, constantSample(4000, static_cast<std::int8_t>(1 << c)));
        mod.cell(0, 0, c, {.sample = static_cast<std::uint8_t>(c + 1), .period = 428});
    }
    return mod.build();
}

TEST_F(RenderTool, MuteSoloAndVolumeGiveTheHandComputedFrames)
{
    writeFile(dir / "bits.mod", channelsByBit());
    struct Case {
        std::string options;
        StereoFrame expected; // frame 1000, long after the ramps
    };
    const Case cases[] = {
        {"", {64 * (1 + 8), 64 * (2 + 4)}},
        {"--mute 1", {64 * 8, 64 * (2 + 4)}},
        {"--mute 1,4", {0, 64 * (2 + 4)}},
        {"--mute 2-3,1", {64 * 8, 0}},
        {"--solo 3", {0, 64 * 4}},
        {"--solo 1-2", {64 * 1, 64 * 2}},
        {"--solo 1-3 --mute 2", {64 * 1, 64 * 4}},
        {"--mute 1-4", {0, 0}},
        {"--volume 100", {64 * (1 + 8), 64 * (2 + 4)}},
        {"--volume 25", {576 / 4, 384 / 4}},
        {"--volume 33", {190, 127}}, // 190.08 and 126.72, to the nearest
        {"--volume 0", {0, 0}},
        {"--volume 50 --mute 4", {32, 192}},
        {"--volume 50 --separation 0 --solo 1", {16, 16}}, // 64 to 32 each side, then halved
    };
    for (const Case& c : cases) {
        const Outcome result = render("bits.mod --raw --quiet --frames 1100 -o - " + c.options);
        ASSERT_EQ(result.status, 0) << c.options << ": " << result.err;
        ASSERT_EQ(result.out.size(), 1100u * BytesPerFrame) << c.options;
        EXPECT_EQ(frameAt(result.out, 1000), c.expected) << c.options;
    }
}

TEST_F(RenderTool, BadChannelListsAndVolumesAreRefusedWithTheReason)
{
    writeFile(dir / "bits.mod", channelsByBit());
    const std::string list = "needs channels numbered from 1, as in 1-3,5: ";
    struct Case {
        std::string options;
        std::string reason;
    };
    const Case cases[] = {
        {"--mute ''", "option '--mute' " + list + "the list of channels is empty"},
        {"--solo 0", "option '--solo' " + list + "channels are numbered from 1, so there is no channel 0"},
        {"--mute 2,x", "option '--mute' " + list + "'x' is not a channel number"},
        {"--mute 1,,2", "option '--mute' " + list + "'' is not a channel number"},
        {"--mute -2", "option '--mute' " + list + "'' is not a channel number"},
        {"--solo 3-1", "option '--solo' " + list + "the range 3-1 runs backwards"},
        {"--solo 1-", "option '--solo' " + list + "'' is not a channel number"},
        {"--mute 1,", "option '--mute' " + list + "'1,' ends with a comma"},
        {"--mute 13", "option '--mute' " + list + "there is no channel 13: a module has at most 12"},
        {"--mute 5", "'bits.mod' has 4 channels: it has no channel 5 to mute"},
        {"--solo 2-6", "'bits.mod' has 4 channels: it has no channel 6 to solo"},
        {"--volume 101", "option '--volume' needs a percentage from 0 to 100, not '101'"},
        {"--volume -1", "option '--volume' needs a percentage from 0 to 100, not '-1'"},
        {"--volume half", "option '--volume' needs a percentage from 0 to 100, not 'half'"},
    };
    for (const Case& c : cases) {
        expectRefused("bits.mod", "--quiet --frames 100 " + c.options, c.reason);
    }
}

// Each side's output sample averages two frames' sums, rounding down, so the
// rendered channels apart add up to the full render less up to half the odd
// sums among them: 0 to ⌊n/2⌋ below it, for the n channels of a side.
void expectSumOfPartsWithinTheRounding(const Bytes& full, const std::vector<Bytes>& parts, unsigned channels,
                                       const std::string& what)
{
    const int bound = static_cast<int>(channels / 2 / 2);
    int largest = 0;
    for (std::size_t frame = 0; frame < full.size() / BytesPerFrame; ++frame) {
        int left = frameAt(full, frame).left;
        int right = frameAt(full, frame).right;
        for (const Bytes& part : parts) {
            left -= frameAt(part, frame).left;
            right -= frameAt(part, frame).right;
        }
        ASSERT_TRUE(left >= 0 && left <= bound && right >= 0 && right <= bound)
            << what << ", frame " << frame << ": the full render less the parts is " << left << ", " << right;
        largest = std::max({largest, left, right});
    }
    EXPECT_GT(largest, 0) << what << ": the parts never differed by the rounding, so this shows nothing of it";
}

constexpr const char* Tags[] = {"M.K.", "6CHN", "8CHN", "10CH", "12CH"};

TEST_F(RenderTool, SoloOfEveryChannelInTurnAddsUpToTheFullRender)
{
    for (const std::string tag : Tags) {
        writeFile(dir / "busy.mod", busyModule(tag));
        const Outcome full = render("busy.mod --raw --quiet --seconds 2 -o -");
        ASSERT_EQ(full.status, 0) << tag << ": " << full.err;
        const unsigned channels = ModuleBuilder{tag}.channelCount();
        std::vector<Bytes> solos;
        for (unsigned c = 1; c <= channels; ++c) {
            const Outcome solo = render("busy.mod --raw --quiet --seconds 2 -o - --solo " + std::to_string(c));
            ASSERT_EQ(solo.status, 0) << tag << ", channel " << c << ": " << solo.err;
            ASSERT_EQ(solo.out.size(), full.out.size());
            EXPECT_NE(solo.out, Bytes(solo.out.size(), 0)) << tag << ": channel " << c << " is silent";
            solos.push_back(solo.out);
        }
        expectSumOfPartsWithinTheRounding(full.out, solos, channels, tag);
    }
}

// The stems come from one pass over the replay; each is still exactly the
// --solo render of its channel, file for file: raw from a start, narrowed
// and quieter, for every channel count, and in the formats whose ReplayGain
// is measured on a pass of its own (Opus) or while encoding (FLAC).
TEST_F(RenderTool, EachStemIsItsChannelsSoloRender)
{
    struct Case {
        std::string tag;
        std::string options;
        std::string extension;
    };
    std::vector<Case> cases;
    for (const std::string tag : Tags) {
        cases.push_back({tag, "--seconds 1.5 --start 0:01.3 --separation 40 --volume 80", "raw"});
    }
    cases.push_back({"6CHN", "--seconds 1 --start 2", "flac"});
    cases.push_back({"8CHN", "--seconds 1", "opus"});
    for (const Case& test : cases) {
        writeFile(dir / "busy.mod", busyModule(test.tag));
        const std::string what = test.tag + " " + test.extension;
        ASSERT_EQ(render("busy.mod --quiet --stems " + test.options + " -o stem.%c." + test.extension).status, 0) << what;
        for (unsigned c = 1; c <= ModuleBuilder{test.tag}.channelCount(); ++c) {
            const std::string solo = "solo." + test.extension;
            ASSERT_EQ(render("busy.mod --quiet --solo " + std::to_string(c) + " " + test.options + " -o " + solo).status, 0);
            const std::string stem = std::string{"stem."} + (c < 10 ? "0" : "") + std::to_string(c) + "." + test.extension;
            EXPECT_TRUE(readFile(dir / stem) == readFile(dir / solo)) << what << ": channel " << c;
            fs::remove(dir / stem);
        }
    }
}

// Each stem is the render with every other channel muted, all of one
// length, so the stems add up to the full render within the rounding.
TEST_F(RenderTool, StemsAddUpToTheFullRenderForEveryChannelCount)
{
    for (const std::string tag : Tags) {
        writeFile(dir / "busy.mod", busyModule(tag));
        const Outcome full = render("busy.mod --raw --quiet --seconds 2 -o -");
        ASSERT_EQ(full.status, 0) << tag << ": " << full.err;
        const Outcome stems = render("busy.mod --raw --seconds 2 --stems");
        ASSERT_EQ(stems.status, 0) << tag << ": " << stems.err;
        const unsigned channels = ModuleBuilder{tag}.channelCount();
        std::vector<Bytes> parts;
        for (unsigned c = 1; c <= channels; ++c) {
            const std::string name = std::string{"busy.ch"} + (c < 10 ? "0" : "") + std::to_string(c) + ".raw";
            parts.push_back(readFile(dir / name));
            EXPECT_EQ(parts.back().size(), full.out.size()) << tag << ": " << name;
            EXPECT_NE(stems.err.find("wrote '" + name + "': 2.00 s, 88200 frames\n"), std::string::npos) << stems.err;
            fs::remove(dir / name);
        }
        expectSumOfPartsWithinTheRounding(full.out, parts, channels, tag + " stems");
        EXPECT_EQ(filesBesides({"busy.mod"}), std::vector<std::string>{}) << tag;
    }
    // A stem is the solo of its channel; -o names them by a pattern.
    const Outcome solo = render("busy.mod --raw --quiet --seconds 1 --solo 3 -o -");
    ASSERT_EQ(render("busy.mod --quiet --seconds 1 --stems -o 'part %c of busy.raw'").status, 0);
    EXPECT_TRUE(readFile(dir / "part 03 of busy.raw") == solo.out);
    EXPECT_TRUE(fs::exists(dir / "part 12 of busy.raw"));

    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"--stems -o busy.flac", "--stems writes a file for each channel: the -o name needs a %c for the channel's number"},
        {"--stems -o -", "--stems writes a file for each channel: the -o name needs a %c for the channel's number"},
        {"--stems --mute 2", "--stems renders each channel alone: it takes no --mute or --solo"},
        {"--stems --info", "--info renders nothing: it takes no --stems"},
    };
    for (const Case& c : cases) {
        const Outcome result = render("busy.mod --quiet --seconds 1 " + c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments;
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "qelmin-render: " + c.message) << c.arguments;
    }
}

} // namespace
} // namespace qelmin::testing
