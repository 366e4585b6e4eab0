/*
 * Compares the streams the C API hands out with those of a core player given the same module,
 * sample for sample. The core renders whole blocks of 2048 frames, while the API is asked for
 * chunks of any size, so skips and mutes are placed where the two must agree: a skip acts after
 * the blocks already rendered, a mute at the next frame handed out. Streams are interleaved
 * stereo, so frame n starts at sample 2 * n. The other tests cover volume, position and loading
 * again into a used block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "output/output_volume.h"
#include "qelmin.h"
#include "testing/api_block.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"

namespace qelmin::testing {
namespace {

// Two looping samples on three channels, orders {2, 5, 1}, so that play
// sounds in every pattern and on both sides.
std::vector<std::uint8_t> songFile()
{
    std::vector<std::int8_t> saw(400);
    for (std::size_t i = 0; i < saw.size(); ++i) {
        // The cast wraps the ramp into a sawtooth: i = 18 gives 126, i = 19 gives 133, which
        // becomes -123.
        saw[i] = static_cast<std::int8_t>(i * 7);
    }
    ModuleBuilder mod;
    mod.sample(1, {.length = 400, .volume = 50, .repeatStart = 100, .repeatLength = 300, .data = saw});
    mod.sample(2, {.length = 64, .volume = 64, .repeatStart = 0, .repeatLength = 64, .data = {100, -100, 60, -60}});
    mod.order({2, 5, 1});
    for (unsigned pattern : {1u, 2u, 5u}) {
        mod.cell(pattern, 0, 0, {.sample = 1, .period = 428});
        // The period depends on the pattern, 255, 256 or 259, so the patterns do not sound alike
        // from row 8 on.
        mod.cell(pattern, 8, 1, {.sample = 2, .period = static_cast<std::uint16_t>(254 + pattern)});
        mod.cell(pattern, 16, 3, {.sample = 1, .period = 320, .effect = 0xA, .param = 0x02});
    }
    return mod.build();
}

TEST(ApiPlayer, LoadGivesTheDiagnosticsAndRendersTheCoreStreamInAnyChunks)
{
    const std::vector<std::uint8_t> file = songFile();
    std::string diagnostics;
    auto core = loadedPlayer(file, &diagnostics);
    const std::vector<std::int16_t> expected = interleavedSamples(*core, 12);
    // Guards against an all-zero stream, which would make the comparisons below pass without
    // proving anything.
    ASSERT_NE(std::count(expected.begin(), expected.end(), 0), static_cast<long>(expected.size()));

    // Every list adds up to 12 blocks. They cover one big call, whole blocks, chunks that end just
    // before or cross a block's end, and empty calls between others.
    const std::vector<std::vector<std::size_t>> chunkings = {
        {12 * 2048}, {2048, 2048, 8 * 2048, 2 * 2048}, {1, 127, 2047, 2049, 3000, 17352}, {0, 128, 0, 24448},
    };
    Block block;
    for (const auto& chunks : chunkings) {
        ASSERT_EQ(std::accumulate(chunks.begin(), chunks.end(), std::size_t{0}), 12 * 2048u);
        // Loads into the block the previous chunking has played, so each pass must also start from
        // the first frame.
        ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
        EXPECT_EQ(qelmin_text(block.get()), diagnostics);
        EXPECT_EQ(apiStream(block.get(), chunks), expected) << "chunks from " << chunks[1];
    }
}

TEST(ApiPlayer, LoadingAgainStartsAfreshInTheSameBlock)
{
    const std::vector<std::uint8_t> file = songFile();
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    // Kept as the measure for the reload. The skip and the extra frames that follow leave the
    // block at another position, with rendered frames not yet handed out.
    const std::vector<std::int16_t> first = apiStream(block.get(), {5000});
    (void)qelmin_skip(block.get());
    (void)apiStream(block.get(), {777});

    ModuleBuilder other{"8CHN"};
    other.order({0});
    const std::vector<std::uint8_t> otherFile = other.build();
    ASSERT_EQ(qelmin_load(block.get(), otherFile.data(), otherFile.size()), QELMIN_PLAYABLE);
    // The counts are printed as eight hexadecimal digits: 8 channels, and 31 samples as 1F.
    EXPECT_STREQ(qelmin_text(block.get()), "channels: 00000008 \r\nsamples: 0000001F \r\n");

    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    EXPECT_EQ(apiStream(block.get(), {5000}), first);
    // The earlier skip had moved play to entry 1; entry 0 here shows that nothing of it outlived
    // the load.
    EXPECT_EQ(qelmin_order_index(block.get()), 0u);
}

TEST(ApiPlayer, SkipPrintsItsLineAndMovesPlayLikeTheSkipKey)
{
    const std::vector<std::uint8_t> file = songFile();
    auto core = loadedPlayer(file);
    std::vector<std::int16_t> expected = interleavedSamples(*core, 2);
    // The order of these calls matters: two blocks, the skip, then four blocks, so that the skip
    // falls at frame 4096.
    const std::string coreLine = skipLine(*core);
    const std::vector<std::int16_t> afterSkip = interleavedSamples(*core, 4);
    expected.insert(expected.end(), afterSkip.begin(), afterSkip.end());

    // The API skips with part of its second block still unread: the replay
    // has already rendered it, as the player's queued buffers have been.
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    // 3000 frames make the replay render two blocks, so the skip below also falls at frame 4096,
    // and the 1096 frames still unread must come out unchanged before the new pattern starts.
    std::vector<std::int16_t> stream = apiStream(block.get(), {3000});
    const std::string line = qelmin_skip(block.get());
    EXPECT_EQ(line, coreLine);
    EXPECT_EQ(line, "00000005 \r\n");
    EXPECT_EQ(qelmin_text(block.get()), line);
    // These report the replay's own position, which moves with the skip at once, while frames from
    // before it are still waiting.
    EXPECT_EQ(qelmin_order_index(block.get()), 1u);
    EXPECT_EQ(qelmin_pattern(block.get()), 5u);
    EXPECT_EQ(qelmin_row(block.get()), 0u);
    // Brings the total to the six blocks rendered by the core: 12288 - 3000 = 9288 frames.
    const std::vector<std::int16_t> rest = apiStream(block.get(), {6 * 2048 - 3000});
    stream.insert(stream.end(), rest.begin(), rest.end());
    EXPECT_EQ(stream, expected);

    // The line shows the pattern skipped to, not the order index: entries 1, 2 and 0 print 5, 1
    // and 2.
    EXPECT_STREQ(qelmin_skip(block.get()), "00000001 \r\n");
    EXPECT_STREQ(qelmin_skip(block.get()), "00000002 \r\n"); // past the last entry: back to entry 0
    EXPECT_EQ(qelmin_order_index(block.get()), 0u);
    EXPECT_EQ(qelmin_pattern(block.get()), 2u);
}

// A mask set part-way through a block takes effect with the next frame
// handed out: from there the stream is that of a render muted from load.
TEST(ApiPlayer, MuteMaskTakesEffectAtTheNextFrameHandedOut)
{
    // All three channels sound from row 16, in block 41.
    constexpr std::size_t Blocks = 48;
    // Frame 89064, 1000 frames into block 43. The other 1048 frames of that block are already
    // rendered with the old mask when the new one is set, so they have to come out muted all the
    // same.
    constexpr std::size_t Cut = 43 * 2048 + 1000;
    const std::vector<std::uint8_t> file = songFile();
    auto plain = loadedPlayer(file);
    // One block more than the muted renders, for the unmuted check at the end of each pass.
    const std::vector<std::int16_t> asMixed = interleavedSamples(*plain, Blocks + 1);
    // Bit n mutes channel n. The masks take one channel, another one, and then channels 0, 1 and 3
    // together, which are all that have notes.
    for (const std::uint32_t mask : {0b1u, 0b1000u, 0b1011u}) {
        auto muted = loadedPlayer(file);
        muted->muted = static_cast<ChannelMask>(mask);
        const std::vector<std::int16_t> mutedFromLoad = interleavedSamples(*muted, Blocks);
        // Makes sure the mask changes something after the cut; otherwise the comparisons below
        // could not tell a working mute from one that is ignored.
        ASSERT_FALSE(std::equal(mutedFromLoad.begin() + 2 * Cut, mutedFromLoad.end(), asMixed.begin() + 2 * Cut))
            << mask;

        Block block;
        ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
        std::vector<std::int16_t> stream = apiStream(block.get(), {Cut});
        ASSERT_EQ(qelmin_set_mute_mask(block.get(), mask), 0);
        EXPECT_EQ(qelmin_mute_mask(block.get()), mask);
        const std::vector<std::int16_t> rest = apiStream(block.get(), {Blocks * 2048 - Cut});
        stream.insert(stream.end(), rest.begin(), rest.end());
        // Frames handed out before the mask was set stay as mixed.
        EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + 2 * Cut, asMixed.begin())) << mask;
        EXPECT_TRUE(std::equal(stream.begin() + 2 * Cut, stream.end(), mutedFromLoad.begin() + 2 * Cut)) << mask;

        // Unmuted at a block's end: as mixed again from the very next frame.
        ASSERT_EQ(qelmin_set_mute_mask(block.get(), 0), 0);
        const std::vector<std::int16_t> unmuted = apiStream(block.get(), {2048});
        // The last block of the longer render is block 48, the one that follows the 48 handed out
        // so far.
        EXPECT_TRUE(std::equal(unmuted.begin(), unmuted.end(), asMixed.end() - 2 * 2048)) << mask;
    }
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    // Bit 4 would be a fifth channel. The refused mask is not kept, as the last check shows.
    EXPECT_EQ(qelmin_set_mute_mask(block.get(), 1u << 4), QELMIN_BAD_ARGUMENT); // a 4-channel module
    EXPECT_EQ(qelmin_set_mute_mask(nullptr, 0), QELMIN_BAD_ARGUMENT);
    EXPECT_EQ(qelmin_mute_mask(block.get()), 0u);
}

// Muting right after a seek, and after a skip in the middle of a block.
TEST(ApiPlayer, MuteMaskAfterASeekAndASkipStaysExact)
{
    const std::vector<std::uint8_t> file = songFile();
    // Past row 16, so all three channels sound, and 1936 frames into block 43, so the seek does
    // not land on a block's start.
    constexpr std::size_t SeekFrame = 90000;
    auto muted = loadedPlayer(file);
    muted->muted = 0b1011;
    const std::vector<std::int16_t> mutedFromLoad = interleavedSamples(*muted, 50);

    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    qelmin_seek(block.get(), SeekFrame);
    ASSERT_EQ(qelmin_set_mute_mask(block.get(), 0b1011), 0);
    const std::vector<std::int16_t> afterSeek = apiStream(block.get(), {4096});
    EXPECT_TRUE(std::equal(afterSeek.begin(), afterSeek.end(), mutedFromLoad.begin() + 2 * SeekFrame));

    // A skip, then a new mask before the skipped frames are handed out: the
    // skip stands, and the frames are those of the same skip muted from load.
    auto reference = loadedPlayer(file);
    // Muted from load, unlike the API's block, so only the frames after the skip are comparable.
    reference->muted = 0b0001;
    (void)interleavedSamples(*reference, 3);
    (void)skipLine(*reference);
    const std::vector<std::int16_t> skipped = interleavedSamples(*reference, 2);

    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    (void)apiStream(block.get(), {3 * 2048 - 100});
    (void)qelmin_skip(block.get());
    // The replay has rendered three blocks and skipped at frame 6144, with 100 frames left to hand
    // out. Applying the mask must not lose that skip; the 100 frames are then read and dropped to
    // line up with the reference.
    ASSERT_EQ(qelmin_set_mute_mask(block.get(), 0b0001), 0);
    (void)apiStream(block.get(), {100});
    EXPECT_EQ(apiStream(block.get(), {2 * 2048}), skipped);
}

TEST(ApiPlayer, VolumeScalesTheSeparatedSamples)
{
    const std::vector<std::uint8_t> file = songFile();
    Block plain;
    ASSERT_EQ(qelmin_load(plain.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    // Both blocks get the same separation, so the volume is the one difference between the
    // streams, and the scaling must apply to samples that are already separated.
    ASSERT_EQ(qelmin_set_separation(plain.get(), 40), 0);
    const std::vector<std::int16_t> separated = apiStream(plain.get(), {3 * 2048});

    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    ASSERT_EQ(qelmin_set_separation(block.get(), 40), 0);
    ASSERT_EQ(qelmin_set_volume(block.get(), 30), 0);
    const std::vector<std::int16_t> quieter = apiStream(block.get(), {3 * 2048});
    ASSERT_EQ(quieter.size(), separated.size());
    for (std::size_t i = 0; i < quieter.size(); ++i) {
        ASSERT_EQ(quieter[i], scaledSample(separated[i], 30)) << i;
    }
    // 101 is refused, and so is a null player.
    EXPECT_EQ(qelmin_set_volume(block.get(), 101), QELMIN_BAD_ARGUMENT);
    EXPECT_EQ(qelmin_set_volume(nullptr, 50), QELMIN_BAD_ARGUMENT);
}

TEST(ApiPlayer, PositionFollowsTheRowTicks)
{
    // Speed 1: a row tick every 882 frames, the first on frame 882.
    ModuleBuilder mod;
    // Effect F with parameter 1 on the first row sets the speed to one tick a row, so rows can be
    // counted straight from the frames.
    mod.order({2, 5}).cell(2, 0, 0, {.effect = 0xF, .param = 1});
    const std::vector<std::uint8_t> file = mod.build();
    Block block;
    ASSERT_EQ(qelmin_load(block.get(), file.data(), file.size()), QELMIN_PLAYABLE);
    EXPECT_EQ(qelmin_order_index(block.get()), 0u);
    EXPECT_EQ(qelmin_pattern(block.get()), 2u);
    EXPECT_EQ(qelmin_row(block.get()), 0u);

    struct Case {
        std::size_t blocks; // of 2048 frames rendered
        std::uint32_t order, pattern, row;
    };
    // After b blocks 2048 · b / 882 row ticks have run, each reading one row:
    // 2, 62, 65 (64 rows of pattern 2, then one of 5) and 130 (back at entry 0).
    const Case cases[] = {{1, 0, 2, 2}, {27, 0, 2, 62}, {28, 1, 5, 1}, {56, 0, 2, 2}};
    // Play carries on from case to case and just the difference is rendered, 26 blocks for the
    // second case. The block counts must therefore rise, or the unsigned subtraction would wrap.
    std::size_t rendered = 0;
    for (const Case& c : cases) {
        (void)apiStream(block.get(), {(c.blocks - rendered) * 2048});
        rendered = c.blocks;
        EXPECT_EQ(qelmin_row(block.get()), c.row) << c.blocks;
        EXPECT_EQ(qelmin_order_index(block.get()), c.order) << c.blocks;
        EXPECT_EQ(qelmin_pattern(block.get()), c.pattern) << c.blocks;
    }
}

} // namespace
} // namespace qelmin::testing
