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

void restartStream(QueuedStream& stream, const Player& player, std::uint64_t streamFrame, std::uint64_t songFrame)
{
    stream.written = 0;
    stream.next = stateOf(player, songFrame, streamFrame);
}

void noteRenderedBuffer(QueuedStream& stream, const Player& player)
{
    const QueuedBuffer& rendered = stream.buffers[stream.written++ % RingBufferCount] = stream.next;
    stream.next = stateOf(player, rendered.songFrame + FramesPerBuffer, rendered.streamFrame + FramesPerBuffer);
}

void noteSkippedEntry(QueuedStream& stream, const Player& player)
{
    stream.next.replay = player.replay;
    if (stream.written != 0) {
        ++stream.buffers[(stream.written - 1) % RingBufferCount].skipsAfter;
    }
}

std::uint64_t renderedSongEnd(const QueuedStream& stream)
{
    return stream.next.songFrame;
}

HeardPoint heardPoint(const QueuedStream& stream, std::uint64_t streamFrame)
{
    HeardPoint point{&stream.next, 0, stream.next.songFrame, 0};
    const unsigned kept = stream.written < RingBufferCount ? stream.written : RingBufferCount;
    // From the newest back: the device is within the oldest ones.
    for (unsigned age = 1; age <= kept; ++age) {
        const QueuedBuffer& buffer = stream.buffers[(stream.written - age) % RingBufferCount];
        if (streamFrame >= buffer.streamFrame + FramesPerBuffer) {
            break;
        }
        point.skipsAhead += buffer.skipsAfter;
        const std::uint64_t offset = streamFrame > buffer.streamFrame ? streamFrame - buffer.streamFrame : 0;
        point = {&buffer, offset, buffer.songFrame + offset, point.skipsAhead};
    }
    return point;
}

void returnTo(Player& player, const HeardPoint& point)
{
    player.replay = point.buffer->replay;
    player.render = point.buffer->render;
    seekAhead(player, point.offset);
    for (unsigned i = 0; i < point.skipsAhead; ++i) {
        (void)skipToNextOrder(player.replay, player.module);
    }
}

} // namespace qelmin::shell
