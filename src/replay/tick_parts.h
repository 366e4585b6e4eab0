#pragma once

#include "module/module.h"
#include "replay/replay_state.h"

namespace qelmin {

// The two kinds of tick body that processTick chooses between.
void interpretRow(ReplayState& state, const Module& module);
void runEffectTick(ReplayState& state, const Module& module);

} // namespace qelmin
