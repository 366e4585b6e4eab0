#pragma once

#include <cstdint>
#include <span>

#include "output/mix_kernels.h"
#include "output/player.h"
#include "replay/audio_format.h"

namespace qelmin {

// The factor that turns a channel volume (0 … 64) into a mix volume, small
// enough that the channels of one stereo side never overflow 16 bits.
[[nodiscard]] constexpr std::uint8_t mixScaleFor(unsigned channelCount)
{
    return static_cast<std::uint8_t>(512 / (channelCount < 8 ? 8 : channelCount));
}

// Renders the next FramesPerBuffer stereo frames, running the replay's ticks as
// the output clock reaches them, through the chosen mixing path.
void renderBuffer(Player& player, std::span<std::uint8_t, BufferBytes> destination);

// The same through a given path, one of availableMixPaths().
void renderBuffer(Player& player, std::span<std::uint8_t, BufferBytes> destination, MixPath path);

// Channels 0, 3, 4, 7, 8, 11 play on the left, 1, 2, 5, 6, 9, 10 on the right.
[[nodiscard]] constexpr bool playsOnLeft(unsigned channel)
{
    return channel % 4 == 0 || channel % 4 == 3;
}

// Adds the channel's current sample, scaled by its mix volume, to `sideSum`
// and moves the channel on by one frame.
void mixChannel(ChannelState& channel, const Module& module, std::int32_t& sideSum);

// Moves the channel on by one frame's step, wrapping at its loop. Returns
// false when a sample without a loop ends there: the channel then falls
// silent at once, its position standing where it was.
bool stepChannel(ChannelState& channel, const Module& module);

} // namespace qelmin
