/*
 * Checks the text built for the console, from single texts and hex lines up to the diagnostics
 * made out of a ParseReport. Results are read back through textOf, which checks the terminator on
 * the way. The later tests go on to the longest report and to text beyond the capacity.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console_text/console_text.h"

namespace qelmin {
namespace {

std::string textOf(const ConsoleText& text)
{
    // The view is bounded by length and would not show a missing terminator, so it is checked
    // here.
    EXPECT_EQ(text.c_str()[text.length], '\0');
    return std::string{text.view()};
}

TEST(ConsoleText, TextsAreAddedUnchangedAndAnEmptyTextAddsNothing)
{
    ConsoleText text;
    text.appendText("Couldn't open file");
    text.appendText("");
    EXPECT_EQ(textOf(text), "Couldn't open file");
}

TEST(ConsoleText, HexLineIsEightUpperCaseDigitsSpaceCrLf)
{
    const std::pair<std::uint32_t, std::string> cases[] = {
        {0, "00000000 \r\n"},
        {0xFFFFFFFF, "FFFFFFFF \r\n"},
        {0x1A, "0000001A \r\n"},
        {31, "0000001F \r\n"},
        {0x9ABCDEF0, "9ABCDEF0 \r\n"},
    };
    for (const auto& [value, line] : cases) {
        EXPECT_EQ(textOf(skipText(value)), line) << value;
    }
}

TEST(ConsoleText, HexLinesDoNotCarryDigitsOver)
{
    ConsoleText text;
    text.appendHexLine(0xFFFFFFFF);
    text.appendHexLine(4);
    EXPECT_EQ(textOf(text), "FFFFFFFF \r\n00000004 \r\n");
}

TEST(ConsoleText, DiagnosticsGiveTheCountsThenEachRepairInSlotOrder)
{
    // The 32 slots include slot 0, which holds no sample, so the report gives 31, printed as
    // 0000001F.
    ParseReport report{12, 32, {}, true};
    // Set from the highest slot down, so the expected order can come only from the slot numbers.
    report.loopRepairs[31] = LoopShortened;
    report.loopRepairs[2] = LoopShortened | LoopMovedInside;
    report.loopRepairs[0] = LoopShortened; // slot 0 has no header: never reported
    EXPECT_EQ(textOf(diagnosticsText(report)), "channels: 0000000C \r\n"
                                               "samples: 0000001F \r\n"
                                               "(why is my loop longer than the sample??\?) 00000002 \r\n"
                                               "(why does my loop run beyond end of sample??\?) 00000002 \r\n"
                                               "(why is my loop longer than the sample??\?) 0000001F \r\n");
}

TEST(ConsoleText, TheLongestDiagnosticsFitWhole)
{
    ParseReport report{4, 32, {}, false};
    std::string expected = "channels: 00000004 \r\nsamples: 0000001F \r\n";
    for (unsigned slot = 1; slot < 32; ++slot) {
        report.loopRepairs[slot] = LoopShortened | LoopMovedInside;
        // Eight digits, a space, CR and LF make 11 characters, 12 with the terminator.
        char line[16];
        std::snprintf(line, sizeof line, "%08X \r\n", slot);
        expected += std::string{"(why is my loop longer than the sample??\?) "} + line
                  + "(why does my loop run beyond end of sample??\?) " + line;
    }
    EXPECT_EQ(textOf(diagnosticsText(report)), expected);
}

TEST(ConsoleText, TextBeyondTheCapacityIsCutNotOverrun)
{
    ConsoleText text;
    const std::string block(1000, 'x');
    for (int i = 0; i < 5; ++i) {
        text.appendText(block.c_str());
    }
    // One place of the capacity stays reserved for the terminator, so a full text is one character
    // shorter.
    EXPECT_EQ(text.length, ConsoleText::Capacity - 1);
    EXPECT_EQ(textOf(text), std::string(ConsoleText::Capacity - 1, 'x'));
}

} // namespace
} // namespace qelmin
