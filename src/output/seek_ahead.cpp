#include "output/seek_ahead.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "output/render_buffer.h"
#include "output/tick_schedule.h"
#include "output/unheard_channel.h"
#include "replay/replay.h"

namespace qelmin {
namespace {

// The frames from here up to the next tick, at most `limit`: first those
// that ramp the mix volumes, then those that do not.
struct Stretch {
    std::uint64_t ramping;
    std::uint64_t quiet;
};

// The next stretch. A tick due on its first frame runs here, with the clock
// at that frame, as renderBuffer runs it; that frame then starts the ramp.
Stretch nextStretch(ReplayState& replay, const Module& module, std::uint64_t limit)
{
    ReplayClock& clock = replay.clock;
    if (runDueTick(replay, module)) {
        clock.outputClock -= BytesPerFrame;
    }
    const std::uint64_t ramping = std::min(limit, framesBefore(clock.outputClock, clock.rampEnd));
    const std::uint64_t rampClock = clock.outputClock + BytesPerFrame * ramping;
    return {ramping, std::min(limit - ramping, framesBefore(rampClock, clock.nextTickTime))};
}

} // namespace

void seekAhead(Player& player, std::uint64_t frames)
{
    ReplayState& replay = player.replay;
    const Module& module = player.module;
    const unsigned channelCount = module.song.channelCount;
    while (frames != 0) {
        const Stretch stretch = nextStretch(replay, module, frames);
        const std::uint64_t length = stretch.ramping + stretch.quiet;
        replay.clock.outputClock += BytesPerFrame * length;
        frames -= length;
        if (frames != 0) {
            for (unsigned c = 0; c < channelCount; ++c) {
                passUnheard(replay.channels[c], module, stretch.ramping, stretch.quiet);
            }
            continue;
        }
        // The frame after the seek averages with the last one's sums.
        const bool lastRamps = stretch.quiet == 0;
        std::array<std::int32_t, 2> sums{}; // left, right
        for (unsigned c = 0; c < channelCount; ++c) {
            ChannelState& channel = replay.channels[c];
            passUnheard(channel, module, stretch.ramping - (lastRamps ? 1 : 0), stretch.quiet - (lastRamps ? 0 : 1));
            if (lastRamps) {
                channel.mixCurrent = rampedVolume(channel.mixCurrent, channel.mixTarget, 1);
            }
            std::int32_t unheard = 0;
            mixChannel(channel, module, inMask(player.muted, c) ? unheard : sums[playsOnLeft(c) ? 0 : 1]);
        }
        player.render.prevLeft = static_cast<std::int16_t>(sums[0]);
        player.render.prevRight = static_cast<std::int16_t>(sums[1]);
    }
}

} // namespace qelmin
