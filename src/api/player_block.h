#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console_text/console_text.h"
#include "module/song_info.h"
#include "output/heard_replay.h"
#include "output/player.h"
#include "output/render_buffer.h"
#include "output/song_parts.h"

// The caller's block: a Player, the console text, the block of frames being
// handed out, the song information, and the replay as those frames are heard.
struct qelmin_player {
    qelmin::Player player;
    qelmin::ConsoleText text; // of the last load or skip
    // renderBuffer makes 2048 frames at a time; callers ask for any count, so
    // the rest of the last block waits here for the next call.
    std::array<std::uint8_t, qelmin::BufferBytes> block;
    std::size_t unreadBytes; // at the end of `block`
    // The replay and the renderer's memory before the last block was rendered
    // (when there is one), and the skips made since: a new mute mask renders
    // the block again, so it takes effect at the next frame handed out with
    // that frame's two-point average as a render muted from load gives it.
    bool hasBlock;
    qelmin::ReplayState beforeBlock;
    qelmin::RenderMemory renderBeforeBlock;
    unsigned skipsAfterBlock;
    bool playable;
    // As the load left it, or at the start of the song part started since:
    // seeks back start here.
    qelmin::ReplayState loadedReplay;
    bool skipped; // since the load, seek or part started: play has left the song's own course
    std::uint64_t position;           // of the next frame handed out
    unsigned separation;
    unsigned volume;
    qelmin::SongInfo info;
    // The song's parts with their passes, measured from the load's replay,
    // so before any part is started; and the part being played (an index).
    qelmin::SongParts parts;
    unsigned part;
    qelmin::HeardReplay heard;
};
