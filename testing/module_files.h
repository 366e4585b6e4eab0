#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qelmin::testing {

struct NamedModule {
    std::string name; // the file is NAME.mod
    std::vector<std::uint8_t> bytes;
};

// Writes each module into `directory`, made if missing. Returns what could
// not be written, described, or an empty text.
[[nodiscard]] std::string writeModuleFiles(const std::filesystem::path& directory,
                                           const std::vector<NamedModule>& modules);

} // namespace qelmin::testing
