/*
 * Moves play to the next order entry, either through the pending position while a row is being
 * interpreted or directly for the skip key. Both paths wrap at the song's end and re-arm the
 * pattern loop, but only advanceOrder stops the channels on wrapping.
 */
#include "replay/song_position.h"

#include "replay/replay.h"

namespace qelmin {
namespace {

void armLoopAt(SongPosition& position, const Module& module, std::uint32_t orderIndex)
{
    position.loopStart = module.patternStart(orderIndex);
    position.loopCounter = 0;
}

} // namespace

void advanceOrder(ReplayState& state, const Module& module, PendingPosition& pending)
{
    std::uint32_t next = state.position.orderIndex + 1;
    if (next == module.song.songLength) {
        for (unsigned c = 0; c < module.song.channelCount; ++c) {
            state.channels[c].playState = Stopped;
        }
        next = 0;
    }
    armLoopAt(state.position, module, next);
    pending.nextOrderIndex = next;
    // Relies on armLoopAt having just set loopStart to the new entry's first row.
    pending.nextRowOffset = state.position.loopStart;
}

std::uint32_t skipToNextOrder(ReplayState& state, const Module& module)
{
    std::uint32_t target = state.position.orderIndex + 1;
    if (target == module.song.songLength) {
        target = 0;
    }
    SongPosition& position = state.position;
    armLoopAt(position, module, target);
    position.rowOffset = position.loopStart;
    position.orderIndex = target;
    return module.orderEntry(target); // the pattern actually moved to, read after the wrap
}

} // namespace qelmin
