/*
 * Passes text and hexadecimal numbers on to write as counted bytes, building each number in
 * hexLine, which the next number overwrites.
 */
#include "shell/console.h"

#include <cstring>

namespace qelmin {

void Console::printText(const char* text)
{
    const std::size_t count = std::strlen(text);
    if (count != 0) {
        write(text, count);
    }
}

void Console::printHexLine(std::uint32_t value)
{
    for (int digit = 7; digit >= 0; --digit) {
        int code = 0x30 + static_cast<int>(value & 0x0F);
        if (code >= 0x3A) {
            // Skips from 0x3A to 0x41, the letter A.
            code += 7;
        }
        hexLine[static_cast<std::size_t>(digit)] = static_cast<char>(code);
        value >>= 4;
    }
    write(hexLine.data(), hexLine.size());
}

} // namespace qelmin
