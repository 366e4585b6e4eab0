#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/module_files.h"

namespace qelmin::testing {

// A module file with every channel sounding all the time and effects
// running on every row, for `tag`'s channel count.
[[nodiscard]] std::vector<std::uint8_t> busyModule(const std::string& tag);

// The busy module of every format, busy-4-channels to busy-12-channels.
[[nodiscard]] std::vector<NamedModule> busyModules();

} // namespace qelmin::testing
