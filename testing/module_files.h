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

// The bytes of `file`; none when it cannot be read.
[[nodiscard]] std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& file);

// Every NAME.mod in `directory`, in the order of their names.
[[nodiscard]] std::vector<NamedModule> readModuleFiles(const std::filesystem::path& directory);

// Writes each module into `directory`, made if missing. Returns what could
// not be written, described, or an empty text.
[[nodiscard]] std::string writeModuleFiles(const std::filesystem::path& directory,
                                           const std::vector<NamedModule>& modules);

// The whole of a program `program DIR` that writes the modules `make` makes
// into DIR: --help, a usage error (status 2), a write error (status 1).
int writeModulesMain(int argc, char** argv, const char* program, const char* purpose,
                     std::vector<NamedModule> (*make)());

} // namespace qelmin::testing
