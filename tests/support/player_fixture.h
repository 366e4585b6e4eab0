#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "output/player.h"
#include "support/recording_console.h"

namespace qelmin::testing {

// A fresh player (zeros throughout, as at program start) holding `file` in
// its image, cut at the image's capacity, not yet parsed.
inline std::unique_ptr<Player> playerWithImage(const std::vector<std::uint8_t>& file)
{
    auto player = std::make_unique<Player>();
    std::copy_n(file.begin(), std::min(file.size(), player->module.image.bytes.size()),
                player->module.image.bytes.begin());
    return player;
}

// A fresh player with `file` loaded as the program loads it: parsed, the
// replay reset and the mix scale set. The diagnostics go to `console`.
inline std::unique_ptr<Player> loadedPlayer(const std::vector<std::uint8_t>& file, RecordingConsole& console)
{
    auto player = playerWithImage(file);
    (void)loadSong(*player, console);
    return player;
}

inline std::unique_ptr<Player> loadedPlayer(const std::vector<std::uint8_t>& file)
{
    RecordingConsole console;
    return loadedPlayer(file, console);
}

} // namespace qelmin::testing
