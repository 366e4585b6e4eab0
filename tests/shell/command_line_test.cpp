/*
 * Runs fileNameInCommandLine over a table of raw command lines and compares the pointer it returns
 * with the expected text. The program's own name may be quoted, and spaces inside those quotes do
 * not end it.
 */
#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace qelmin {
namespace {

TEST(CommandLine, FileNameIsEverythingAfterTheFirstRunOfSpaces)
{
    struct Case {
        const char* commandLine;
        // Null means that no space follows the program's name. Trailing spaces alone give an empty
        // string instead, so the two results stay distinct.
        const char* fileName; // nullptr: none
    };
    const Case cases[] = {
        {"qelmin", nullptr},
        {"qelmin song.mod", "song.mod"},
        {"qelmin   song.mod", "song.mod"},
        {"qelmin my song.mod", "my song.mod"},
        {"qelmin \"quoted.mod\"", "\"quoted.mod\""},
        {"qelmin    ", ""},
        {"C:\\Games\\qelmin.exe tune.mod", "tune.mod"},
        {"\"C:\\Program Files\\qelmin.exe\" tune.mod", "tune.mod"},
        {"\"C:\\Program Files\\qelmin.exe\"", nullptr},
        {"\"C:\\Program Files\\qelmin.exe", nullptr},
    };
    for (const Case& c : cases) {
        const char* found = fileNameInCommandLine(c.commandLine);
        if (c.fileName == nullptr) {
            EXPECT_EQ(found, nullptr) << c.commandLine;
        } else {
            ASSERT_NE(found, nullptr) << c.commandLine;
            EXPECT_STREQ(found, c.fileName) << c.commandLine;
        }
    }
}

} // namespace
} // namespace qelmin
