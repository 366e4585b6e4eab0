#include <gtest/gtest.h>

#include "testing/checked_play.h"
#include "testing/replay_driver.h"

namespace qelmin::testing {
namespace {

using Rows = std::vector<RowAddress>;

// Rows first … last of `pattern`, in order.
Rows rowRange(unsigned pattern, unsigned first, unsigned last)
{
    Rows rows;
    for (unsigned row = first; row <= last; ++row) {
        rows.push_back({pattern, row});
    }
    return rows;
}

Rows joined(std::initializer_list<Rows> parts)
{
    Rows rows;
    for (const Rows& part : parts) {
        rows.insert(rows.end(), part.begin(), part.end());
    }
    return rows;
}

struct PlacedCell {
    unsigned pattern;
    unsigned row;
    unsigned channel;
    CellDescription cell;
};

using Cells = std::vector<PlacedCell>;

std::unique_ptr<Player> songPlayer(std::vector<std::uint8_t> order, const Cells& cells)
{
    ModuleBuilder mod = twoSampleSong();
    mod.order(std::move(order));
    for (const PlacedCell& placed : cells) {
        mod.cell(placed.pattern, placed.row, placed.channel, placed.cell);
    }
    return loadedPlayer(mod.build());
}

// Row 0 of pattern 0 starts a note on every channel.
Cells notesOnEveryChannel()
{
    Cells notes;
    for (unsigned channel = 0; channel < 4; ++channel) {
        notes.push_back({0, 0, channel, {.sample = 1, .period = 428}});
    }
    return notes;
}

using States = std::vector<std::uint8_t>;

States playStates(const Player& player)
{
    States states;
    for (unsigned c = 0; c < player.module.song.channelCount; ++c) {
        states.push_back(player.replay.channels[c].playState);
    }
    return states;
}

// The break row r = low digit + high digit · 10; rows past 63 go to row 0.
TEST(SongPosition, PatternBreakGoesToItsRowOfTheNextEntry)
{
    struct Case {
        std::uint8_t param;
        unsigned row;
    };
    for (const Case& c : {Case{0x00, 0}, Case{0x12, 12}, Case{0x1F, 25}, Case{0x63, 63}, Case{0x64, 0},
                          Case{0x70, 0}, Case{0x99, 0}, Case{0xFF, 0}}) {
        auto player = songPlayer({0, 1}, {{0, 3, 1, {.effect = 0xD, .param = c.param}}});
        runRows(*player, 4);

        EXPECT_EQ(nextRow(*player), (RowAddress{1, c.row})) << int{c.param};
        EXPECT_EQ(player->replay.position.orderIndex, 1u) << int{c.param};
        EXPECT_EQ(player->replay.position.loopStart, rowOffsetOf(*player, 1, 0)) << int{c.param};
        runRows(*player, 64);
        EXPECT_EQ(checkInvariants(*player, 0), "") << int{c.param};
    }
}

// On the last order entry the break stops every channel when its cell is
// reached: the notes of the breaking channel and those before it fall silent.
TEST(SongPosition, PatternBreakOnLastEntryStopsChannelsUpToTheBreak)
{
    struct Case {
        std::vector<std::uint8_t> order;
        States states;
    };
    for (const Case& c : {Case{{0}, {Stopped, Stopped, FirstPass, FirstPass}},
                          Case{{0, 1}, {FirstPass, FirstPass, FirstPass, FirstPass}}}) {
        Cells cells = notesOnEveryChannel();
        cells[1].cell.effect = 0xD;
        auto player = songPlayer(c.order, cells);
        runTicks(*player, 1);

        EXPECT_EQ(playStates(*player), c.states) << c.order.size();
        EXPECT_EQ(player->replay.channels[0].mixTarget, c.states[0] == Stopped ? 0 : 48) << c.order.size();
        EXPECT_EQ(nextRow(*player), (RowAddress{c.order.back(), 0})) << c.order.size();
    }
}

// The song's last row stops every channel before its own notes: channel 2's
// note on that row still sounds. Row 63 of an earlier entry stops nothing.
TEST(SongPosition, LastRowOfTheSongStopsChannelsBeforeItsNotes)
{
    Cells cells = notesOnEveryChannel();
    cells.push_back({1, 63, 2, {.sample = 1, .period = 428}});
    auto player = songPlayer({0, 1}, cells);

    runRows(*player, 64);
    EXPECT_EQ(playStates(*player), (States{FirstPass, FirstPass, FirstPass, FirstPass}));
    EXPECT_EQ(nextRow(*player), (RowAddress{1, 0}));
    runRows(*player, 63);
    runTicks(*player, 1);
    EXPECT_EQ(playStates(*player), (States{Stopped, Stopped, FirstPass, Stopped}));
    EXPECT_EQ(nextRow(*player), (RowAddress{0, 0}));
    EXPECT_EQ(player->replay.position.orderIndex, 0u);
}

TEST(SongPosition, SongOfOneEntryStopsChannelsOnEveryRow63)
{
    auto player = songPlayer({0}, notesOnEveryChannel());
    for (int pass = 0; pass < 2; ++pass) {
        runRows(*player, 63);
        EXPECT_EQ(playStates(*player), (States{FirstPass, FirstPass, FirstPass, FirstPass})) << pass;
        runTicks(*player, 1);
        EXPECT_EQ(playStates(*player), (States{Stopped, Stopped, Stopped, Stopped})) << pass;
        EXPECT_EQ(nextRow(*player), (RowAddress{0, 0})) << pass;
        runRows(*player, 1);
    }
}

// E60 on row 4 and E62 on row 8 play rows 4 … 8 three times; the counter
// then rests at 1, so a later E61 in the pattern no longer loops.
TEST(SongPosition, PatternLoopPlaysItsSectionYPlusOneTimes)
{
    auto player = songPlayer({0}, {
                                      {0, 4, 0, {.effect = 0xE, .param = 0x60}},
                                      {0, 8, 1, {.effect = 0xE, .param = 0x62}},
                                      {0, 12, 2, {.effect = 0xE, .param = 0x61}},
                                  });

    EXPECT_EQ(rowsPlayed(*player, 25), joined({rowRange(0, 0, 8), rowRange(0, 4, 8), rowRange(0, 4, 8),
                                               rowRange(0, 9, 14)}));
    EXPECT_EQ(player->replay.position.loopCounter, 1);
}

// The pattern end has already moved the loop start to the next pattern and
// cleared the counter, so E63 on row 63 repeats nothing; the counter it arms
// governs the next pattern's loop, which plays three times, not twice.
TEST(SongPosition, PatternLoopOnRow63ArmsTheNextPattern)
{
    auto player = songPlayer({0, 1}, {
                                         {0, 63, 0, {.effect = 0xE, .param = 0x63}},
                                         {1, 5, 0, {.effect = 0xE, .param = 0x61}},
                                     });
    runRows(*player, 64);
    EXPECT_EQ(player->replay.position.loopCounter, 3);

    EXPECT_EQ(rowsPlayed(*player, 19),
              joined({rowRange(1, 0, 5), rowRange(1, 0, 5), rowRange(1, 0, 5), rowRange(1, 6, 6)}));
}

// A position jump leaves the loop state alone; a loop in a higher channel of
// the same row, or a later one, returns into the pattern played before it.
TEST(SongPosition, PositionJumpAndPatternLoop)
{
    struct Case {
        const char* name;
        Cells cells;
        Rows rows;
        unsigned checkAt; // where in `rows` the order index is checked
        std::uint32_t orderIndex;
    };
    const Case cases[] = {
        {"loop after the jump in the same row",
         {{0, 2, 0, {.effect = 0xE, .param = 0x60}},
          {0, 5, 0, {.effect = 0xB, .param = 2}},
          {0, 5, 1, {.effect = 0xE, .param = 0x61}}},
         joined({rowRange(0, 0, 5), rowRange(0, 2, 5), rowRange(2, 0, 0)}),
         6,
         2},
        {"loop in the new pattern without its own start",
         {{0, 2, 0, {.effect = 0xE, .param = 0x60}},
          {0, 5, 0, {.effect = 0xB, .param = 1}},
          {1, 3, 1, {.effect = 0xE, .param = 0x61}}},
         joined({rowRange(0, 0, 5), rowRange(1, 0, 3), rowRange(0, 2, 5), rowRange(1, 0, 4)}),
         10,
         1},
        {"loop finished before the jump",
         {{0, 1, 0, {.effect = 0xE, .param = 0x60}},
          {0, 2, 0, {.effect = 0xE, .param = 0x61}},
          {0, 3, 0, {.effect = 0xB, .param = 1}},
          {1, 0, 0, {.effect = 0xE, .param = 0x60}},
          {1, 2, 0, {.effect = 0xE, .param = 0x62}}},
         joined({rowRange(0, 0, 2), rowRange(0, 1, 3), rowRange(1, 0, 3)}),
         6,
         1},
    };
    for (const Case& c : cases) {
        auto player = songPlayer({0, 1, 2}, c.cells);
        Rows rows = rowsPlayed(*player, c.checkAt);
        EXPECT_EQ(player->replay.position.orderIndex, c.orderIndex) << c.name;
        const Rows rest = rowsPlayed(*player, static_cast<unsigned>(c.rows.size()) - c.checkAt);
        rows.insert(rows.end(), rest.begin(), rest.end());
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

// Position commands of one row, in channel order: each later write wins,
// field by field.
TEST(SongPosition, PositionCommandsOfOneRowInChannelOrder)
{
    struct Case {
        const char* name;
        CellDescription channel0;
        CellDescription channel1;
        RowAddress next;
        std::uint32_t orderIndex;
        RowAddress loopStart;
        std::uint8_t loopCounter;
    };
    const Case cases[] = {
        {"break, then jump", {.effect = 0xD, .param = 0x10}, {.effect = 0xB, .param = 2}, {2, 0}, 2, {1, 0}, 0},
        {"jump, then break", {.effect = 0xB, .param = 2}, {.effect = 0xD, .param = 0x05}, {1, 5}, 1, {1, 0}, 0},
        {"break, then loop", {.effect = 0xD, .param = 0x10}, {.effect = 0xE, .param = 0x61}, {1, 0}, 1, {1, 0}, 1},
        {"loop, then break", {.effect = 0xE, .param = 0x61}, {.effect = 0xD, .param = 0x10}, {1, 10}, 1, {1, 0}, 0},
        {"jump, then loop", {.effect = 0xB, .param = 2}, {.effect = 0xE, .param = 0x61}, {0, 0}, 2, {0, 0}, 1},
    };
    for (const Case& c : cases) {
        auto player = songPlayer({0, 1, 2}, {{0, 5, 0, c.channel0}, {0, 5, 1, c.channel1}});
        runRows(*player, 6);
        const SongPosition& position = player->replay.position;

        EXPECT_EQ(nextRow(*player), c.next) << c.name;
        EXPECT_EQ(position.orderIndex, c.orderIndex) << c.name;
        EXPECT_EQ(position.loopStart, rowOffsetOf(*player, c.loopStart.pattern, c.loopStart.row)) << c.name;
        EXPECT_EQ(position.loopCounter, c.loopCounter) << c.name;
    }
}

// Row 63 is recognised by its place in whichever pattern is read. Here a
// jump to entry 3 and a loop on row 63 send play into pattern 1 (the loop
// start the pattern end has just set) while the order index says entry 3; at
// the end of pattern 1 the order still moves on, to entry 4.
TEST(SongPosition, PatternEndIsFoundInAPatternReachedByJumpAndLoop)
{
    auto player = songPlayer({0, 1, 2, 3, 4}, {
                                                  {0, 63, 0, {.effect = 0xB, .param = 3}},
                                                  {0, 63, 1, {.effect = 0xE, .param = 0x61}},
                                              });
    runRows(*player, 64);
    ASSERT_EQ(nextRow(*player), (RowAddress{1, 0}));
    ASSERT_EQ(player->replay.position.orderIndex, 3u);

    runRows(*player, 64);

    EXPECT_EQ(nextRow(*player), (RowAddress{4, 0}));
    EXPECT_EQ(player->replay.position.orderIndex, 4u);
    EXPECT_EQ(player->replay.position.loopStart, rowOffsetOf(*player, 4, 0));
}

// A jump at or past the song's end goes to entry 0, row 0: no channel stops
// and the loop state (start at row 2, counter resting at 1) stays.
TEST(SongPosition, PositionJumpPastTheSongEndGoesToEntryZero)
{
    struct Case {
        std::uint8_t param;
        RowAddress next;
        std::uint32_t orderIndex;
    };
    for (const Case& c : {Case{0x02, {3, 0}, 2}, Case{0x03, {1, 0}, 0}, Case{0x05, {1, 0}, 0}, Case{0xFF, {1, 0}, 0}}) {
        auto player = songPlayer({1, 2, 3}, {
                                                {1, 0, 1, {.sample = 1, .period = 428}},
                                                {1, 2, 0, {.effect = 0xE, .param = 0x60}},
                                                {1, 3, 0, {.effect = 0xE, .param = 0x61}},
                                                {1, 4, 0, {.effect = 0xB, .param = c.param}},
                                            });
        EXPECT_EQ(rowsPlayed(*player, 7), joined({rowRange(1, 0, 3), rowRange(1, 2, 4)})) << int{c.param};

        const SongPosition& position = player->replay.position;
        EXPECT_EQ(nextRow(*player), c.next) << int{c.param};
        EXPECT_EQ(position.orderIndex, c.orderIndex) << int{c.param};
        EXPECT_EQ(position.loopStart, rowOffsetOf(*player, 1, 2)) << int{c.param};
        EXPECT_EQ(position.loopCounter, 1) << int{c.param};
        EXPECT_EQ(player->replay.channels[1].playState, FirstPass) << int{c.param};
        runRows(*player, 64);
        EXPECT_EQ(checkInvariants(*player, 0), "") << int{c.param};
    }
}

// The skip key moves on at once, row 0 of the next entry, and clears the
// loop; the row being played finishes its ticks first.
TEST(SkipToNextOrder, TwiceWithinOneRowMovesTwoEntries)
{
    auto player = songPlayer({0, 5, 7}, {
                                            {0, 0, 0, {.sample = 1, .period = 428}},
                                            {0, 0, 1, {.effect = 0xE, .param = 0x62}},
                                            {7, 0, 0, {.period = 856}},
                                        });
    runTicks(*player, 3);
    ASSERT_EQ(player->replay.position.loopCounter, 2);
    std::string lines = skipLine(*player);
    lines += skipLine(*player);

    const SongPosition& position = player->replay.position;
    EXPECT_EQ(lines, "00000005 \r\n00000007 \r\n");
    EXPECT_EQ(position.orderIndex, 2u);
    EXPECT_EQ(nextRow(*player), (RowAddress{7, 0}));
    EXPECT_EQ(position.loopStart, rowOffsetOf(*player, 7, 0));
    EXPECT_EQ(position.loopCounter, 0);
    EXPECT_EQ(player->replay.clock.tickCounter, 3);

    runRows(*player, 1); // the rest of row 0
    EXPECT_EQ(player->replay.channels[0].period16, 6848);
    runTicks(*player, 1);
    EXPECT_EQ(player->replay.channels[0].period16, 13696);
}

// On the last entry the skip wraps to entry 0 and prints that entry's
// pattern, not the order byte after the song; no channel stops.
TEST(SkipToNextOrder, OnTheLastEntryWrapsAndPrintsThePatternMovedTo)
{
    ModuleBuilder mod = twoSampleSong();
    mod.order({3, 5, 9}).songLength(2);
    mod.cell(3, 0, 0, {.sample = 1, .period = 428});
    auto player = loadedPlayer(mod.build());
    runTicks(*player, 1);
    std::string lines = skipLine(*player);
    ASSERT_EQ(player->replay.position.orderIndex, 1u);

    lines += skipLine(*player);

    EXPECT_EQ(lines, "00000005 \r\n00000003 \r\n");
    EXPECT_EQ(player->replay.position.orderIndex, 0u);
    EXPECT_EQ(nextRow(*player), (RowAddress{3, 0}));
    EXPECT_EQ(player->replay.channels[0].playState, FirstPass);
}

// A song length above 128 runs on past the order table into the bytes after
// it (the tag "M.K.", then pattern data) before it wraps, by the skip key and
// by pattern ends.
TEST(SongPosition, SongLongerThanTheOrderTableReadsOnIntoTheTagAndWraps)
{
    for (const unsigned songLength : {130u, 255u}) {
        ModuleBuilder mod = twoSampleSong();
        mod.songLength(static_cast<std::uint8_t>(songLength));
        auto player = loadedPlayer(mod.build());
        for (unsigned skip = 1; skip <= 128; ++skip) {
            const std::string line = skipLine(*player);
            runRows(*player, 1);
            ASSERT_EQ(checkInvariants(*player, 0), "") << songLength << ", skip " << skip;
            if (skip == 128) {
                EXPECT_EQ(line, "0000004D \r\n") << songLength; // 'M', the first tag byte
            }
        }
        EXPECT_EQ(player->replay.position.orderIndex, 128u) << songLength;
        EXPECT_EQ(nextRow(*player), (RowAddress{'M', 1})) << songLength;

        runRows(*player, 63);
        EXPECT_EQ(player->replay.position.orderIndex, 129u) << songLength;
        EXPECT_EQ(nextRow(*player), (RowAddress{'.', 0})) << songLength;

        for (unsigned entry = 130; entry < songLength; ++entry) {
            (void)skipLine(*player);
            runRows(*player, 1);
            ASSERT_EQ(checkInvariants(*player, 0), "") << songLength << ", entry " << entry;
        }
        const std::string line = skipLine(*player);
        EXPECT_EQ(player->replay.position.orderIndex, 0u) << songLength;
        EXPECT_EQ(line, "00000000 \r\n") << songLength;
    }
}

} // namespace
} // namespace qelmin::testing
