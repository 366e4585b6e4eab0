#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "output/heard_replay.h"
#include "output/player.h"
#include "replay/audio_format.h"

namespace qelmin {

// The player's state before one buffer handed on, so that play can start
// again from any frame in it.
struct KeptBuffer {
    ReplayState replay;
    RenderMemory render;
    std::uint64_t songFrame; // of its first frame, from the song part's start
    unsigned skipsAfter;     // skips made after it was rendered, before the next
};

// The rules for moving play, for every front end: the state kept before
// each buffer handed on (the song frame, the stream frame and the skips not
// yet heard counted in one place), the seek, a new mute mask from a given
// frame, the skip, the part started, and the replay as it is heard. Song
// frames count the song part's frames as the replay has played them; stream
// frames count what the front end has handed on (a device's frames taken).
// It keeps the states before as many buffers as a device's ring holds,
// and the one before them; a caller that hands on frames from one block of
// its own starts again only in the newest.
struct Transport {
    static constexpr unsigned Kept = RingBufferCount + 1;

    std::array<KeptBuffer, Kept> buffers; // by write count, modulo Kept
    unsigned written; // buffers noted since play last started again
    KeptBuffer next;  // the state the next buffer is rendered from
    // A kept buffer's first stream frame less its song frame, modulo 2^64:
    // the same for all since play last started again.
    std::uint64_t streamLessSong;
    // The replay at the song part's start (as the load or startSongPart left
    // it): seeks back, and every seek after a skip, start here.
    KeptBuffer partStart;
    bool skipped; // since play last started from partStart: the song frames no longer follow it
    // Followed by the front end (followToFrame) to the frames it has handed on.
    HeardReplay heard;
};

// Where frame `streamFrame` of the stream is: within a kept buffer (or
// `next`, before any is kept). A frame that starts a buffer is told as the
// end of the one before where that is kept: the frame before it is mixed
// again from there, for the two-point average of the frame itself with a
// new mute mask.
struct HeardPoint {
    const KeptBuffer* buffer; // its state
    std::uint64_t offset;     // frames into it, at most a buffer
    std::uint64_t songFrame;
    unsigned skipsAhead; // skips made to the rendering replay after it, not yet heard
};

// Play starts at the song part's start where the player's replay stands (as
// loadSong or startSongPart left it), the stream's frame `streamFrame` being
// its first.
void startTransport(Transport& transport, const Player& player, std::uint64_t streamFrame);

// Song part at order entry `startOrder` of the module loaded in `player`
// plays from its first frame as the stream's frame `streamFrame`: after
// what is handed on (renderedStreamEnd) for play without a gap, or at the
// frame being heard in place of what waits. The states kept before it are
// dropped, so frames before it are told as its first.
void startPartAt(Transport& transport, Player& player, std::uint32_t startOrder, std::uint64_t streamFrame);

// Song part at `startOrder` of the module now loaded in `player` starts
// within the buffer being handed on, as the stream's frame `streamFrame`:
// `destination` (the rest of that buffer, through `scratch`) gets its first
// frames, and rendering goes on from the frame after them, so that the
// stream holds the part's frames with no gap. Its start is kept: the
// frames from `streamFrame` on are told as its own, and those before as
// its first.
void startPartWithin(Transport& transport, Player& player, std::uint32_t startOrder, std::uint64_t streamFrame,
                     std::span<std::uint8_t> destination, std::span<std::uint8_t, BufferBytes> scratch);

// A buffer has just been rendered from `next`; the player stands after it.
void noteRenderedBuffer(Transport& transport, const Player& player);

// The skip: the rendering replay moves to the next order entry, heard once
// play reaches the frame it stands at. Returns the entry's pattern.
[[nodiscard]] std::uint32_t skipEntry(Transport& transport, Player& player);

// The song and stream frames after the last one rendered.
[[nodiscard]] std::uint64_t renderedSongEnd(const Transport& transport);
[[nodiscard]] std::uint64_t renderedStreamEnd(const Transport& transport);

[[nodiscard]] HeardPoint heardPoint(const Transport& transport, std::uint64_t streamFrame);

// The state before the newest buffer rendered (written is not 0).
[[nodiscard]] const KeptBuffer& newestKept(const Transport& transport);

// Puts `player` at `point` (its buffer's state moved on by its offset, and
// the skips ahead made there at once) and starts the stream again there as
// its frame `streamFrame`. The state one frame before is kept as the first,
// so that a new mute mask there mixes the frame before again too.
void playFrom(Transport& transport, Player& player, const HeardPoint& point, std::uint64_t streamFrame);

// A seek to song frame `target`, the stream starting again there as its
// frame `streamFrame`: forward from where rendering stands, back (behind
// it, or after a skip) from the part's start. The heard replay starts again
// from there where it has passed the target or play has left the song's
// course; the front end follows it on.
void seekTo(Transport& transport, Player& player, std::uint64_t target, std::uint64_t streamFrame);

// The buffer from the newest state kept rendered again into `destination`
// (with a new mute mask), and the skips made after it made again after it:
// for a front end that still hands on frames of it. (Where that state is
// the one kept a frame before play started again, a buffer from there.)
void renderNewestAgain(Transport& transport, Player& player, std::span<std::uint8_t, BufferBytes> destination);

} // namespace qelmin
