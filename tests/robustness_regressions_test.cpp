// Every input the fuzzer ever broke an invariant with, or crashed on, is kept
// in robustness/regressions/ and played again the way the fuzzer plays it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/checked_play.h"

namespace qelmin::testing {
namespace {

TEST(FuzzerFindings, PlayCleanly)
{
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator{QELMIN_REGRESSIONS_DIR}) {
        if (entry.path().extension() != ".mod") {
            continue;
        }
        std::ifstream in{entry.path(), std::ios::binary};
        const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>{in}, {}};
        EXPECT_EQ(testing::playChecked(input), "") << entry.path().filename();
        ++found;
    }
    EXPECT_GT(found, 0) << "no regression inputs found in " << QELMIN_REGRESSIONS_DIR;
}

} // namespace
} // namespace qelmin::testing
