#pragma once

#include "module/module.h"
#include "shell/console.h"

namespace qelmin {

// Reads the song header and the sample table out of `module.image`, which
// holds the file's bytes, and prints the diagnostics: channel count, sample
// count and every loop it had to repair. Returns false for an empty song
// (song length 0), which there is nothing to play of.
[[nodiscard]] bool parseModule(Module& module, Console& console);

} // namespace qelmin
