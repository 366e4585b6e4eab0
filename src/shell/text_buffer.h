#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace qelmin::shell {

// A line of text made in place: the shell makes its texts without the C++
// library's strings, whose code (and its exceptions) would be most of a
// small player. What does not fit is cut.
template <std::size_t Capacity>
struct TextBuffer {
    std::array<char, Capacity> bytes{}; // zero-terminated
    std::size_t length = 0;

    // Appends as std::snprintf formats.
    [[gnu::format(printf, 2, 3)]] TextBuffer& append(const char* format, ...)
    {
        std::va_list arguments;
        va_start(arguments, format);
        const int count = std::vsnprintf(bytes.data() + length, Capacity - length, format, arguments);
        va_end(arguments);
        if (count > 0) {
            length += static_cast<std::size_t>(count) < Capacity - length ? static_cast<std::size_t>(count)
                                                                            : Capacity - 1 - length;
        }
        return *this;
    }

    [[nodiscard]] const char* c_str() const { return bytes.data(); }
    [[nodiscard]] std::string_view view() const { return {bytes.data(), length}; }
};

} // namespace qelmin::shell
