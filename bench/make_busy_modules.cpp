// make-busy-modules DIR: writes the benchmark's busy modules into DIR, one
// for each channel count the benchmark times (busy-4-channels.mod, …), so
// that whole-process renders (qelmin-render) can be timed on the very
// modules the benchmark uses.
#include <string>
#include <vector>

#include "busy_module.h"
#include "testing/module_files.h"

namespace {

std::vector<qelmin::testing::NamedModule> busyModules()
{
    std::vector<qelmin::testing::NamedModule> modules;
    for (const auto& [tag, channels] : {std::pair{"M.K.", 4}, {"6CHN", 6}, {"8CHN", 8}, {"10CH", 10}, {"12CH", 12}}) {
        modules.push_back({"busy-" + std::to_string(channels) + "-channels", qelmin::bench::busyModule(tag)});
    }
    return modules;
}

} // namespace

int main(int argc, char** argv)
{
    return qelmin::testing::writeModulesMain(argc, argv, "make-busy-modules",
                                             "Writes the render benchmark's busy modules into DIR.", busyModules);
}
