/*
 * Starts a replay at a chosen order entry, and splits the order list into parts by running one
 * pass from each entry still unreached.
 */
#include "output/song_parts.h"

#include "replay/replay.h"

namespace qelmin {
namespace {

// Row 0 of order entry `order` next, its pattern loop armed there.
void placeAtEntry(ReplayState& replay, const Module& module, std::uint32_t order)
{
    SongPosition& position = replay.position;
    position.orderIndex = order;
    position.rowOffset = module.patternStart(order);
    position.loopStart = position.rowOffset;
    position.loopCounter = 0;
}

} // namespace

void startSongPart(Player& player, std::uint32_t order)
{
    // Must come first: it zeroes the replay, position included.
    restartSong(player);
    placeAtEntry(player.replay, player.module, order);
}

SongParts findSongParts(const Player& loaded, std::uint64_t frameLimit)
{
    const Module& module = loaded.module;
    const std::uint32_t songLength = module.song.songLength;
    SongParts found{};
    OrderSet reached{};
    for (std::uint32_t start = 0; start < songLength; ++start) {
        if (reached[start]) {
            continue;
        }
        // Each pass runs on a copy, so the loaded player stays untouched.
        ReplayState replay = loaded.replay;
        placeAtEntry(replay, module, start);
        // The set is shared by all passes: if the first marks entries 0 to 3, the next part starts
        // at 4.
        found.parts[found.count++] = {start, stepOnePass(replay, module, frameLimit, &reached)};
    }
    return found;
}

} // namespace qelmin
