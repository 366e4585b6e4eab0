/*
 * Assigns the starting values one field at a time, so state it does not touch, mixScale included,
 * survives a reset.
 */
#include "replay/replay.h"

namespace qelmin {

void resetReplay(ReplayState& state, const Module& module)
{
    SongPosition& position = state.position;
    position.orderIndex = 0;
    position.rowOffset = module.patternStart(0);
    position.loopStart = position.rowOffset;
    position.loopCounter = 0;

    state.channels = {};
    for (ChannelState& channel : state.channels) {
        channel.period16 = StartPeriod16;
    }

    ReplayClock& clock = state.clock;
    clock.tickLength = tickLengthFor(DefaultTempo);
    // Relative to the time already rendered, since outputClock is not rewound.
    clock.nextTickTime = clock.outputClock + clock.tickLength;
    clock.speed = 6;
    clock.tickCounter = 0;
}

} // namespace qelmin
