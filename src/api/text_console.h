#pragma once

#include <array>
#include <cstddef>

#include "shell/console.h"

namespace qelmin::api {

// A console that keeps its lines as one zero-terminated text for the caller
// to read. It holds the longest diagnostics a module can give (two lines for
// each of 31 samples besides the two header lines) with room to spare; any
// excess would be cut, never written past the end.
class TextConsole final : public Console {
public:
    static constexpr std::size_t Capacity = 4096;

    void clear()
    {
        length = 0;
        text[0] = '\0';
    }

    [[nodiscard]] const char* c_str() const { return text.data(); }

private:
    void write(const char* bytes, std::size_t count) override
    {
        for (std::size_t i = 0; i < count && length + 1 < Capacity; ++i) {
            text[length++] = bytes[i];
        }
        text[length] = '\0';
    }

    std::array<char, Capacity> text;
    std::size_t length;
};

} // namespace qelmin::api
