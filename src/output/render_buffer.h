#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "output/mix_kernels.h"
#include "output/player.h"

namespace qelmin {

inline constexpr std::size_t FramesPerBuffer = 2048;
inline constexpr std::size_t BytesPerFrame = 4; // left, right: signed 16-bit little-endian
inline constexpr std::size_t BufferBytes = FramesPerBuffer * BytesPerFrame;
inline constexpr unsigned FramesPerSecond = 44100;

// Renders the next 2048 stereo frames, running the replay's ticks as the
// output clock reaches them, through the chosen mixing path.
void renderBuffer(Player& player, std::span<std::uint8_t, BufferBytes> destination);

// The same through a given path, one of availableMixPaths().
void renderBuffer(Player& player, std::span<std::uint8_t, BufferBytes> destination, MixPath path);

// Adds the channel's current sample, scaled by its mix volume, to `sideSum`
// and moves the channel on by one frame.
void mixChannel(ChannelState& channel, const Module& module, std::int32_t& sideSum);

} // namespace qelmin
