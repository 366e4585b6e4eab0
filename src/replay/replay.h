#pragma once

#include "module/module.h"
#include "replay/replay_state.h"

namespace qelmin {

// Puts the song at order entry 0 and every channel and the tick clock into
// their starting state. The clock's time, the modulation phase and the ramp
// end keep their values.
void resetReplay(ReplayState& state, const Module& module);

// Runs one tick: a row tick when the tick counter is 0, an effect tick
// otherwise, then sets the mix targets and schedules the next tick.
void processTick(ReplayState& state, const Module& module);

// The skip key: moves play to row 0 of the next order entry, wrapping at the
// song's end; the row being played finishes its ticks first. Returns the
// pattern number of the entry moved to, which the player prints.
[[nodiscard]] std::uint32_t skipToNextOrder(ReplayState& state, const Module& module);

} // namespace qelmin
