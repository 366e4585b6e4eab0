#pragma once

#include <cstdint>

#include "module/module.h"
#include "module/parse_module.h"

namespace qelmin {

// Why a file's bytes are plainly no MOD module, or None when they may be one.
enum class NotAModule : std::uint8_t {
    None,
    OtherFormat,        // another tracker's module, recognised by its signature
    ShorterThanHeader,  // too short even for the 15-sample layout's header
    EmptySong,          // song length 0: nothing to play
    ShorterThanContent, // untagged, and shorter than its own patterns and samples
};

struct ModuleVerdict {
    NotAModule reason;
    const char* format;       // for OtherFormat: the format's name, e.g. "XM"; otherwise nullptr
    std::uint64_t neededSize; // for ShorterThanContent: the bytes its header says it holds
};

// Tells whether the `fileSize` bytes parsed into `module` (with `report` as
// parseModule gave it) are plainly not a MOD module. A tagged file is taken
// as one whatever its length, as are untagged ones that hold what their
// header describes.
[[nodiscard]] ModuleVerdict judgeModuleFile(const Module& module, const ParseReport& report, std::uint64_t fileSize);

} // namespace qelmin
