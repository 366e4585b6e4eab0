#include "output/song_pass.h"

#include "output/render_buffer.h"
#include "output/tick_schedule.h"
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

} // namespace

SongPasses stepOnePass(ReplayState& replay, const Module& module, std::uint64_t frameLimit, OrderSet* reached)
{
    // Of the last row tick run: the entry it was played at, whether its row
    // could move play, and whether play moved back there.
    std::uint32_t playedOrder = 0;
    bool canMove = false;
    bool movedBack = false;
    bool lastRanRow = false; // the tick run last was a row tick
    const auto beforeTick = [&](std::uint64_t) {
        const std::uint32_t order = replay.position.orderIndex;
        if (lastRanRow) {
            movedBack = order < playedOrder || (canMove && order == playedOrder);
        }
        lastRanRow = replay.clock.tickCounter == 0;
        if (!lastRanRow) {
            return true;
        }
        if (movedBack) {
            return false; // this row tick starts the next pass
        }
        playedOrder = order;
        canMove = rowCanMoveOrder(module, replay.position);
        if (reached != nullptr) {
            (*reached)[order % MaxOrderEntries] = true;
        }
        return true;
    };
    const std::uint64_t frames = walkTicks(replay, module, frameLimit, beforeTick, NoMixing);
    return {frames, frames < frameLimit, replay.position.orderIndex};
}

std::uint64_t framesInOnePass(const Player& player, std::uint64_t frameLimit)
{
    return measurePasses(player.module, player.replay, 1, frameLimit).frames;
}

SongPasses measurePasses(const Module& module, const ReplayState& from, unsigned passes, std::uint64_t frameLimit)
{
    // The song position moves only at row ticks, and no tick depends on the
    // mixing, so stepping the ticks alone follows the render exactly.
    ReplayState replay = from;
    SongPasses total{0, true, replay.position.orderIndex};
    for (unsigned pass = 0; pass < passes && total.complete; ++pass) {
        const SongPasses one = stepOnePass(replay, module, frameLimit - total.frames, nullptr);
        total = {total.frames + one.frames, one.complete, one.restartOrder};
    }
    return total;
}

} // namespace qelmin
