#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "output/render_buffer.h"
#include "output/song_parts.h"
#include "testing/busy_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/reference_render.h"

namespace qelmin::testing {
namespace {

constexpr std::uint64_t NoLimit = ~std::uint64_t{0};
constexpr std::uint64_t DefaultTick = 3528; // output bytes per tick at tempo 125

// The frames of a pass of `rows` rows at the default speed and tempo, from
// a part's start: up to the frame before the row tick after them.
std::uint64_t framesOfRows(std::uint64_t rows)
{
    return (DefaultTick * (1 + 6 * rows) + 3) / 4 - 1;
}

using Cells = std::vector<std::tuple<unsigned, unsigned, CellDescription>>; // pattern, row, cell in channel 1

struct ExpectedPart {
    std::uint32_t startOrder;
    std::uint64_t rows; // of its pass
    std::uint32_t restartOrder;
};

TEST(SongParts, EachStartsAtTheFirstEntryNoEarlierPartReached)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> order;
        Cells cells;
        std::vector<ExpectedPart> parts;
        int songLength = -1;
        std::string tag = "M.K.";
    };
    const Case cases[] = {
        {"one song: entry 0 reaches all", {0, 1, 2}, {}, {{0, 192, 0}}},
        {"song of one entry", {0}, {}, {{0, 64, 0}}},
        // Entry 1 jumps back to 0; entries 2 and 3 are a song of their own,
        // which runs to the end of the song and wraps.
        {"jump back", {0, 1, 2, 3}, {{1, 10, {.effect = 0xB, .param = 0}}}, {{0, 64 + 11, 0}, {2, 128, 0}}},
        {"jump to its own entry", {0, 1, 2}, {{0, 5, {.effect = 0xB, .param = 0}}}, {{0, 6, 0}, {1, 128, 0}}},
        // A jump forward skips entry 1, which a part of its own then reaches.
        {"jump forward past an entry", {0, 1, 2}, {{0, 3, {.effect = 0xB, .param = 2}}}, {{0, 4 + 64, 0}, {1, 128, 0}}},
        {"break to the next entry", {0, 1}, {{0, 9, {.effect = 0xD, .param = 0}}}, {{0, 10 + 64, 0}}},
        // Part 2's loop goes back to row 0 of its first entry, armed at its
        // start: rows 0 … 8 three times.
        {"pattern loop inside a part", {0, 1, 2}, {{0, 63, {.effect = 0xB, .param = 0}}, {1, 8, {.effect = 0xE, .param = 0x62}}},
         {{0, 64, 0}, {1, 64 + 18 + 64, 0}}},
        // Past the 128-byte table, entries 128 and 129 read the zeros of
        // pattern 0's first cell, which follows it in an untagged module.
        {"song length past the order table", {0, 1, 0}, {{1, 0, {.effect = 0xB, .param = 0}}},
         {{0, 64 + 1, 0}, {2, 128 * 64, 0}}, 130, ""},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod{c.tag};
        mod.order(c.order);
        if (c.songLength >= 0) {
            mod.songLength(static_cast<std::uint8_t>(c.songLength));
        }
        for (const auto& [pattern, row, cell] : c.cells) {
            mod.cell(pattern, row, 1, cell);
        }
        const SongParts found = findSongParts(*loadedPlayer(mod.build()), NoLimit);
        ASSERT_EQ(found.count, c.parts.size()) << c.what;
        for (unsigned k = 0; k < found.count; ++k) {
            const SongPart& part = found.parts[k];
            EXPECT_EQ(part.startOrder, c.parts[k].startOrder) << c.what << ", part " << k + 1;
            EXPECT_EQ(part.pass.frames, framesOfRows(c.parts[k].rows)) << c.what << ", part " << k + 1;
            EXPECT_TRUE(part.pass.complete) << c.what << ", part " << k + 1;
            EXPECT_EQ(part.pass.restartOrder, c.parts[k].restartOrder) << c.what << ", part " << k + 1;
        }
    }
}

TEST(SongParts, PassCutAtTheLimitReachesOnlyWhatItPlayed)
{
    ModuleBuilder mod;
    mod.order({0, 1});
    const SongParts found = findSongParts(*loadedPlayer(mod.build()), 1000);
    ASSERT_EQ(found.count, 2u);
    for (unsigned k = 0; k < 2; ++k) {
        EXPECT_EQ(found.parts[k].startOrder, k);
        EXPECT_EQ(found.parts[k].pass.frames, 1000u);
        EXPECT_FALSE(found.parts[k].pass.complete);
    }
}

// A part started in the middle of play sounds exactly as the frame-by-frame
// reference of a fresh load placed at its entry: speed, tempo, channels and
// the render's memory all as at load.
TEST(SongParts, StartedPartPlaysAsAFreshLoadAtItsEntry)
{
    for (const std::vector<std::uint8_t>& file : {busyModule("M.K."), busyModule("12CH")}) {
        const auto player = loadedPlayer(file);
        const std::uint32_t entry = player->module.song.songLength / 2;
        std::array<std::uint8_t, BufferBytes> played{};
        for (int i = 0; i < 7; ++i) {
            renderBuffer(*player, played); // anything of the song before
        }
        startSongPart(*player, entry);

        const auto fresh = loadedPlayer(file);
        ReferencePlay reference{fresh->replay, {}, 0};
        reference.replay.position.orderIndex = entry;
        reference.replay.position.rowOffset = fresh->module.patternStart(entry);
        reference.replay.position.loopStart = reference.replay.position.rowOffset;
        std::array<std::uint8_t, BufferBytes> expected{};
        for (int i = 0; i < 40; ++i) {
            renderBuffer(*player, played);
            ASSERT_EQ(renderReference(reference, fresh->module, expected), "");
            ASSERT_TRUE(played == expected) << "buffer " << i << " of entry " << entry;
        }
    }
}

} // namespace
} // namespace qelmin::testing
