#pragma once

#include <array>
#include <cstdint>

#include "module/module.h"

namespace qelmin {

// The repairs a sample loop can need, as flags: a slot can need both, and the
// shortening comes first.
enum LoopRepair : std::uint8_t {
    LoopShortened = 1,   // the loop was longer than the sample: cut to its length
    LoopMovedInside = 2, // the loop ran past the sample's end: moved back to end there
};

// What the parse found, for the caller to report as it sees fit.
struct ParseReport {
    std::uint8_t channelCount;
    std::uint8_t slotCount;
    std::array<std::uint8_t, SampleSlotCount> loopRepairs; // LoopRepair flags, by slot number
    bool playable; // false for an empty song (song length 0), which there is nothing to play of
};

// Reads the song header and the sample table out of `module.image`, which
// holds the file's bytes, repairing every loop that does not fit its sample.
[[nodiscard]] ParseReport parseModule(Module& module);

} // namespace qelmin
