#include <gtest/gtest.h>

#include "output/song_pass.h"
#include "replay/audio_format.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"
#include "testing/rendered_frames.h"

namespace qelmin::testing {
namespace {

constexpr std::uint64_t NoLimit = ~std::uint64_t{0};
constexpr std::uint64_t DefaultTick = 3528; // output bytes per tick at tempo 125

// Frames rendered before the frame on which a tick due at `clock` runs: the
// clock is advanced by 4 before each frame, so that is the first frame whose
// clock has reached it.
std::uint64_t framesBeforeTickAt(std::uint64_t clock)
{
    return (clock + 3) / 4 - 1;
}

// The clock of the row tick that starts row number `rows` (counted over the
// whole play) at the default speed and tempo; the first tick comes one tick
// length after the start.
std::uint64_t rowTickClock(std::uint64_t rows)
{
    return DefaultTick * (1 + 6 * rows);
}

std::uint64_t passOf(const ModuleBuilder& mod)
{
    return framesInOnePass(*loadedPlayer(mod.build()), NoLimit);
}

TEST(SongPass, EndsBeforeTheRowTickThatReadsTheEntryMovedBackTo)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> order;
        std::vector<std::tuple<unsigned, unsigned, CellDescription>> cells; // pattern, row, cell in channel 1
        std::uint64_t rowsPlayed;
    };
    const Case cases[] = {
        {"wrap at the end", {0, 1}, {}, 128},
        {"song of one entry", {0}, {}, 64},
        {"backward jump", {0, 1, 2}, {{1, 10, {.effect = 0xB, .param = 0}}}, 64 + 11},
        {"jump to the entry being played", {0, 1}, {{1, 3, {.effect = 0xB, .param = 1}}}, 64 + 4},
        {"break in a song of one entry", {0}, {{0, 7, {.effect = 0xD, .param = 0x20}}}, 8},
        {"forward jump goes on", {0, 1, 2}, {{0, 5, {.effect = 0xB, .param = 2}}}, 6 + 64},
        {"break to the next entry goes on", {0, 1}, {{0, 9, {.effect = 0xD, .param = 0x10}}}, 10 + 54},
        {"jump past the song's end wraps", {0, 1}, {{0, 2, {.effect = 0xB, .param = 9}}}, 3},
        // Rows 4 … 8 play three times: going back within the entry is no move.
        {"pattern loop goes on", {0}, {{0, 4, {.effect = 0xE, .param = 0x60}}, {0, 8, {.effect = 0xE, .param = 0x62}}},
         64 + 10},
    };
    for (const Case& c : cases) {
        ModuleBuilder mod;
        mod.order(c.order);
        for (const auto& [pattern, row, cell] : c.cells) {
            mod.cell(pattern, row, 1, cell);
        }
        EXPECT_EQ(passOf(mod), framesBeforeTickAt(rowTickClock(c.rowsPlayed))) << c.what;
    }
}

TEST(SongPass, PatternDelayOfTheLastRowCounts)
{
    ModuleBuilder mod;
    mod.order({0});
    mod.cell(0, 63, 2, {.effect = 0xE, .param = 0xE2}); // row 63 lasts 2 · 6 ticks longer
    EXPECT_EQ(passOf(mod), framesBeforeTickAt(rowTickClock(64) + DefaultTick * 12));
}

TEST(SongPass, TempoAndSpeedChangesKeepTheFractionalFrame)
{
    // Row 31 sets speed 3 and tempo 131: 441000 / 131 = 3366 bytes a tick, not
    // a whole number of frames, over the 33 rows · 3 ticks to the wrap.
    ModuleBuilder mod;
    mod.order({0});
    mod.cell(0, 31, 0, {.effect = 0xF, .param = 3});
    mod.cell(0, 31, 3, {.effect = 0xF, .param = 131});
    const std::uint64_t end = rowTickClock(31) + 3366 * 33 * 3;
    ASSERT_NE(end % 4, 0u);
    EXPECT_EQ(passOf(mod), framesBeforeTickAt(end));
}

TEST(SongPass, StopsAtTheLimit)
{
    ModuleBuilder mod;
    mod.order({0, 1});
    const auto player = loadedPlayer(mod.build());
    EXPECT_EQ(framesInOnePass(*player, 1000), 1000u);
    EXPECT_EQ(framesInOnePass(*player, 0), 0u);
}

// The render itself: a note on row 0 of the only entry sounds again exactly
// on the frame after the pass, when the row tick reads row 0 once more. The
// song's end stops it at row 63, so the frames before are silent.
TEST(SongPass, NextPassStartsOnTheFrameAfterIt)
{
    ModuleBuilder mod;
    // Long enough to sound all through the pattern, and not looping, so that
    // the stop at the song's end silences it for good.
    mod.sample(1, {.length = 60000, .data = std::vector<std::int8_t>(60000, 100)});
    mod.order({0});
    mod.cell(0, 0, 0, {.sample = 1, .period = 856});
    mod.cell(0, 20, 1, {.effect = 0xF, .param = 131}); // ticks of a fractional frame
    const auto player = loadedPlayer(mod.build());
    const std::uint64_t pass = framesInOnePass(*player, NoLimit);

    const std::vector<StereoFrame> frames = renderFrames(*player, pass / FramesPerBuffer + 1);
    for (std::uint64_t frame = pass - 200; frame < pass; ++frame) {
        ASSERT_EQ(frames[frame].left, 0) << "frame " << frame;
    }
    EXPECT_GT(frames[pass].left, 0);
}

} // namespace
} // namespace qelmin::testing
