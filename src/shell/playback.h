#pragma once

#include "output/output_ring.h"
#include "output/player.h"
#include "output/song_parts.h"
#include "platform/key_actions.h"
#include "shell/song_list.h"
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
    bool quiet;          // no title, no status line
    const char* fileName;
    // A list's songs in turn; null where one song plays for ever.
    SongList* list;
    std::uint64_t turnEnd; // the song frame where the next song's turn starts; EndlessTurn: never
    bool loopingSong;      // the l key holds the song
    // The device's frame where the song rendered last starts, while the one
    // before is still heard (0: none waits): the keys but pause and n wait
    // for it, as what they would play again is of a module no longer loaded.
    std::uint64_t songWaits;
    std::array<Action, 16> waitingKeys;
    unsigned waitingKeyCount;
    unsigned waitingSkips;
    bool listEnded;        // the last song's last frame is rendered
    std::uint64_t listEnd; // the device's frame after it
};

// After a load that found a song, its parts in `playback.parts`: the status
// line, and the first buffers of part `part` (an index into them) from the
// options' start, with their settings; the songs of `list` after it in
// turn, where it is given.
void startPlayback(Playback& playback, const char* fileName, unsigned part, const platform::PlayOptions& options,
                   SongList* list);

// The refill message: the device's finished buffers rendered again.
void refillPlayback(Playback& playback);

// The skip key: the next order entry, its pattern printed.
void skipEntry(Playback& playback);

// Any other key's action; one that does nothing in this state does nothing.
void act(Playback& playback, Action action);

} // namespace qelmin::shell
