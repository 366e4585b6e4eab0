// The C API's song information, seeking and stereo separation, against the
// core they come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "output/song_pass.h"
#include "testing/api_block.h"
#include "testing/eventful_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"
#include "testing/seek_cases.h"

namespace qelmin::testing {
namespace {

// All bits set, the largest 64-bit count, so measuring a pass is not cut short by a frame limit.
constexpr std::uint64_t NoLimit = ~std::uint64_t{0};

// Each step: render some frames, then seek; the frames after the seek are
// the core's full render from the frame sought.
TEST(ApiSong, SeekGivesTheFullRendersFramesForwardBackwardAndAfterASkip)
{
    const std::vector<std::uint8_t> file = eventfulModule("10CH");
    auto core = loadedPlayer(file);
    const std::uint64_t pass = framesInOnePass(*core, NoLimit);
    // The last step reads from 5 buffers and 3 frames past the pass end for another 2 buffers and
    // 77 frames, so the reference has to run well beyond the pass itself.
    const std::vector<std::int16_t> expected = interleavedSamples(*core, pass / FramesPerBuffer + 8);

    struct Step {
        const char* what;
        std::size_t renderFirst;
        bool skipFirst;
        std::uint64_t seekTo;
    };
    // The steps share one block with no load between them, so their order matters: each begins
    // where the check before it stopped. After the first, play stands at 100000 + 4173 frames.
    const Step steps[] = {
        {"forward from load", 0, false, 100000},
        {"forward inside the block", 100, false, 100900},
        {"to the frame handed out next", 1, false, 101001},
        {"back", 500, false, 881},
        {"back to the start", 3000, false, 0},
        {"after a skip", 3000, true, 3000},
        {"to the pass end", 0, false, pass},
        {"one frame before the end", 0, false, pass - 1},
        {"far ahead, past the pass", 7, false, pass + 5 * FramesPerBuffer + 3},
    };
    // With 2048 frames in a buffer this is 4173, so wherever a seek lands the comparison crosses
    // at least two buffer boundaries.
    const std::size_t after = 2 * FramesPerBuffer + 77;
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    for (const Step& step : steps) {
        (void)apiStream(block.get(), {step.renderFirst});
        if (step.skipFirst) {
            (void)qelmin_skip(block.get());
        }
        qelmin_seek(block.get(), step.seekTo);
        // Checked before anything is rendered: the position must report the frame sought at once,
        // not only after the next request.
        EXPECT_EQ(qelmin_position(block.get()), step.seekTo) << step.what;
        // A request for a single frame comes first, so the second request has to carry on from one
        // frame past the seek.
        const std::vector<std::int16_t> stream = apiStream(block.get(), {1, after - 1});
        // Left and right samples alternate, so frame n starts at sample 2n.
        const auto from = expected.begin() + static_cast<std::ptrdiff_t>(2 * step.seekTo);
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), from)) << step.what;
        EXPECT_EQ(qelmin_position(block.get()), step.seekTo + after) << step.what;
    }
}

// The seek table of every layout and the demo, through the C API: the seeks
// taken in a shuffled order, so that they go forward from where play stands
// as often as back from load.
TEST(ApiSong, SeekLandsOnTheFullRendersFramesInEveryModule)
{
    // Longer than a buffer of 2048 frames, so each check also runs over a buffer boundary.
    constexpr std::size_t Window = 2500;
    for (const SeekModule& module : seekModules(DEMO_MODULE)) {
        const std::set<std::uint64_t> frames = seekFrames(module.file);
        auto core = loadedPlayer(module.file);
        // The set is sorted, so its last element is the furthest seek. The + 1 makes up for the
        // division rounding down: a last seek to 5000 needs 7500 frames, 7500 / 2048 is 3, and 4
        // buffers hold 8192.
        const std::vector<std::int16_t> expected =
            interleavedSamples(*core, (*frames.rbegin() + Window) / FramesPerBuffer + 1);
        std::vector<std::uint64_t> seeks(frames.begin(), frames.end());
        // The seed is the number of seeks, not a random one, so a failing order comes back on the
        // next run.
        std::shuffle(seeks.begin(), seeks.end(), std::mt19937_64{seeks.size()});
        Block block;
        ASSERT_EQ(qelmin_load(block.get(), module.file.data(), module.file.size()), QELMIN_PLAYABLE);
        for (const std::uint64_t frame : seeks) {
            qelmin_seek(block.get(), frame);
            const std::vector<std::int16_t> stream = apiStream(block.get(), {700, Window - 700});
            const auto from = expected.begin() + static_cast<std::ptrdiff_t>(2 * frame);
            // An assertion, so the first mismatch ends the test; later seeks in this block would
            // start from a state already known to be wrong.
            ASSERT_TRUE(std::equal(stream.begin(), stream.end(), from)) << module.what << ": seek to frame " << frame;
        }
    }
}

TEST(ApiSong, SeparationNarrowsTheFramesHandedOut)
{
    const std::vector<std::uint8_t> file = steadySidesModule();
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    // Taken before any separation is set, as the reference for 100 percent. It needs 3000 frames
    // because the cases below compare frames 1500 to 2999.
    const std::vector<std::int16_t> asMixed = apiStream(block.get(), {3000});

    struct Case {
        std::uint32_t percent;
        std::int16_t left, right;
    };
    // The sides keep their middle and their distance from it is scaled. The middle of 6400 and
    // -3200 is 1600, the distance 4800; at 50 percent that is 1600 + 2400 = 4000 and 1600 - 2400 =
    // -800, at 0 both sides are 1600.
    const Case cases[] = {{100, 6400, -3200}, {50, 4000, -800}, {0, 1600, 1600}};
    for (const Case& c : cases) {
        ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
        (void)apiStream(block.get(), {1500}); // the change counts from the next frame on
        ASSERT_EQ(qelmin_set_separation(block.get(), c.percent), 0);
        // The first request runs from frame 1500 to 2199 and so crosses the buffer boundary at
        // 2048, where the setting must still hold.
        const std::vector<std::int16_t> stream = apiStream(block.get(), {700, 800});
        EXPECT_EQ(stream[2 * 1499], c.left) << c.percent;
        EXPECT_EQ(stream[2 * 1499 + 1], c.right) << c.percent;
        // Full separation must leave every sample exactly as mixed, not merely close to it.
        if (c.percent == 100) {
            EXPECT_TRUE(std::equal(stream.begin(), stream.end(), asMixed.begin() + 2 * 1500));
        }
    }
    EXPECT_EQ(qelmin_set_separation(block.get(), 101), QELMIN_BAD_ARGUMENT);
    EXPECT_EQ(qelmin_set_separation(nullptr, 50), QELMIN_BAD_ARGUMENT);
}

TEST(ApiSong, SongInformation)
{
    ModuleBuilder mod{"6CHN"};
    // The length is given because a plain C string would stop at the first zero byte.
    mod.title(std::string("Caf\xe9\x01tune\0\0", 11));
    // The finetune is a signed four-bit value: 0x0F is 15 - 16 = -1.
    mod.sample(1, {.length = 1000, .finetune = 0x0F, .volume = 30, .repeatStart = 100, .repeatLength = 500,
                   .name = "lead \xbb"});
    mod.sample(31, {.length = 20, .name = "bass"});
    mod.order({4, 2, 4});
    mod.cell(4, 3, 0, {.effect = 0xB, .param = 1}); // from entry 2 the pass goes back to entry 1
    const std::vector<std::uint8_t> file = mod.build();
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);

    // Byte 0xE9 comes back as the two UTF-8 bytes C3 A9, the control byte 0x01 as a space, and the
    // zero padding is gone.
    EXPECT_STREQ(qelmin_title(block.get()), "Caf\xc3\xa9 tune");
    EXPECT_EQ(qelmin_channel_count(block.get()), 6u);
    EXPECT_EQ(qelmin_sample_count(block.get()), 31u);
    EXPECT_STREQ(qelmin_sample_name(block.get(), 1), "lead \xc2\xbb");
    EXPECT_STREQ(qelmin_sample_name(block.get(), 31), "bass");
    // Samples are numbered from 1 to 31; the numbers on either side give an empty name rather than
    // an error.
    EXPECT_STREQ(qelmin_sample_name(block.get(), 0), "");
    EXPECT_STREQ(qelmin_sample_name(block.get(), 32), "");
    EXPECT_EQ(qelmin_sample_length(block.get(), 1), 1000u);
    EXPECT_EQ(qelmin_sample_loop_start(block.get(), 1), 100u);
    EXPECT_EQ(qelmin_sample_loop_length(block.get(), 1), 500u);
    EXPECT_EQ(qelmin_sample_volume(block.get(), 1), 30u);
    EXPECT_EQ(qelmin_sample_finetune(block.get(), 1), -1);
    EXPECT_EQ(qelmin_sample_length(block.get(), 32), 0u);
    EXPECT_EQ(qelmin_song_length(block.get()), 3u);
    EXPECT_EQ(qelmin_order_entry(block.get(), 0), 4u);
    EXPECT_EQ(qelmin_order_entry(block.get(), 1), 2u);
    EXPECT_EQ(qelmin_order_entry(block.get(), 3), 0u);
    // The highest pattern in the order plus one, although only patterns 2 and 4 are played.
    EXPECT_EQ(qelmin_pattern_count(block.get()), 5u);

    // Pattern 4 jumps to entry 1 on its row 3: entry 0 to row 3, entry 1, entry 2
    // to row 3 are 4 + 64 + 4 rows of 6 ticks of 3528 bytes after the first
    // tick's time; the pass ends before the frame of the next row tick.
    auto core = loadedPlayer(file);
    EXPECT_EQ(qelmin_pass_frames(block.get()), framesInOnePass(*core, NoLimit));
    // Worked out by hand, so an error shared by the core and the API still shows. 3528 * 433 bytes
    // are 381906 frames of 4 bytes; the + 3 rounds a partial frame up, and the - 1 leaves 381905.
    EXPECT_EQ(qelmin_pass_frames(block.get()), (3528u * (1 + 6 * 72) + 3) / 4 - 1);
    EXPECT_EQ(qelmin_restart_order(block.get()), 1u);
    // Later passes start at entry 1: its 64 rows and entry 2's first 4, of
    // 6 ticks of 882 frames each.
    EXPECT_EQ(qelmin_passes_frames(block.get(), 1), qelmin_pass_frames(block.get()));
    // No start-up time is counted again, so a later pass is whole ticks only: 359856 frames.
    EXPECT_EQ(qelmin_passes_frames(block.get(), 2) - qelmin_pass_frames(block.get()), 882u * 6 * 68);
    EXPECT_EQ(qelmin_passes_frames(block.get(), 3) - qelmin_passes_frames(block.get(), 2), 882u * 6 * 68);
    EXPECT_EQ(qelmin_passes_frames(block.get(), 0), 0u);

    // Measured from load, whatever has been played since.
    (void)apiStream(block.get(), {100000});
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    (void)apiStream(block.get(), {100000});
    EXPECT_EQ(qelmin_pass_frames(block.get()), framesInOnePass(*core, NoLimit));

    EXPECT_STREQ(qelmin_title(nullptr), "");
    EXPECT_EQ(qelmin_pass_frames(nullptr), 0u);
    EXPECT_EQ(qelmin_passes_frames(nullptr, 2), 0u);
    EXPECT_EQ(qelmin_position(nullptr), 0u);
    // Nothing to compare here; the check is that the call returns.
    qelmin_seek(nullptr, 5);
}

TEST(ApiSong, EmptySongHasInformationButNoPass)
{
    ModuleBuilder mod;
    mod.title("nothing");
    mod.songLength(0);
    const std::vector<std::uint8_t> file = mod.build();
    Block block;
    // The load reports its own status for an empty song, yet the block still answers the questions
    // below.
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_EMPTY_SONG);
    EXPECT_STREQ(qelmin_title(block.get()), "nothing");
    EXPECT_EQ(qelmin_song_length(block.get()), 0u);
    EXPECT_EQ(qelmin_pass_frames(block.get()), 0u);
    qelmin_seek(block.get(), 1000);
    // In a playable song the position follows a seek even past the pass end; with no song to play
    // it stays at 0.
    EXPECT_EQ(qelmin_position(block.get()), 0u);
}

} // namespace
} // namespace qelmin::testing
