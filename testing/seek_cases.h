#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qelmin::testing {

// The modules a seek must land exactly in: the eventful module of every
// layout and the demo.
struct SeekModule {
    std::string what;
    std::vector<std::uint8_t> file;
};
[[nodiscard]] std::vector<SeekModule> seekModules(const char* demoPath);

// Frames worth seeking to in `file`, within its first two passes: a tick's
// frame and the ones around it, frames inside the ramp after a tick, the
// frames on which channel 0 enters its loop or wraps, the buffer edges, the
// end of the first pass and of the second, and random ones.
[[nodiscard]] std::set<std::uint64_t> seekFrames(const std::vector<std::uint8_t>& file);

} // namespace qelmin::testing
