#pragma once

#include <array>
#include <cstdint>

#include "output/player.h"
#include "output/song_pass.h"

namespace qelmin {

// A module can hold several songs in one order list, each reached from an
// entry that the songs before it never reach. Part 1 starts at entry 0; the
// part that starts at entry s plays as a fresh load would, but from row 0
// of entry s. Its pass is the pass rule (song_pass.h) from there, and the
// entries it reaches are those whose rows its pass plays. Part k + 1 starts
// at the lowest entry below the song length that no earlier part reached,
// until every entry is reached.
struct SongPart {
    std::uint32_t startOrder;
    SongPasses pass; // one pass from its start, at most the limit
};

struct SongParts {
    unsigned count;
    std::array<SongPart, MaxOrderEntries> parts; // the first `count`, by start entry
};

// Puts the replay of a loaded, playable player where a part starting at
// order entry `order` (below the song length) begins: as the load left it,
// but at row 0 of that entry, its pattern loop armed there.
void startSongPart(Player& player, std::uint32_t order);

// The parts of the song loaded into `loaded` (as loadSong left it), each
// pass measured to at most `frameLimit` frames.
[[nodiscard]] SongParts findSongParts(const Player& loaded, std::uint64_t frameLimit);

} // namespace qelmin
