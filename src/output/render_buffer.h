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

// Adds the channel's current sample, scaled by its mix volume, to `sideSum`
// and moves the channel on by one frame.
void mixChannel(ChannelState& channel, const Module& module, std::int32_t& sideSum);

} // namespace qelmin
