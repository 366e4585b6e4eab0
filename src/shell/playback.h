#pragma once

#include "output/output_ring.h"
#include "output/player.h"
#include "output/song_parts.h"
#include "platform/key_actions.h"
#include "shell/status_line.h"
#include "transport/transport.h"

namespace qelmin::shell {

// One module playing on the device, and what the listener has set.
struct Playback {
    Player player; // 1.5 MB of module image: keep the whole in static storage
    OutputRing ring;
    Transport transport; // its stream frames are the device's frames taken
    StatusLine status;
    SongParts parts;     // of the module loaded
    unsigned part;       // the one playing, an index into parts
    bool paused;
    unsigned volume;     // percent
    unsigned separation; // percent
    const char* fileName;
};

// After a load that found a song, its parts in `playback.parts`: the status
// line, and the first buffers of part `part` (an index into them).
void startPlayback(Playback& playback, const char* fileName, unsigned part);

// The refill message: the device's finished buffers rendered again.
void refillPlayback(Playback& playback);

// The skip key: the next order entry, its pattern printed.
void skipEntry(Playback& playback);

// Any other key's action; one that does nothing in this state does nothing.
void act(Playback& playback, Action action);

} // namespace qelmin::shell
