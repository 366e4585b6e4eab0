// write-test-modules DIR: writes the modules that the end-to-end suites of
// the Linux and the Windows player and the browser player's suite play, all
// made by the module builder, into DIR.

#include "testing/module_files.h"
#include "testing/test_modules.h"

int main(int argc, char** argv)
{
    return qelmin::testing::writeModulesMain(argc, argv, "write-test-modules",
                                             "Writes the modules the end-to-end and browser suites play into DIR.",
                                             qelmin::testing::testModules);
}
