#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console_text/console_text.h"
#include "output/player.h"
#include "replay/replay.h"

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
// replay reset and the mix scale set. The diagnostics, when asked for, go to
// `diagnostics`.
inline std::unique_ptr<Player> loadedPlayer(const std::vector<std::uint8_t>& file,
                                            std::string* diagnostics = nullptr)
{
    auto player = playerWithImage(file);
    const ParseReport report = loadSong(*player);
    if (diagnostics != nullptr) {
        *diagnostics = diagnosticsText(report).view();
    }
    return player;
}

// Presses the skip key: moves play on and returns the line the player prints.
inline std::string skipLine(Player& player)
{
    return std::string{skipText(skipToNextOrder(player.replay, player.module)).view()};
}

} // namespace qelmin::testing
