#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelmin::bench {

// A module file with every channel sounding all the time and effects
// running on every row, for `tag`'s channel count.
[[nodiscard]] std::vector<std::uint8_t> busyModule(const std::string& tag);

} // namespace qelmin::bench
