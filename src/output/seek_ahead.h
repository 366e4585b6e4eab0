#pragma once

#include <cstdint>

#include "output/channel_frames.h"
#include "output/player.h"

namespace qelmin {

// Moves the player on by `frames` frames without making them: afterwards it
// stands exactly where rendering them with renderBuffer would have left it,
// so the frames rendered next are the very ones that would have followed.
// The replay runs every tick; between ticks each channel's position jumps
// across the whole span at once, and only the last frame is mixed, for
// the two-point average of the frame after it; `channelLast`, unless null,
// gets each channel's own sum of that frame, for rendering them apart.
void seekAhead(Player& player, std::uint64_t frames, ChannelRenderMemory* channelLast = nullptr);

} // namespace qelmin
