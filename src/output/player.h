#pragma once

#include <cstddef>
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

// A set of channels, bit c for channel c (0 … MaxChannelCount − 1).
using ChannelMask = std::uint16_t;
static_assert(MaxChannelCount <= 16, "every channel has a bit");

[[nodiscard]] constexpr bool inMask(ChannelMask mask, unsigned channel)
{
    return ((mask >> channel) & 1u) != 0;
}

// Everything one playing module needs. Plain and fixed-size: a value-
// initialised Player is the state at program start, zeros throughout.
struct Player {
    Module module;
    ReplayState replay;
    RenderMemory render;
    // Channels left out of the mix. A muted channel's replay and mixing state
    // move on exactly as if it sounded (its position, its ramps, a sample's
    // end); only its products stay out of the side sums, so unmuting in the
    // middle of a note resumes it where it now is.
    ChannelMask muted;
};

// Makes `player` what a value-initialised Player is, where no byte of its
// image past the first `imageBytesWritten` can be other than zero (loads
// alone write the image): a player used for module after module is then not
// cleared through all its 1.7 MB each time, which costs more than loading a
// module and measuring its song.
void clearPlayer(Player& player, std::size_t imageBytesWritten);

// Parses the image already in `player.module.image`, resets the replay and
// sets the mix scale. An empty song (not `playable`) is parsed only: there is
// nothing to play of it.
[[nodiscard]] ParseReport loadSong(Player& player);

// Puts the replay and render memory of a loaded, playable player where
// loadSong leaves a fresh one; the mute mask stays.
void restartSong(Player& player);

} // namespace qelmin
