// The C API's passes of the song and the song parts it holds, and starting one.

#include "qelmin.h"

#include <new>

#include "api/player_block.h"
#include "output/song_parts.h"
#include "output/song_pass.h"

namespace {

// The parts, measured on the first call after a load. That call comes
// before any part is started, so the part's start is still as the load left
// it. A song holds at least one part: none means not measured yet (or an
// empty song, which finds none again at no cost).
const qelmin::SongParts& songParts(qelmin_player& player)
{
    if (player.parts.count == 0) {
        const qelmin::ReplayState playing = player.player.replay;
        player.player.replay = player.transport.partStart.replay;
        // In place, as at load: 6 KB.
        new (&player.parts) qelmin::SongParts(qelmin::findSongParts(player.player, QELMIN_PASS_LIMIT));
        player.player.replay = playing;
    }
    return player.parts;
}

const qelmin::SongPart NoPart{};

// Part `part` (from 1); NoPart outside 1 … count.
const qelmin::SongPart& songPart(qelmin_player* player, uint32_t part)
{
    if (player == nullptr || part == 0 || part > songParts(*player).count) {
        return NoPart;
    }
    return player->parts.parts[part - 1];
}

// The part being played: part 1 from load.
const qelmin::SongPart& playingPart(qelmin_player* player)
{
    return songPart(player, player != nullptr ? player->part + 1 : 0);
}

} // namespace

extern "C" {

// The pass of the song as it plays is that of the part being played, part 1
// from load: the part's pass is the pass rule from the same state.
uint64_t qelmin_pass_frames(qelmin_player* player)
{
    return playingPart(player).pass.frames;
}

uint32_t qelmin_restart_order(qelmin_player* player)
{
    return playingPart(player).pass.restartOrder;
}

uint64_t qelmin_passes_frames(const qelmin_player* player, uint32_t passes)
{
    if (player == nullptr || !player->playable || passes == 0) {
        return 0;
    }
    return qelmin::measurePasses(player->player.module, player->transport.partStart.replay, passes, passes * QELMIN_PASS_LIMIT).frames;
}

uint32_t qelmin_song_part_count(qelmin_player* player)
{
    return player != nullptr ? songParts(*player).count : 0;
}

uint32_t qelmin_song_part_start_order(qelmin_player* player, uint32_t part)
{
    return songPart(player, part).startOrder;
}

uint64_t qelmin_song_part_frames(qelmin_player* player, uint32_t part)
{
    return songPart(player, part).pass.frames;
}

int qelmin_start_song_part(qelmin_player* player, uint32_t part)
{
    const qelmin::SongPart& found = songPart(player, part);
    if (&found == &NoPart) {
        return QELMIN_BAD_ARGUMENT;
    }
    qelmin::startPartAt(player->transport, player->player, found.startOrder, 0);
    player->part = part - 1;
    player->position = 0;
    player->unreadBytes = 0;
    return 0;
}

} // extern "C"
