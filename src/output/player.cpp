#include "output/player.h"

#include "module/parse_module.h"
#include "replay/replay.h"

namespace qelmin {

bool loadSong(Player& player, Console& console)
{
    if (!parseModule(player.module, console)) {
        return false;
    }
    resetReplay(player.replay, player.module);
    player.replay.mixScale = mixScaleFor(player.module.song.channelCount);
    return true;
}

} // namespace qelmin
