#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "module/parse_module.h"

namespace qelmin {

// The player's console bytes, made from what the core reports and written
// nowhere: bare texts and hex lines, nothing added. Where they go (standard
// output, standard error, the C API's caller) is up to whoever shows them.
struct ConsoleText {
    // Room for the longest diagnostics a module can give (two lines for each
    // of 31 samples besides the two header lines) and to spare; any excess
    // would be cut, never written past the end.
    static constexpr std::size_t Capacity = 4096;

    std::array<char, Capacity> bytes{}; // zero-terminated
    std::size_t length = 0;

    // The text's bytes up to its terminator; an empty text adds nothing.
    void appendText(const char* text);
    // Eight upper-case hex digits, most significant first, a space, CR and LF.
    void appendHexLine(std::uint32_t value);

    [[nodiscard]] const char* c_str() const { return bytes.data(); }
    [[nodiscard]] std::string_view view() const { return {bytes.data(), length}; }
};

// What loading a module prints: the channel count, the sample count (slots
// minus one) and one warning for each loop repair, in slot order.
[[nodiscard]] ConsoleText diagnosticsText(const ParseReport& report);

// What the skip key prints: the pattern number of the entry moved to.
[[nodiscard]] ConsoleText skipText(std::uint32_t pattern);

} // namespace qelmin
