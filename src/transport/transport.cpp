#include "transport/transport.h"

#include "output/render_buffer.h"
#include "output/seek_ahead.h"
#include "output/song_parts.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

KeptBuffer stateOf(const Player& player, std::uint64_t songFrame, std::uint64_t streamFrame)
{
    return {player.replay, player.render, songFrame, streamFrame, 0};
}

KeptBuffer& newest(Transport& transport)
{
    return transport.buffers[(transport.written - 1) % transport.keptCount];
}

void makeSkips(Player& player, unsigned skips)
{
    for (unsigned i = 0; i < skips; ++i) {
        (void)skipToNextOrder(player.replay, player.module); // reported when first made
    }
}

} // namespace

void startTransport(Transport& transport, const Player& player, unsigned keptCount, std::uint64_t streamFrame)
{
    transport.keptCount = keptCount;
    transport.partStart = stateOf(player, 0, 0);
    transport.skipped = false;
    startHeardReplay(transport.heard, player.replay, 0);
    transport.written = 0;
    transport.next = stateOf(player, 0, streamFrame);
}

void startPartAt(Transport& transport, Player& player, std::uint32_t startOrder, std::uint64_t streamFrame)
{
    startSongPart(player, startOrder);
    startTransport(transport, player, transport.keptCount, streamFrame);
}

void noteRenderedBuffer(Transport& transport, const Player& player)
{
    const KeptBuffer& rendered = transport.buffers[transport.written++ % transport.keptCount] = transport.next;
    transport.next = stateOf(player, rendered.songFrame + FramesPerBuffer, rendered.streamFrame + FramesPerBuffer);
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

std::uint64_t renderedSongEnd(const Transport& transport)
{
    return transport.next.songFrame;
}

std::uint64_t renderedStreamEnd(const Transport& transport)
{
    return transport.next.streamFrame;
}

HeardPoint heardPoint(const Transport& transport, std::uint64_t streamFrame)
{
    const unsigned kept = transport.written < transport.keptCount ? transport.written : transport.keptCount;
    unsigned skips = 0;
    // From the newest back: the stream has taken more than all before it.
    for (unsigned age = 1; age <= kept; ++age) {
        const KeptBuffer& buffer = transport.buffers[(transport.written - age) % transport.keptCount];
        skips += buffer.skipsAfter;
        if (streamFrame > buffer.streamFrame || age == kept) {
            const std::uint64_t offset = streamFrame > buffer.streamFrame ? streamFrame - buffer.streamFrame : 0;
            return {&buffer, offset, buffer.songFrame + offset, skips};
        }
    }
    return {&transport.next, 0, transport.next.songFrame, 0};
}

void playFrom(Transport& transport, Player& player, const HeardPoint& point, std::uint64_t streamFrame)
{
    const KeptBuffer from = *point.buffer; // it may be one of the transport's own, written below
    player.replay = from.replay;
    player.render = from.render;
    transport.written = 0;
    if (point.offset != 0 && streamFrame != 0) {
        seekAhead(player, point.offset - 1);
        KeptBuffer& before = transport.buffers[transport.written++] = stateOf(player, point.songFrame - 1, streamFrame - 1);
        before.skipsAfter = point.skipsAhead;
        seekAhead(player, 1);
    } else {
        seekAhead(player, point.offset);
    }
    makeSkips(player, point.skipsAhead);
    transport.next = stateOf(player, point.songFrame, streamFrame);
}

void seekFrom(Transport& transport, Player& player, const HeardPoint& heard, std::uint64_t target,
              std::uint64_t streamFrame)
{
    // After a skip the song frames no longer follow the replay from the part's start.
    const bool fromStart = transport.skipped || target < heard.songFrame;
    if (transport.skipped || target < transport.heard.frames) {
        startHeardReplay(transport.heard, transport.partStart.replay, 0);
    }
    const HeardPoint point = fromStart ? HeardPoint{&transport.partStart, target, target, 0}
                                       : HeardPoint{heard.buffer, heard.offset + target - heard.songFrame, target, 0};
    transport.skipped = false;
    playFrom(transport, player, point, streamFrame);
}

void renderNewestAgain(Transport& transport, Player& player, std::span<std::uint8_t, BufferBytes> destination)
{
    // A mask changes no state, so the replay ends where it did.
    const KeptBuffer& buffer = newest(transport);
    player.replay = buffer.replay;
    player.render = buffer.render;
    renderBuffer(player, destination);
    makeSkips(player, buffer.skipsAfter);
    transport.next.replay = player.replay;
    transport.next.render = player.render;
}

} // namespace qelmin
