/*
 * Maps a frame taken by the device back to a player state from which it can be rendered again.
 * Each rendered buffer files the state it began from in a ring and moves the next state on; a
 * lookup walks that ring from the newest entry, and a restart copies the state found into the
 * player and seeks on from it. A buffer must be noted after it is rendered and before the next one
 * is, or the states and frame counts drift apart.
 */
#include "shell/queued_stream.h"

#include "output/seek_ahead.h"
#include "replay/replay.h"

namespace qelmin::shell {
namespace {

QueuedBuffer stateOf(const Player& player, std::uint64_t songFrame, std::uint64_t streamFrame)
{
    return {player.replay, player.render, songFrame, streamFrame, 0};
}

} // namespace

void noteRenderedBuffer(QueuedStream& stream, const Player& player)
{
    // The slot gets the state from before this buffer, overwriting the oldest once Kept are held.
    // The reference is to the slot, so replacing next below leaves it intact.
    const QueuedBuffer& rendered = stream.buffers[stream.written++ % QueuedStream::Kept] = stream.next;
    stream.next = stateOf(player, rendered.songFrame + FramesPerBuffer, rendered.streamFrame + FramesPerBuffer);
}

void noteSkippedEntry(QueuedStream& stream, const Player& player)
{
    // A skip renders nothing, so the frame counts and render memory stay as they were.
    stream.next.replay = player.replay;
    if (stream.written != 0) {
        ++stream.buffers[(stream.written - 1) % QueuedStream::Kept].skipsAfter;
    }
}

std::uint64_t renderedSongEnd(const QueuedStream& stream)
{
    return stream.next.songFrame;
}

HeardPoint heardPoint(const QueuedStream& stream, std::uint64_t streamFrame)
{
    const unsigned kept = stream.written < QueuedStream::Kept ? stream.written : QueuedStream::Kept;
    unsigned skips = 0;
    // From the newest back: the device has taken more than all before it.
    for (unsigned age = 1; age <= kept; ++age) {
        const QueuedBuffer& buffer = stream.buffers[(stream.written - age) % QueuedStream::Kept];
        // Added before the test: a skip noted on this buffer came after its last frame, so it is
        // still ahead of a frame inside it.
        skips += buffer.skipsAfter;
        if (streamFrame > buffer.streamFrame || age == kept) {
            const std::uint64_t offset = streamFrame > buffer.streamFrame ? streamFrame - buffer.streamFrame : 0;
            return {&buffer, offset, buffer.songFrame + offset, skips};
        }
    }
    // Reached only when nothing has been written, since the oldest kept buffer always returns
    // above.
    return {&stream.next, 0, stream.next.songFrame, 0};
}

void restartStream(QueuedStream& stream, Player& player, const HeardPoint& point, std::uint64_t streamFrame)
{
    const QueuedBuffer from = *point.buffer; // it may be the stream's own, written below
    player.replay = from.replay;
    player.render = from.render;
    stream.written = 0;
    // For offset 500 this seeks 499 frames, files that state, then seeks the last one. At stream
    // frame 0 the subtraction would wrap, so no earlier frame is filed.
    if (point.offset != 0 && streamFrame != 0) {
        seekAhead(player, point.offset - 1);
        stream.buffers[stream.written++] = stateOf(player, point.songFrame - 1, streamFrame - 1);
        // Filed with the earlier frame, so that another restart from it makes the same skips
        // again.
        stream.buffers[0].skipsAfter = point.skipsAhead;
        seekAhead(player, 1);
    } else {
        seekAhead(player, point.offset);
    }
    for (unsigned i = 0; i < point.skipsAhead; ++i) {
        (void)skipToNextOrder(player.replay, player.module);
    }
    // Taken after the skips, so its replay already includes them and its own count is 0.
    stream.next = stateOf(player, point.songFrame, streamFrame);
}

} // namespace qelmin::shell
