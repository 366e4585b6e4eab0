/*
 * Prints to a RecordingConsole, which gathers the text and counts the writes, to check both what
 * is printed and in how many writes. A text or a hex line goes out as one write, an empty text as
 * none.
 */
#include <gtest/gtest.h>

#include "support/recording_console.h"

namespace qelmin::testing {
namespace {

TEST(Console, PrintTextWritesTheBytesUnchangedInOneWrite)
{
    RecordingConsole console;
    console.printText("Couldn't open file");
    EXPECT_EQ(console.text, "Couldn't open file");
    EXPECT_EQ(console.writes, 1);
}

TEST(Console, PrintTextOfAnEmptyTextWritesNothing)
{
    RecordingConsole console;
    console.printText("");
    EXPECT_EQ(console.writes, 0);
}

TEST(Console, PrintHexLineWritesEightUpperCaseDigitsSpaceCrLf)
{
    const std::pair<std::uint32_t, std::string> cases[] = {
        {0, "00000000 \r\n"},
        {0xFFFFFFFF, "FFFFFFFF \r\n"},
        {0x1A, "0000001A \r\n"},
        {31, "0000001F \r\n"},
        {0x9ABCDEF0, "9ABCDEF0 \r\n"},
    };
    for (const auto& [value, line] : cases) {
        RecordingConsole console;
        console.printHexLine(value);
        EXPECT_EQ(console.text, line) << value;
        EXPECT_EQ(console.writes, 1);
    }
}

TEST(Console, HexLinesDoNotCarryDigitsOver)
{
    // One console takes both lines: if digits of FFFFFFFF were left in a shared buffer, they would
    // show where the 4 needs its seven leading zeros.
    RecordingConsole console;
    console.printHexLine(0xFFFFFFFF);
    console.printHexLine(4);
    EXPECT_EQ(console.text, "FFFFFFFF \r\n00000004 \r\n");
}

} // namespace
} // namespace qelmin::testing
