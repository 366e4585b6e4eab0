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

// The buffers written to the device since play last started again, the
// newest RingBufferCount of them kept: the ring never holds more.
struct QueuedStream {
    std::array<QueuedBuffer, RingBufferCount> buffers; // by write count, modulo the size
    unsigned written;
    QueuedBuffer next; // the state the next buffer is rendered from
};

// Play starts again with the player as it stands, its next frame song frame
// `songFrame`, taken by the device as its frame `streamFrame`.
void restartStream(QueuedStream& stream, const Player& player, std::uint64_t streamFrame, std::uint64_t songFrame);

// A buffer has just been rendered from `next`; the player stands after it.
void noteRenderedBuffer(QueuedStream& stream, const Player& player);

// The rendering replay has skipped to the next order entry.
void noteSkippedEntry(QueuedStream& stream, const Player& player);

// The song frame after the last one rendered.
[[nodiscard]] std::uint64_t renderedSongEnd(const QueuedStream& stream);

// What the device's frame `streamFrame` is: within a written buffer, or the
// first one not yet rendered when the device has taken all.
struct HeardPoint {
    const QueuedBuffer* buffer; // its state; `next` when everything written is taken
    std::uint64_t offset;       // frames into it
    std::uint64_t songFrame;
    unsigned skipsAhead; // skips made to the rendering replay after it, not yet heard
};
[[nodiscard]] HeardPoint heardPoint(const QueuedStream& stream, std::uint64_t streamFrame);

// Puts `player` where it stood at the heard point, with the skips not yet
// heard made there at once.
void returnTo(Player& player, const HeardPoint& point);

} // namespace qelmin::shell
