#include "output/song_pass.h"

#include <algorithm>

#include "replay/replay.h"

namespace qelmin {
namespace {

// Whether the row the next row tick reads can move play to an order entry:
// the last row of a pattern, or a row holding a position jump or pattern
// break. Only such a row can move play back to the entry being played, which
// a pattern loop (rows again, same entry) must not be mistaken for.
bool rowCanMoveOrder(const Module& module, const SongPosition& position)
{
    const SongHeader& song = module.song;
    if ((position.rowOffset + song.channelCount * CellSize) % song.patternSize == 0) {
        return true;
    }
    const std::uint64_t row = std::uint64_t{song.patternBase} + position.rowOffset;
    for (unsigned c = 0; c < song.channelCount; ++c) {
        const unsigned effect = module.image.byteAt(row + CellSize * c + 2) & 0x0F;
        if (effect == 0xB || effect == 0xD) {
            return true;
        }
    }
    return false;
}

// The frame (counted from 0 at `startClock`) on which renderBuffer runs the
// next tick: the first whose advanced clock has reached the tick time and is
// no longer inside a ramp.
std::uint64_t nextTickFrame(const ReplayClock& clock, std::uint64_t startClock)
{
    const std::uint64_t due = std::max(clock.nextTickTime, clock.rampEnd);
    if (due <= startClock + BytesPerFrame) {
        return 0;
    }
    return (due - startClock + BytesPerFrame - 1) / BytesPerFrame - 1;
}

} // namespace

std::uint64_t framesInOnePass(const Player& player, std::uint64_t frameLimit)
{
    // The song position moves only at row ticks, and no tick depends on the
    // mixing, so stepping the ticks alone follows the render exactly.
    ReplayState replay = player.replay;
    const Module& module = player.module;
    const std::uint64_t startClock = replay.clock.outputClock;
    bool movedBack = false;
    for (;;) {
        const std::uint64_t frame = nextTickFrame(replay.clock, startClock);
        if (frame >= frameLimit) {
            return frameLimit;
        }
        const bool rowTick = replay.clock.tickCounter == 0;
        if (rowTick && movedBack) {
            return frame;
        }
        const std::uint32_t playedOrder = replay.position.orderIndex;
        const bool canMove = rowTick && rowCanMoveOrder(module, replay.position);
        replay.clock.outputClock = startClock + BytesPerFrame * (frame + 1);
        processTick(replay, module);
        if (rowTick) {
            const std::uint32_t nextOrder = replay.position.orderIndex;
            movedBack = nextOrder < playedOrder || (canMove && nextOrder == playedOrder);
        }
    }
}

} // namespace qelmin
