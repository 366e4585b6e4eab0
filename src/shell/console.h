#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qelmin {

// The player's console: bare text and hex lines, nothing added. Where the
// bytes go (standard output, a test's buffer, a caller's text) is up to the
// subclass; the formatting here is the same for all.
class Console {
public:
    // Writes the text's bytes up to its terminator; an empty text writes nothing.
    void printText(const char* text);

    // Writes eight upper-case hex digits, a space, CR and LF in one write.
    void printHexLine(std::uint32_t value);

protected:
    Console() = default;
    Console(const Console&) = default;
    Console& operator=(const Console&) = default;
    ~Console() = default;

private:
    virtual void write(const char* bytes, std::size_t count) = 0;

    std::array<char, 11> hexLine{'0', '0', '0', '0', '0', '0', '0', '0', ' ', '\r', '\n'};
};

// A console that drops every line: for renders whose diagnostics nobody reads.
class SilentConsole final : public Console {
private:
    void write(const char* /*bytes*/, std::size_t /*count*/) override {}
};

} // namespace qelmin
