#pragma once

#include "module/module.h"
#include "replay/replay_state.h"
#include "shell/console.h"

namespace qelmin {

// Puts the song at order entry 0 and every channel and the tick clock into
// their starting state. The clock's time, the modulation phase and the ramp
// end keep their values.
void resetReplay(ReplayState& state, const Module& module);

// Runs one tick: a row tick when the tick counter is 0, an effect tick
// otherwise, then sets the mix targets and schedules the next tick.
void processTick(ReplayState& state, const Module& module);

// The skip key: prints the pattern number of the next order entry and moves
// play to its row 0; the row being played finishes its ticks first.
void skipToNextOrder(ReplayState& state, const Module& module, Console& console);

} // namespace qelmin
