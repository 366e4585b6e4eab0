#pragma once

#include <cstdint>

#include "module/module.h"
#include "module/parse_module.h"
#include "replay/replay_state.h"

namespace qelmin {

// The renderer's memory of the previous frame's raw side sums.
struct RenderMemory {
    std::int16_t prevLeft;
    std::int16_t prevRight;
};

// Everything one playing module needs. Plain and fixed-size: a value-
// initialised Player is the state at program start, zeros throughout.
struct Player {
    Module module;
    ReplayState replay;
    RenderMemory render;
};

// Parses the image already in `player.module.image`, resets the replay and
// sets the mix scale. An empty song (not `playable`) is parsed only: there is
// nothing to play of it.
[[nodiscard]] ParseReport loadSong(Player& player);

} // namespace qelmin
