#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "output/player.h"
#include "output/render_buffer.h"

namespace qelmin::testing {

// A second replay of the same module, rendered frame by frame in the plain
// order the renderer is defined by: clock, tick or ramp, then each side's
// channels through mixChannel and the two-point average. The fast renderer
// must give the same bytes.
struct ReferencePlay {
    ReplayState replay;
    RenderMemory render;
    ChannelMask muted; // mixed as the others, into a sum that is not heard
};

// Renders the reference's next buffer into `destination`. Returns the first
// frame whose raw side sum left 16 bits, described, or an empty text.
[[nodiscard]] std::string renderReference(ReferencePlay& reference, const Module& module,
                                          std::array<std::uint8_t, BufferBytes>& destination);

} // namespace qelmin::testing
