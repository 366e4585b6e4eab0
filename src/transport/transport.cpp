#include "transport/transport.h"

#include <algorithm>

#include "output/render_buffer.h"
#include "output/seek_ahead.h"
#include "output/song_parts.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

void keep(KeptBuffer& kept, const Player& player, std::uint64_t songFrame)
{
    kept.replay = player.replay;
    kept.render = player.render;
    kept.songFrame = songFrame;
    kept.skipsAfter = 0;
}

KeptBuffer& newest(Transport& transport)
{
    return const_cast<KeptBuffer&>(newestKept(transport));
}

void makeSkips(Player& player, unsigned skips)
{
    for (unsigned i = 0; i < skips; ++i) {
        (void)skipToNextOrder(player.replay, player.module); // reported when first made
    }
}

// Puts `player` `offset` frames on from `from` and starts the stream again
// there as its frame `streamFrame`, keeping the state one frame before
// (with `skipsAfter` counted after it).
void restartAt(Transport& transport, Player& player, const KeptBuffer& from, std::uint64_t offset, unsigned skipsAfter,
               std::uint64_t streamFrame)
{
    const std::uint64_t songFrame = from.songFrame + offset;
    // Taken before the states below are written: `from` may be one of them.
    player.replay = from.replay;
    player.render = from.render;
    transport.written = 0;
    std::uint64_t frames = offset;
    if (frames != 0 && streamFrame != 0) {
        seekAhead(player, frames - 1);
        KeptBuffer& before = transport.buffers[0];
        keep(before, player, songFrame - 1);
        before.skipsAfter = skipsAfter;
        transport.written = 1;
        frames = 1;
    }
    seekAhead(player, frames);
    keep(transport.next, player, songFrame);
    transport.streamLessSong = streamFrame - songFrame;
}

} // namespace

void startTransport(Transport& transport, const Player& player, std::uint64_t streamFrame)
{
    keep(transport.partStart, player, 0);
    transport.skipped = false;
    startHeardReplay(transport.heard, player.replay, 0);
    transport.written = 0;
    keep(transport.next, player, 0);
    transport.streamLessSong = streamFrame;
}

void startPartAt(Transport& transport, Player& player, std::uint32_t startOrder, std::uint64_t streamFrame)
{
    startSongPart(player, startOrder);
    startTransport(transport, player, streamFrame);
}

void startPartWithin(Transport& transport, Player& player, std::uint32_t startOrder, std::uint64_t streamFrame,
                     std::span<std::uint8_t> destination, std::span<std::uint8_t, BufferBytes> scratch)
{
    startPartAt(transport, player, startOrder, streamFrame);
    const KeptBuffer start = transport.next;
    renderBuffer(player, scratch);
    std::copy_n(scratch.begin(), destination.size(), destination.begin());
    const std::uint64_t first = destination.size() / BytesPerFrame;
    restartAt(transport, player, start, first, 0, streamFrame + first);
    // The start before the state a frame before the rest, which restartAt kept.
    transport.buffers[transport.written] = transport.buffers[0];
    transport.buffers[0] = start;
    ++transport.written;
}

void noteRenderedBuffer(Transport& transport, const Player& player)
{
    KeptBuffer& next = transport.next;
    transport.buffers[transport.written++ % Transport::Kept] = next;
    keep(next, player, next.songFrame + FramesPerBuffer);
}

std::uint32_t skipEntry(Transport& transport, Player& player)
{
    const std::uint32_t pattern = skipToNextOrder(player.replay, player.module);
    transport.next.replay = player.replay;
    if (transport.written != 0) {
        ++newest(transport).skipsAfter;
    }
    transport.skipped = true;
    skipAtFrame(transport.heard, player.module, renderedSongEnd(transport));
    return pattern;
}

const KeptBuffer& newestKept(const Transport& transport)
{
    return transport.buffers[(transport.written - 1) % Transport::Kept];
}

std::uint64_t renderedSongEnd(const Transport& transport)
{
    return transport.next.songFrame;
}

std::uint64_t renderedStreamEnd(const Transport& transport)
{
    return transport.next.songFrame + transport.streamLessSong;
}

HeardPoint heardPoint(const Transport& transport, std::uint64_t streamFrame)
{
    const unsigned kept = transport.written < Transport::Kept ? transport.written : Transport::Kept;
    const KeptBuffer* buffer = &transport.next;
    std::uint64_t start = renderedStreamEnd(transport);
    unsigned skips = 0;
    // From the newest back: the stream has taken more than all before it.
    for (unsigned age = 1; age <= kept; ++age) {
        buffer = &transport.buffers[(transport.written - age) % Transport::Kept];
        start = buffer->songFrame + transport.streamLessSong;
        skips += buffer->skipsAfter;
        if (streamFrame > start) {
            break;
        }
    }
    const std::uint64_t offset = streamFrame > start ? streamFrame - start : 0;
    return {buffer, offset, buffer->songFrame + offset, skips};
}

void playFrom(Transport& transport, Player& player, const HeardPoint& point, std::uint64_t streamFrame)
{
    restartAt(transport, player, *point.buffer, point.offset, point.skipsAhead, streamFrame);
    makeSkips(player, point.skipsAhead);
    transport.next.replay = player.replay;
}

void seekTo(Transport& transport, Player& player, std::uint64_t target, std::uint64_t streamFrame)
{
    // After a skip the song frames no longer follow the replay from the part's start.
    const KeptBuffer& rendered = transport.next;
    const bool fromStart = transport.skipped || target < rendered.songFrame;
    if (transport.skipped || target < transport.heard.frames) {
        startHeardReplay(transport.heard, transport.partStart.replay, 0);
    }
    transport.skipped = false;
    const KeptBuffer& from = fromStart ? transport.partStart : rendered;
    restartAt(transport, player, from, target - from.songFrame, 0, streamFrame);
}

void renderNewestAgain(Transport& transport, Player& player, std::span<std::uint8_t, BufferBytes> destination)
{
    // A mask changes no state, so the replay ends where it did (or, from the
    // state kept a frame before play started again, a buffer on from there).
    const KeptBuffer& buffer = newest(transport);
    player.replay = buffer.replay;
    player.render = buffer.render;
    renderBuffer(player, destination);
    makeSkips(player, buffer.skipsAfter);
    keep(transport.next, player, buffer.songFrame + FramesPerBuffer);
}

} // namespace qelmin
