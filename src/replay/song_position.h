#pragma once

#include <cstdint>

#include "module/module.h"
#include "replay/replay_state.h"

namespace qelmin {

// Where play goes when the row being interpreted is done.
struct PendingPosition {
    std::uint32_t nextOrderIndex;
    std::uint32_t nextRowOffset;
};

// Points the pending position at row 0 of the order entry after the one being
// played, wrapping to entry 0 (and stopping every channel) at the song's end,
// and re-arms the pattern loop at once.
void advanceOrder(ReplayState& state, const Module& module, PendingPosition& pending);

} // namespace qelmin
