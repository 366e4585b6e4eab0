// Every input the fuzzer ever broke an invariant with, or crashed on, is kept
// in robustness/regressions/ and played again the way the fuzzer plays it.
#include <gtest/gtest.h>

#include "testing/checked_play.h"
#include "testing/module_files.h"

namespace qelmin::testing {
namespace {

TEST(FuzzerFindings, PlayCleanly)
{
    const std::vector<NamedModule> findings = readModuleFiles(QELMIN_REGRESSIONS_DIR);
    for (const NamedModule& finding : findings) {
        EXPECT_EQ(testing::playChecked(finding.bytes), "") << finding.name;
    }
    EXPECT_FALSE(findings.empty()) << "no regression inputs found in " << QELMIN_REGRESSIONS_DIR;
}

} // namespace
} // namespace qelmin::testing
