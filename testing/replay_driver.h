#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "module/module.h"
#include "output/player.h"
#include "replay/audio_format.h"
#include "replay/replay.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"

namespace qelmin::testing {

inline constexpr std::uint32_t Fixed = FractionOne; // one byte in fixed point

// A song of one entry, pattern 0, with two samples that differ in every field
// a cell copies from its slot.
inline ModuleBuilder twoSampleSong(std::string tag = "M.K.")
{
    ModuleBuilder mod{std::move(tag)};
    mod.sample(1, {.length = 1000, .volume = 48});
    mod.sample(2, {.length = 2000, .finetune = 1, .volume = 32});
    mod.order({0});
    return mod;
}

// Drives the replay as the renderer would, but tick by tick, so tests can
// look at the state between any two ticks.

inline void runTicks(Player& player, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        processTick(player.replay, player.module);
    }
}

// Runs whole rows: each from its row tick up to, not including, the next.
inline void runRows(Player& player, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        do {
            processTick(player.replay, player.module);
        } while (player.replay.clock.tickCounter != 0);
    }
}

// Moves the output clock on frame by frame until it reaches the next tick,
// runs that tick and returns how many frames it took.
inline unsigned framesToNextTick(Player& player)
{
    ReplayClock& clock = player.replay.clock;
    unsigned frames = 0;
    do {
        clock.outputClock += BytesPerFrame;
        ++frames;
    } while (clock.outputClock < clock.nextTickTime);
    processTick(player.replay, player.module);
    return frames;
}

// The row offset of `row` in `pattern`, as the song position holds it.
inline std::uint32_t rowOffsetOf(const Player& player, unsigned pattern, unsigned row)
{
    const SongHeader& song = player.module.song;
    return pattern * song.patternSize + row * song.channelCount * CellSize;
}

// Where the next row tick reads, as (pattern, row).
struct RowAddress {
    unsigned pattern;
    unsigned row;
    bool operator==(const RowAddress&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RowAddress& address)
{
    return out << "pattern " << address.pattern << " row " << address.row;
}

inline RowAddress nextRow(const Player& player)
{
    const SongHeader& song = player.module.song;
    const std::uint32_t offset = player.replay.position.rowOffset;
    return {patternOfRowOffset(song, offset), rowOfRowOffset(song, offset)};
}

// Plays `count` rows and lists the rows their row ticks read.
inline std::vector<RowAddress> rowsPlayed(Player& player, unsigned count)
{
    std::vector<RowAddress> rows;
    for (unsigned i = 0; i < count; ++i) {
        rows.push_back(nextRow(player));
        runRows(player, 1);
    }
    return rows;
}

} // namespace qelmin::testing
