#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "output/mix_kernels.h"
#include "output/player.h"

namespace qelmin {

// The renderer's memory of each channel's own raw sum of the previous frame,
// on its side: what RenderMemory is to the mix, for each channel rendered
// apart. Zeros at the song's start.
using ChannelRenderMemory = std::array<SideSum, MaxChannelCount>;

// Renders the next `frames` frames (1 … FramesPerBuffer) in one walk of the
// replay: into channels[c], for every channel c, that channel alone (the
// frames a render with every other channel muted gives: its side's sums
// smoothed as renderBuffer smooths them, the other side silent), and into
// `mix`, unless it is null, the frames renderBuffer gives with the player's
// mute mask. Each channel is mixed once, whether muted or not; the mix adds
// up the sums of those heard, since a side's sums add modulo 2^16 in either
// form. Buffers take 16-bit little-endian stereo frames, as renderBuffer's.
// The player's render memory follows the mix, and is left alone without one.
void renderChannelFrames(Player& player, ChannelRenderMemory& memory, std::uint8_t* const* channels,
                         std::uint8_t* mix, std::size_t frames, MixPath path);

// The same through the chosen mixing path.
void renderChannelFrames(Player& player, ChannelRenderMemory& memory, std::uint8_t* const* channels,
                         std::uint8_t* mix, std::size_t frames);

} // namespace qelmin
