#pragma once

#include <array>
#include <cstdint>

#include "output/player.h"
#include "replay/audio_format.h"

namespace qelmin::shell {

// The player's state before one buffer on the device, so that play can
// start again from any frame in it: the heard one, for a seek or a new
// setting, without waiting for what was rendered ahead.
struct QueuedBuffer {
    ReplayState replay;
    RenderMemory render;
    std::uint64_t songFrame;   // of its first frame, as the status line counts
    std::uint64_t streamFrame; // where the device takes its first frame (framesTaken)
    unsigned skipsAfter;       // skip keys taken after it was rendered, before the next
};

// The buffers written to the device since play last started again: the
// ring's (it never holds more than RingBufferCount), and the one before them
// (at a restart, the one frame before it).
struct QueuedStream {
    static constexpr unsigned Kept = RingBufferCount + 1;

    std::array<QueuedBuffer, Kept> buffers; // by write count, modulo Kept
    unsigned written;
    QueuedBuffer next; // the state the next buffer is rendered from
};

// A buffer has just been rendered from `next`; the player stands after it.
void noteRenderedBuffer(QueuedStream& stream, const Player& player);

// The rendering replay has skipped to the next order entry.
void noteSkippedEntry(QueuedStream& stream, const Player& player);

// The song frame after the last one rendered.
[[nodiscard]] std::uint64_t renderedSongEnd(const QueuedStream& stream);

// What the device's frame `streamFrame` is: within a written buffer (or
// `next`, before any is written). A frame that
// starts a buffer is told as the end of the one before where that is kept:
// the frame before it is mixed again from there, for the two-point average
// of the frame itself with a new mute mask.
struct HeardPoint {
    const QueuedBuffer* buffer; // its state
    std::uint64_t offset;       // frames into it, at most a buffer
    std::uint64_t songFrame;
    unsigned skipsAhead; // skips made to the rendering replay after it, not yet heard
};
[[nodiscard]] HeardPoint heardPoint(const QueuedStream& stream, std::uint64_t streamFrame);

// Puts `player` at `point` (its buffer's state moved on by its offset, and
// the skips ahead made there at once) and starts the stream again there,
// the device taking that frame as its frame `streamFrame`. The state one
// frame before is kept as the stream's first, so that a new mute mask
// there mixes the frame before again too.
void restartStream(QueuedStream& stream, Player& player, const HeardPoint& point, std::uint64_t streamFrame);

} // namespace qelmin::shell
