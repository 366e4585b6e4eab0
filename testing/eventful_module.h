#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelmin::testing {

// A short song for `tag`'s layout (an empty tag: the untagged one) in which
// much happens: short and long loops, a sample that ends, a loop shorter
// than a step, volumes slid to 0 and back, tempo and speed changes with
// ticks of a fractional frame, a pattern delay, a pattern loop, a break, a
// cut, a retrigger, a sample offset, and a jump back to order entry 1 at the
// end, so later passes skip entry 0.
[[nodiscard]] std::vector<std::uint8_t> eventfulModule(const std::string& tag);

// Channel 0 (left) plays a constant 100 and channel 1 (right) a constant −50,
// looping at full volume: once the first ramp is done, from frame 945 on,
// every frame is left 6400, right −3200.
[[nodiscard]] std::vector<std::uint8_t> steadySidesModule();

} // namespace qelmin::testing
