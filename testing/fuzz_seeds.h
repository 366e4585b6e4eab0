#pragma once

#include <vector>

#include "testing/module_files.h"

namespace qelmin::testing {

// The fuzzer's seed corpus, made by the module builder: one module per
// effect, per extended effect and per format, one with skip-key presses and
// one whose samples run far past the image.
[[nodiscard]] std::vector<NamedModule> fuzzSeeds();

} // namespace qelmin::testing
