/*
 * Steps a copy of the rendering replay through its ticks, without mixing, up to a given frame.
 * Skips wait in a queue, oldest first, and are made before a tick at or after their frame runs.
 * startHeardReplay must come first, as it sets the frame count the others compare with.
 */
#include "output/heard_replay.h"

#include <algorithm>

#include "output/tick_schedule.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

void skipNow(HeardReplay& heard, const Module& module)
{
    (void)skipToNextOrder(heard.replay, module); // the rendering replay's skip has reported it
    // Closes the gap left by the oldest skip, so skipCount must not be 0 here.
    std::copy(heard.skipFrames.begin() + 1, heard.skipFrames.begin() + heard.skipCount, heard.skipFrames.begin());
    --heard.skipCount;
}

} // namespace

void startHeardReplay(HeardReplay& heard, const ReplayState& replay, std::uint64_t frame)
{
    heard = HeardReplay{};
    heard.replay = replay;
    heard.frames = frame;
    heard.orderIndex = replay.position.orderIndex;
    heard.rowOffset = replay.position.rowOffset;
}

void followToFrame(HeardReplay& heard, const Module& module, std::uint64_t frames)
{
    ReplayState& replay = heard.replay;
    const std::uint64_t from = heard.frames; // the frame after the clock's
    // A skip comes between the frames where the rendering replay stood.
    const auto skipUpTo = [&](std::uint64_t frame) {
        while (heard.skipCount != 0 && heard.skipFrames[0] <= frame) {
            skipNow(heard, module);
        }
    };
    const auto beforeTick = [&](std::uint64_t walked) {
        skipUpTo(from + walked);
        if (replay.clock.tickCounter == 0) {
            heard.orderIndex = replay.position.orderIndex;
            heard.rowOffset = replay.position.rowOffset;
        }
        return true;
    };
    // A target already passed walks 0 frames instead of wrapping the unsigned difference.
    heard.frames += walkTicks(replay, module, frames > from ? frames - from : 0, beforeTick, NoMixing);
    // No tick runs before the next one's frame, so skips up to it can be made now.
    skipUpTo(heard.frames + framesBeforeNextTick(replay.clock));
}

void skipAtFrame(HeardReplay& heard, const Module& module, std::uint64_t frame)
{
    if (heard.skipCount == HeardReplay::SkipCapacity) {
        skipNow(heard, module);
    }
    // A frame already passed is raised: 900 after 1000 followed frames is queued as 1000.
    heard.skipFrames[heard.skipCount++] = std::max(frame, heard.frames);
}

} // namespace qelmin
