#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "api/text_console.h"
#include "output/heard_replay.h"
#include "output/player.h"
#include "output/render_buffer.h"

// The caller's block: a Player, the console text, the block of frames being
// handed out, and the replay as those frames are heard.
struct qelmin_player {
    qelmin::Player player;
    qelmin::api::TextConsole console;
    // renderBuffer makes 2048 frames at a time; callers ask for any count, so
    // the rest of the last block waits here for the next call.
    std::array<std::uint8_t, qelmin::BufferBytes> block;
    std::size_t unreadBytes; // at the end of `block`
    std::uint64_t framesHandedOut;
    qelmin::HeardReplay heard;
    bool playable;
};
