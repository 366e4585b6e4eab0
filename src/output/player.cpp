/*
 * Readies a player for rendering and rewinds it: an image is loaded between clearPlayer and
 * loadSong, and restartSong starts over without parsing again.
 */
#include "output/player.h"

#include <algorithm>

#include "output/render_buffer.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

void startReplay(Player& player)
{
    resetReplay(player.replay, player.module);
    // Set on every start, because restartSong has just zeroed the whole replay: 512 / 8 = 64 for
    // up to 8 channels, 42 for 12.
    player.replay.mixScale = mixScaleFor(player.module.song.channelCount);
}

} // namespace

void clearPlayer(Player& player, std::size_t imageBytesWritten)
{
    std::fill_n(player.module.image.bytes.begin(), std::min(imageBytesWritten, ModuleImageSize), 0);
    player.module.song = {};
    player.module.samples = {};
    player.replay = {};
    player.render = {};
    player.muted = 0;
}

ParseReport loadSong(Player& player)
{
    const ParseReport report = parseModule(player.module);
    if (report.playable) {
        startReplay(player);
    }
    return report;
}

void restartSong(Player& player)
{
    player.replay = {};
    player.render = {};
    startReplay(player);
}

} // namespace qelmin
