#pragma once

#include "output/player.h"
#include "output/song_parts.h"
#include "platform/platform.h"
#include "shell/song_order.h"

namespace qelmin::shell {

// The songs the command line names, played in turn.
struct SongList {
    SongOrder order;
    platform::PlayOptions options;
    std::size_t imageBytesWritten; // by the last file read into the player
};

// The list of the platform's song files in the order the options ask.
[[nodiscard]] SongList songListOf(const platform::PlayOptions& options);

// Whether play goes from song to song and ends after the last: it does
// unless one song alone is named with no --loops, which plays for ever.
[[nodiscard]] bool playsInTurn(const SongList& list);

// The passes each song plays, 0 for ever: --loops, or for ever when the
// list does not play in turn.
[[nodiscard]] unsigned passesOfEachSong(const SongList& list);

inline constexpr std::uint64_t EndlessTurn = ~std::uint64_t{0}; // frames of a song played for ever

// The frames the song of `module` plays in its turn from `start`, its
// part's start: its passes (passesOfEachSong), or EndlessTurn.
[[nodiscard]] std::uint64_t framesOfTurn(const SongList& list, const Module& module, const ReplayState& start);

// Loads the song whose turn it is into `player` and its song parts into
// `parts`, and prints what the parse found; each song that
// cannot play (its file unread, plainly no module, or without the song
// asked) is passed over, on (or with `backwards` back) to the next turn,
// and in the first round named on the error stream with the reason. False, the player holding
// no song, when no turn is left that way or no song of the list can play.
bool loadTurn(SongList& list, Player& player, SongParts& parts, bool backwards);

} // namespace qelmin::shell
