#include "console_text/text_line.h"

#include <cstdint>

namespace qelmin {
namespace {

class Appender {
public:
    Appender(char* bytes, std::size_t capacity, std::size_t& length)
        : bytes_{bytes}, capacity_{capacity}, length_{length}
    {
        bytes_[length_] = '\0'; // terminated even when nothing is added
    }

    void put(char c)
    {
        if (length_ + 1 < capacity_) {
            bytes_[length_++] = c;
        }
        bytes_[length_] = '\0';
    }

    void repeat(char c, std::size_t count)
    {
        for (; count != 0; --count) {
            put(c);
        }
    }

    // `text` (of `characters` characters) within `width`, left- or right-aligned.
    void field(const char* text, std::size_t characters, std::size_t width, bool left, char filler)
    {
        const std::size_t padding = characters < width ? width - characters : 0;
        if (!left) {
            repeat(filler, padding);
        }
        while (*text != '\0') {
            put(*text++);
        }
        if (left) {
            repeat(' ', padding);
        }
    }

private:
    char* bytes_;
    std::size_t capacity_;
    std::size_t& length_;
};

std::size_t charactersIn(const char* text)
{
    std::size_t characters = 0;
    for (; *text != '\0'; ++text) {
        characters += (static_cast<unsigned char>(*text) & 0xC0) != 0x80;
    }
    return characters;
}

// A tenth of `value`, rounded down. Out of line, so that the compiler does
// not fuse it with the remainder into its division-with-remainder routine,
// which the 32-bit Windows player would link for this alone.
[[gnu::noinline]] std::uint64_t tenthOf(std::uint64_t value)
{
    return value / 10;
}

// The digits of `value`, a minus sign first when `negative`, into `text`;
// in 32 bits once it fits them.
std::size_t decimal(char (&text)[24], std::uint64_t value, bool negative)
{
    char reversed[20];
    std::size_t count = 0;
    while (value > UINT32_MAX) {
        const std::uint64_t tenth = tenthOf(value);
        reversed[count++] = static_cast<char>('0' + (value - tenth * 10));
        value = tenth;
    }
    auto low = static_cast<std::uint32_t>(value);
    do {
        reversed[count++] = static_cast<char>('0' + low % 10);
        low /= 10;
    } while (low != 0);
    std::size_t length = 0;
    if (negative) {
        text[length++] = '-';
    }
    while (count != 0) {
        text[length++] = reversed[--count];
    }
    text[length] = '\0';
    return length;
}

} // namespace

void appendFormatted(char* bytes, std::size_t capacity, std::size_t& length, const char* format,
                     std::va_list arguments)
{
    Appender out{bytes, capacity, length};
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            out.put(*at);
            continue;
        }
        ++at;
        const bool left = *at == '-';
        at += left ? 1 : 0;
        const char filler = *at == '0' ? '0' : ' ';
        std::size_t width = 0;
        for (; *at >= '0' && *at <= '9'; ++at) {
            width = width * 10 + static_cast<std::size_t>(*at - '0');
        }
        const bool wide = at[0] == 'l' && at[1] == 'l';
        at += wide ? 2 : 0;
        char number[24];
        switch (*at) {
        case 's': {
            const char* text = va_arg(arguments, const char*);
            out.field(text, charactersIn(text), width, left, ' ');
            break;
        }
        case 'c': number[0] = static_cast<char>(va_arg(arguments, int)); number[1] = '\0';
            out.field(number, 1, width, left, ' ');
            break;
        case 'u': {
            const std::uint64_t value = wide ? va_arg(arguments, unsigned long long) : va_arg(arguments, unsigned);
            out.field(number, decimal(number, value, false), width, left, filler);
            break;
        }
        case 'd': {
            const int value = va_arg(arguments, int);
            const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
            out.field(number, decimal(number, magnitude, value < 0), width, left, ' ');
            break;
        }
        case '%': out.put('%'); break;
        default: return; // not a conversion this knows: the rest is left out
        }
    }
}

} // namespace qelmin
