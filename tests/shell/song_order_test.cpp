/*
 * Checks the order in which a list's songs are played. A SongOrder holds the number of songs, the
 * shuffle and repeat settings, a seed, and the current round and turn. songOfTurn works out the
 * song from these, while moveOn and moveBack change the round and turn and tell whether they
 * could.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "shell/song_order.h"

namespace qelmin::shell {
namespace {

// Works on its own copy, so the caller's order keeps its place. The turn it came with is ignored,
// since the loop sets it from 0.
std::vector<unsigned> songsOfRound(SongOrder order, unsigned round)
{
    order.round = round;
    std::vector<unsigned> songs;
    for (order.turn = 0; order.turn < order.count; ++order.turn) {
        songs.push_back(songOfTurn(order));
    }
    return songs;
}

std::vector<unsigned> inListOrder(unsigned count)
{
    std::vector<unsigned> songs(count);
    std::iota(songs.begin(), songs.end(), 0u);
    return songs;
}

TEST(SongOrder, ARoundPlaysEverySongOnce)
{
    for (const unsigned count : {1u, 2u, 3u, 5u, 16u, 17u, 1000u, 10000u}) {
        for (const bool shuffle : {false, true}) {
            const SongOrder order{count, shuffle, true, 0x5EEDu, 0, 0};
            for (const unsigned round : {0u, 1u, 7u}) {
                std::vector<unsigned> songs = songsOfRound(order, round);
                if (!shuffle) {
                    EXPECT_EQ(songs, inListOrder(count)) << count;
                }
                // Sorting removes the order, so a song missing or played twice shows as a
                // difference from 0 to count - 1.
                std::sort(songs.begin(), songs.end());
                EXPECT_EQ(songs, inListOrder(count)) << count << (shuffle ? " shuffled" : "") << " round " << round;
            }
        }
    }
}

TEST(SongOrder, ShuffledRoundsDifferFromTheListAndFromEachOther)
{
    const SongOrder order{50, true, true, 0x5EEDu, 0, 0};
    const std::vector<unsigned> first = songsOfRound(order, 0);
    // The seeds are fixed, so these comparisons give the same result on every run.
    EXPECT_NE(first, inListOrder(50));
    EXPECT_NE(first, songsOfRound(order, 1));
    EXPECT_NE(first, songsOfRound(SongOrder{50, true, true, 0xD1FFu, 0, 0}, 0));
    EXPECT_EQ(first, songsOfRound(order, 0)) << "a round is the same each time it is asked";
}

TEST(SongOrder, MovesOnAndBackAcrossRounds)
{
    struct Case {
        const char* name;
        SongOrder from;
        bool on; // moveOn, else moveBack
        bool moved;
        unsigned round;
        unsigned turn;
    };
    // A refused move leaves round and turn as they were. Stepping back from round 2, turn 0 of
    // three songs gives round 1, turn 2, the last of that round. Round 0 has none before it, even
    // when repeating. With a single song the turn stays 0 and only the round advances.
    const Case cases[] = {
        {"on within a round", {3, false, false, 0, 0, 1}, true, true, 0, 2},
        {"on past the last, no repeat", {3, false, false, 0, 0, 2}, true, false, 0, 2},
        {"on past the last, repeating", {3, false, true, 0, 0, 2}, true, true, 1, 0},
        {"back within a round", {3, false, false, 0, 0, 2}, false, true, 0, 1},
        {"back from the very first", {3, false, true, 0, 0, 0}, false, false, 0, 0},
        {"back into the round before", {3, true, true, 0, 2, 0}, false, true, 1, 2},
        {"one song, repeating", {1, false, true, 0, 4, 0}, true, true, 5, 0},
    };
    for (const Case& c : cases) {
        SongOrder order = c.from;
        EXPECT_EQ(c.on ? moveOn(order) : moveBack(order), c.moved) << c.name;
        EXPECT_EQ(order.round, c.round) << c.name;
        EXPECT_EQ(order.turn, c.turn) << c.name;
    }
}

} // namespace
} // namespace qelmin::shell
