#include "replay/replay.h"
#include "replay/tick_parts.h"

namespace qelmin {

void processTick(ReplayState& state, const Module& module)
{
    ReplayClock& clock = state.clock;
    clock.vibratoPhase = (clock.vibratoPhase + 1) & 63;
    state.sampleStarts = 0;
    if (clock.tickCounter == 0) {
        interpretRow(state, module);
    } else {
        runEffectTick(state, module);
    }

    // A speed or tempo set by this row tick already counts here.
    clock.tickCounter = static_cast<std::uint8_t>(clock.tickCounter + 1);
    if (clock.tickCounter >= clock.speed) {
        clock.tickCounter = 0;
    }
    for (unsigned c = 0; c < module.song.channelCount; ++c) {
        ChannelState& channel = state.channels[c];
        const unsigned volume = channel.playState == Stopped ? 0 : channel.volume;
        channel.mixCurrent = channel.mixTarget; // the previous ramp counts as done
        channel.mixTarget = static_cast<std::uint8_t>(volume * state.mixScale >> 6);
    }
    clock.nextTickTime += clock.tickLength;
    clock.rampEnd = clock.outputClock + RampFrames * BytesPerFrame;
}

} // namespace qelmin
