// make-fuzz-seeds DIR: writes the fuzzer's seed corpus into DIR, one small
// module per effect, per extended effect and per format, all made by the
// module builder.
#include "testing/fuzz_seeds.h"
#include "testing/module_files.h"

int main(int argc, char** argv)
{
    return qelmin::testing::writeModulesMain(
        argc, argv, "make-fuzz-seeds",
        "Writes the fuzzer's seed corpus (one small module per effect and format) into DIR.",
        qelmin::testing::fuzzSeeds);
}
