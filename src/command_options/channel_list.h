#pragma once

#include <string>

#include "output/player.h"

namespace qelmin {

// Reads a list of channels as the command line gives them, numbered from 1:
// numbers and ranges separated by commas ("1-3,5"). Returns the reason it
// is no such list, or empty when `channels` holds it.
[[nodiscard]] std::string parseChannelList(const std::string& text, ChannelMask& channels);

// The highest channel, numbered from 1, that `channels` holds; 0 for none.
[[nodiscard]] unsigned highestChannel(ChannelMask channels);

// The channels to leave out of the mix for --mute and --solo (either may be
// absent: `solo` 0 means no --solo).
[[nodiscard]] constexpr ChannelMask mutedFor(ChannelMask mute, ChannelMask solo)
{
    return static_cast<ChannelMask>(mute | (solo != 0 ? ~solo : 0));
}

} // namespace qelmin
