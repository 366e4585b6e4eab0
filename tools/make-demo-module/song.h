#pragma once

#include <cstdint>
#include <vector>

namespace qelmin::demo {

// The bytes of examples/demo.mod: "Quarter to Nine", an eight-channel tune in
// A minor of about fifty seconds.
[[nodiscard]] std::vector<std::uint8_t> demoModule();

} // namespace qelmin::demo
