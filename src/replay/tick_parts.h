#pragma once

#include "module/module.h"
#include "replay/replay_state.h"

namespace qelmin {

// The two kinds of tick body that processTick chooses between. Each marks
// in ReplayState::sampleStarts the channels whose sample it started.
void interpretRow(ReplayState& state, const Module& module);
void runEffectTick(ReplayState& state, const Module& module);

inline void markSampleStart(ReplayState& state, unsigned channel)
{
    state.sampleStarts = static_cast<std::uint16_t>(state.sampleStarts | 1u << channel);
}

} // namespace qelmin
