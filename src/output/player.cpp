#include "output/player.h"

#include "output/render_buffer.h"
#include "replay/replay.h"

namespace qelmin {

ParseReport loadSong(Player& player)
{
    const ParseReport report = parseModule(player.module);
    if (report.playable) {
        resetReplay(player.replay, player.module);
        player.replay.mixScale = mixScaleFor(player.module.song.channelCount);
    }
    return report;
}

} // namespace qelmin
