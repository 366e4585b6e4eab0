#include "testing/module_files.h"

#include <fstream>
#include <system_error>

namespace qelmin::testing {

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
        if (!out.flush()) {
            return "cannot write " + file.string();
        }
    }
    return {};
}

} // namespace qelmin::testing
