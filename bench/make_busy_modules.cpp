// make-busy-modules DIR: writes the benchmark's busy modules into DIR
// (busy-4-channels.mod, …), so that whole-process renders (qelmin-render) can
// be timed on the very modules the benchmark uses.
#include "testing/busy_module.h"
#include "testing/module_files.h"

int main(int argc, char** argv)
{
    return qelmin::testing::writeModulesMain(argc, argv, "make-busy-modules",
                                             "Writes the render benchmark's busy modules into DIR.",
                                             qelmin::testing::busyModules);
}
