#include "output/heard_replay.h"

#include <algorithm>

#include "output/tick_schedule.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

void skipNow(HeardReplay& heard, const Module& module)
{
    (void)skipToNextOrder(heard.replay, module); // the rendering replay's skip has reported it
    std::copy(heard.skipFrames.begin() + 1, heard.skipFrames.begin() + heard.skipCount, heard.skipFrames.begin());
    --heard.skipCount;
}

} // namespace

void startHeardReplay(HeardReplay& heard, const ReplayState& replay, std::uint64_t frame)
{
    heard = HeardReplay{};
    heard.replay = replay;
    heard.startClock = replay.clock.outputClock - BytesPerFrame * frame;
    heard.frames = frame;
    heard.orderIndex = replay.position.orderIndex;
    heard.rowOffset = replay.position.rowOffset;
}

void followToFrame(HeardReplay& heard, const Module& module, std::uint64_t frames)
{
    ReplayState& replay = heard.replay;
    for (;;) {
        const std::uint64_t tick = std::max(nextTickFrame(replay.clock, heard.startClock), heard.frames);
        // A skip comes between the frames where the rendering replay stood.
        while (heard.skipCount != 0 && heard.skipFrames[0] <= tick) {
            skipNow(heard, module);
        }
        if (tick >= frames) {
            break;
        }
        if (replay.clock.tickCounter == 0) {
            heard.orderIndex = replay.position.orderIndex;
            heard.rowOffset = replay.position.rowOffset;
        }
        runTickOnFrame(replay, module, heard.startClock, tick);
        heard.frames = tick + 1;
    }
    heard.frames = std::max(heard.frames, frames);
    replay.clock.outputClock = heard.startClock + BytesPerFrame * heard.frames;
}

void skipAtFrame(HeardReplay& heard, const Module& module, std::uint64_t frame)
{
    if (heard.skipCount == HeardReplay::SkipCapacity) {
        skipNow(heard, module);
    }
    heard.skipFrames[heard.skipCount++] = std::max(frame, heard.frames);
}

} // namespace qelmin
