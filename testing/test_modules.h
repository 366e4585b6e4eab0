#pragma once

#include <vector>

#include "testing/module_files.h"

namespace qelmin::testing {

// The modules that the end-to-end suites of the Linux and the Windows player
// and the browser player's suite play, made by the module builder.
[[nodiscard]] std::vector<NamedModule> testModules();

} // namespace qelmin::testing
