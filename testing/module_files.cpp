/*
 * Moves modules between memory and a folder, one NAME.mod file for each, the file's stem being the
 * module's name. Reading turns a file's failure into an empty byte list, while writing stops at
 * the first failure and hands it back as text, leaving the files already written in place. The
 * command-line wrapper turns that text into a message on standard error and an exit status.
 */
#include "testing/module_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qelmin::testing {

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& file)
{
    std::ifstream in{file, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, {}};
}

std::vector<NamedModule> readModuleFiles(const std::filesystem::path& directory)
{
    std::vector<NamedModule> modules;
    for (const auto& entry : std::filesystem::directory_iterator{directory}) {
        if (entry.path().extension() == ".mod") {
            modules.push_back({entry.path().stem().string(), readFileBytes(entry.path())});
        }
    }
    // directory_iterator gives entries in no specified order; sorting makes the result independent
    // of it.
    std::sort(modules.begin(), modules.end(), [](const NamedModule& a, const NamedModule& b) { return a.name < b.name; });
    return modules;
}

std::string writeModuleFiles(const std::filesystem::path& directory, const std::vector<NamedModule>& modules)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        return "cannot create " + directory.string() + ": " + error.message();
    }
    for (const NamedModule& module : modules) {
        const std::filesystem::path file = directory / (module.name + ".mod");
        std::ofstream out{file, std::ios::binary};
        out.write(reinterpret_cast<const char*>(module.bytes.data()), static_cast<std::streamsize>(module.bytes.size()));
        // Flushing here brings out an error on bytes still buffered; the destructor would drop it
        // unseen.
        if (!out.flush()) {
            return "cannot write " + file.string();
        }
    }
    return {};
}

int writeModulesMain(int argc, char** argv, const char* program, const char* purpose,
                     std::vector<NamedModule> (*make)())
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: %s DIR\n%s\n", program, purpose);
        return argc == 2 ? 0 : 2;
    }
    // make() runs only once the arguments have passed, so --help builds no modules.
    if (const std::string error = writeModuleFiles(argv[1], make()); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    return 0;
}

} // namespace qelmin::testing
