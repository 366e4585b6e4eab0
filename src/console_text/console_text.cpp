/*
 * Builds the console text for a load or a skip in a fixed buffer that stays zero-terminated and
 * cuts what does not fit.
 */
#include "console_text/console_text.h"

#include <cstddef>

namespace qelmin {

void ConsoleText::appendText(const char* text)
{
    // One byte is kept back for the terminator, so at most Capacity - 1 characters are stored.
    for (; *text != '\0' && length + 1 < Capacity; ++text) {
        bytes[length++] = *text;
    }
    bytes[length] = '\0';
}

void ConsoleText::appendHexLine(std::uint32_t value)
{
    std::array<char, 12> line{'0', '0', '0', '0', '0', '0', '0', '0', ' ', '\r', '\n', '\0'};
    for (int digit = 7; digit >= 0; --digit) {
        int code = 0x30 + static_cast<int>(value & 0x0F);
        // Codes past '9' jump to the letters: 10 gives 0x3A, plus 7 is 0x41, 'A'.
        if (code >= 0x3A) {
            code += 7;
        }
        line[static_cast<std::size_t>(digit)] = static_cast<char>(code);
        value >>= 4;
    }
    appendText(line.data());
}

ConsoleText diagnosticsText(const ParseReport& report)
{
    ConsoleText text;
    text.appendText("channels: ");
    text.appendHexLine(report.channelCount);
    text.appendText("samples: ");
    // Slot 0 is not a sample: 32 slots print 0000001F, and the warnings start at slot 1. One slot
    // can give both.
    text.appendHexLine(report.slotCount - 1u);
    for (unsigned slot = 1; slot < report.slotCount; ++slot) {
        if ((report.loopRepairs[slot] & LoopShortened) != 0) {
            text.appendText("(why is my loop longer than the sample??\?) ");
            text.appendHexLine(slot);
        }
        if ((report.loopRepairs[slot] & LoopMovedInside) != 0) {
            text.appendText("(why does my loop run beyond end of sample??\?) ");
            text.appendHexLine(slot);
        }
    }
    return text;
}

ConsoleText skipText(std::uint32_t pattern)
{
    ConsoleText text;
    text.appendHexLine(pattern);
    return text;
}

} // namespace qelmin
