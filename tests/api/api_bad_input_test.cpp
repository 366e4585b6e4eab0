/*
 * Feeds the C API null and misaligned pointers, empty and oversized files, the longest diagnostics
 * and random bytes, and compares its answers with fixed values or with the core. The fixture gives
 * each test a block of its own to load into, and text, sound and position are read after that
 * load. Where a test loads twice into one block, the second load has to start the play afresh, or
 * the two renders could not match. For random bytes a core player and the API take the same steps
 * side by side and are compared after each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "qelmin.h"
#include "testing/api_block.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"

namespace qelmin::testing {
namespace {

std::vector<std::int16_t> render(qelmin_player* player, std::size_t frames)
{
    // A frame is two samples, left and right. The 0x5555 fill is not silence, so samples that
    // qelmin_render leaves unwritten fail a comparison with zeros.
    std::vector<std::int16_t> samples(frames * 2, 0x5555);
    qelmin_render(player, samples.data(), frames);
    return samples;
}

class ApiBadInput : public ::testing::Test {
protected:
    // A stricter alignment than max_align_t's stops the test here, before its body uses the
    // player.
    void SetUp() override { ASSERT_LE(qelmin_player_alignment(), alignof(std::max_align_t)); }

    Block block;
    // Initialised from the member above, so the block has to stay declared first.
    qelmin_player* player = block.get();
};

TEST_F(ApiBadInput, NullAndMisalignedArgumentsAreRefusedAndTouchNothing)
{
    const std::uint8_t byte = 0;
    EXPECT_EQ(qelmin_load(nullptr, &byte, 1), QELMIN_BAD_ARGUMENT);
    EXPECT_EQ(qelmin_load(player, nullptr, 1), QELMIN_BAD_ARGUMENT);
    // One byte past an aligned address is odd, which breaks any alignment of two or more.
    auto* misaligned = reinterpret_cast<qelmin_player*>(reinterpret_cast<char*>(player) + 1);
    EXPECT_EQ(qelmin_load(misaligned, &byte, 1), QELMIN_BAD_ARGUMENT);
    // The block starts all zero, so one byte written by a refused load that is not zero makes this
    // count fall short.
    EXPECT_EQ(std::count(block.bytes().begin(), block.bytes().end(), 0), static_cast<long>(block.bytes().size()));

    qelmin_render(nullptr, nullptr, 100);
    EXPECT_STREQ(qelmin_skip(nullptr), "");
    EXPECT_STREQ(qelmin_text(nullptr), "");
    EXPECT_EQ(qelmin_order_index(nullptr) + qelmin_pattern(nullptr) + qelmin_row(nullptr), 0u);

    ASSERT_EQ(qelmin_load(player, nullptr, 0), QELMIN_EMPTY_SONG); // no bytes at all is an empty file
    // A loaded player without a buffer has to return without writing the 100 frames asked for.
    qelmin_render(player, nullptr, 100);
}

TEST_F(ApiBadInput, EmptyFileIsAnEmptySongThatRendersSilenceAndCannotSkip)
{
    ASSERT_EQ(qelmin_load(player, "", 0), QELMIN_EMPTY_SONG);
    // The counts are hexadecimal: 0F is 15 sample slots, where the module with 31 slots further
    // down reports 1F.
    const std::string diagnostics = "channels: 00000004 \r\nsamples: 0000000F \r\n";
    EXPECT_EQ(qelmin_text(player), diagnostics);
    EXPECT_EQ(render(player, 5000), std::vector<std::int16_t>(10000, 0));
    EXPECT_STREQ(qelmin_skip(player), "");
    EXPECT_EQ(qelmin_text(player), diagnostics);
    EXPECT_EQ(qelmin_order_index(player), 0u);
}

TEST_F(ApiBadInput, FileBeyondTheCapacityIsCutThere)
{
    ModuleBuilder mod;
    mod.sample(1, {.length = 1000, .repeatStart = 0, .repeatLength = 1000, .data = {90, -90, 40}});
    mod.order({0}).cell(0, 0, 0, {.sample = 1, .period = 300});
    std::vector<std::uint8_t> file = mod.build();
    // Padded with zeros to exactly the capacity, so the reference holds the very bytes that may
    // count of the longer file.
    file.resize(QELMIN_IMAGE_CAPACITY, 0);
    ASSERT_EQ(qelmin_load(player, file.data(), file.size()), QELMIN_PLAYABLE);
    const std::vector<std::int16_t> expected = render(player, 10000);

    std::vector<std::uint8_t> huge = file;
    huge.resize(3 * QELMIN_IMAGE_CAPACITY, 0x7F); // what lies past the capacity never counts
    ASSERT_EQ(qelmin_load(player, huge.data(), huge.size()), QELMIN_PLAYABLE);
    EXPECT_EQ(render(player, 10000), expected);
}

TEST_F(ApiBadInput, LongestDiagnosticsAreKeptWhole)
{
    ModuleBuilder mod;
    std::string expected = "channels: 00000004 \r\nsamples: 0000001F \r\n";
    for (unsigned slot = 1; slot < 32; ++slot) {
        // Each slot needs both repairs: the loop of 10 is longer than the sample of 2, and it
        // would end at 2 + 10 = 12, beyond the sample's end. All 31 slots together give 62
        // messages.
        mod.sample(slot, {.length = 2, .repeatStart = 2, .repeatLength = 10});
        char number[16];
        std::snprintf(number, sizeof number, "%08X \r\n", slot);
        // The backslash breaks up two question marks followed by a bracket, which a compiler that
        // honours trigraphs would turn into another character.
        expected += std::string("(why is my loop longer than the sample??\?) ") + number +
                    "(why does my loop run beyond end of sample??\?) " + number;
    }
    mod.order({0});
    const std::vector<std::uint8_t> file = mod.build();
    ASSERT_EQ(qelmin_load(player, file.data(), file.size()), QELMIN_PLAYABLE);
    EXPECT_EQ(qelmin_text(player), expected);
}

// Garbage loads, plays, skips and reports its position exactly as the core
// does with the same bytes.
TEST_F(ApiBadInput, GarbagePlaysAsTheCoreDoes)
{
    // The fixed seed gives the same garbage on every run, so a failure can be repeated.
    std::mt19937 random{9};
    for (std::size_t size : {std::size_t{1} << 10, std::size_t{1} << 16, std::size_t{QELMIN_IMAGE_CAPACITY}}) {
        std::vector<std::uint8_t> garbage(size);
        for (std::uint8_t& byte : garbage) {
            byte = static_cast<std::uint8_t>(random());
        }
        for (const char* tag : {"M.K.", "12CH", ""}) {
            SCOPED_TRACE(::testing::Message() << size << " bytes, tag \"" << tag << '"');
            // The tag takes bytes 1080 to 1083; a file of 1024 bytes has no room for it and stays
            // as it is.
            if (size > 1084) {
                std::memcpy(garbage.data() + 1080, tag, std::strlen(tag));
            }
            std::string diagnostics;
            const std::unique_ptr<Player> core = loadedPlayer(garbage, &diagnostics);
            const int loaded = qelmin_load(player, garbage.data(), garbage.size());
            EXPECT_EQ(qelmin_text(player), diagnostics);
            // Diagnostics are compared before this, so files that cannot play are still checked
            // that far.
            if (loaded != QELMIN_PLAYABLE) {
                continue;
            }
            const SongHeader& song = core->module.song;
            for (int round = 0; round < 20; ++round) {
                // Whole buffers keep both players at the same buffer edge when the skip comes, so
                // the skip takes effect at the same frame in both.
                EXPECT_EQ(render(player, 2 * FramesPerBuffer), interleavedSamples(*core, 2));
                EXPECT_EQ(qelmin_skip(player), skipLine(*core));
                const SongPosition& position = core->replay.position;
                EXPECT_EQ(qelmin_order_index(player), position.orderIndex);
                EXPECT_EQ(qelmin_pattern(player), core->module.orderEntry(position.orderIndex));
                // The row the core reads next, to the byte.
                EXPECT_EQ(qelmin_row(player) * song.channelCount * CellSize, position.rowOffset % song.patternSize);
            }
        }
    }
}

} // namespace
} // namespace qelmin::testing
