/*
 * Runs the replay tick by tick and lets channels jump across the spans between. Spans before the
 * last change only channel state; the last one stops a frame short, mixes that frame and leaves
 * its side sums in the render memory.
 */
#include "output/seek_ahead.h"

#include <array>
#include <cstdint>

#include "output/render_buffer.h"
#include "output/tick_schedule.h"
#include "output/unheard_channel.h"
#include "replay/replay.h"

namespace qelmin {

void seekAhead(Player& player, std::uint64_t frames, ChannelRenderMemory* channelLast)
{
    ReplayState& replay = player.replay;
    const Module& module = player.module;
    const unsigned channelCount = module.song.channelCount;
    walkTicks(replay, module, frames, EveryTick, [&](std::uint64_t first, TickSpan span) {
        const std::uint64_t quiet = span.frames - span.ramping;
        if (first + span.frames != frames) {
            for (unsigned c = 0; c < channelCount; ++c) {
                passUnheard(replay.channels[c], module, span.ramping, quiet);
            }
            return;
        }
        // The frame after the seek averages with the last one's sums.
        const bool lastRamps = quiet == 0;
        std::array<std::int32_t, 2> sums{}; // left, right
        for (unsigned c = 0; c < channelCount; ++c) {
            ChannelState& channel = replay.channels[c];
            // Holds back exactly one frame: of 100 frames with 10 ramping, 10 and 89 pass here; of
            // 10 that all ramp, 9 and 0.
            passUnheard(channel, module, span.ramping - (lastRamps ? 1 : 0), quiet - (lastRamps ? 0 : 1));
            if (lastRamps) {
                // The held-back frame still ramps, so its volume step must come before it is
                // mixed.
                channel.mixCurrent = rampedVolume(channel.mixCurrent, channel.mixTarget, 1);
            }
            std::int32_t own = 0;
            mixChannel(channel, module, own);
            // Muted channels go through mixChannel too, since it also moves them on; channelLast
            // gets their sums as well.
            if (!inMask(player.muted, c)) {
                sums[playsOnLeft(c) ? 0 : 1] += own;
            }
            if (channelLast != nullptr) {
                (*channelLast)[c] = static_cast<SideSum>(own);
            }
        }
        player.render.prevLeft = static_cast<std::int16_t>(sums[0]);
        player.render.prevRight = static_cast<std::int16_t>(sums[1]);
    });
}

} // namespace qelmin
