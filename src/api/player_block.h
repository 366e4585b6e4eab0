#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console_text/console_text.h"
#include "module/song_info.h"
#include "output/player.h"
#include "output/render_buffer.h"
#include "output/song_parts.h"
#include "transport/transport.h"

// The caller's block: a Player, the console text, the block of frames being
// handed out, how play moves (with the replay as those frames are heard),
// and the song information.
//
// The Player, 1.7 MB, comes last: the fields before it are then reached
// at small offsets, which take fewer bytes of code in the browser's build.
struct qelmin_player {
    std::size_t unreadBytes; // at the end of `block`
    bool playable;
    std::uint64_t position; // of the next frame handed out
    unsigned separation;
    unsigned volume;
    unsigned part; // the song part being played (an index into `parts`)
    // The rules for moving play, keeping the state before the last block;
    // its stream frames are the song frames handed out (`position`).
    qelmin::Transport transport;
    qelmin::ConsoleText text; // of the last load or skip
    qelmin::SongInfo info;
    // The song's parts with their passes, measured from the load's replay,
    // so before any part is started.
    qelmin::SongParts parts;
    // renderBuffer makes FramesPerBuffer frames at a time; callers ask for any count, so
    // the rest of the last block waits here for the next call.
    std::array<std::uint8_t, qelmin::BufferBytes> block;
    qelmin::Player player;
};
