#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <string_view>

namespace qelmin {

// Appends to the `*length` bytes at `bytes` as far as `capacity` (the
// terminator included) allows, as std::snprintf would for the conversions
// %s, %c, %u, %d and %llu with the flags - and 0 and a width, and %%, but
// with a width counted in characters (UTF-8's continuation bytes take no
// room) and nothing else of printf: no floating point, locales or wide
// characters, whose code a small console player does without.
void appendFormatted(char* bytes, std::size_t capacity, std::size_t& length, const char* format,
                     std::va_list arguments);

// A text made in place, with no C++ strings and no printf; what does not
// fit is cut.
template <std::size_t Capacity>
class TextLine {
public:
    [[gnu::format(printf, 2, 3)]] TextLine& add(const char* format, ...)
    {
        std::va_list arguments;
        va_start(arguments, format);
        appendFormatted(bytes_.data(), Capacity, length_, format, arguments);
        va_end(arguments);
        return *this;
    }

    void clear()
    {
        length_ = 0;
        bytes_[0] = '\0';
    }

    [[nodiscard]] const char* c_str() const { return bytes_.data(); }
    [[nodiscard]] std::size_t size() const { return length_; }
    [[nodiscard]] std::string_view view() const { return {bytes_.data(), length_}; }

private:
    std::array<char, Capacity> bytes_{};
    std::size_t length_ = 0;
};

} // namespace qelmin
