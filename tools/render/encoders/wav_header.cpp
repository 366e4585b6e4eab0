/*
 * Builds the header of a PCM WAVE file in memory and writes no file itself. The frame and data
 * sizes are worked out first, then a writer steps one pointer through the array, so the order of
 * the calls is the layout of the header. The fields add up to exactly WavHeaderBytes.
 */
#include "encoders/wav_header.h"

#include <cstring>

#include "replay/audio_format.h"

namespace qelmin::render {
namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::uint8_t* to) : at(to) {}

    void text(const char (&fourCharacters)[5])
    {
        std::memcpy(at, fourCharacters, 4);
        at += 4;
    }

    void number(std::uint32_t value, unsigned bytes)
    {
        for (unsigned i = 0; i < bytes; ++i) {
            *at++ = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

private:
    std::uint8_t* at;
};

} // namespace

std::array<std::uint8_t, WavHeaderBytes> wavHeader(std::uint64_t frames, unsigned rate, unsigned bits)
{
    const unsigned frameBytes = OutputChannels * bits / 8;
    const auto dataBytes = static_cast<std::uint32_t>(frames * frameBytes);

    std::array<std::uint8_t, WavHeaderBytes> header{};
    LittleEndianWriter out{header.data()};
    out.text("RIFF");
    // Leaves out the 8 bytes of "RIFF" and this field: 400 bytes of data give 436.
    out.number(dataBytes + WavHeaderBytes - 8, 4);
    out.text("WAVE");
    out.text("fmt ");
    out.number(16, 4); // size of the format chunk
    out.number(1, 2);  // PCM
    out.number(OutputChannels, 2);
    out.number(rate, 4);
    out.number(rate * frameBytes, 4); // bytes per second
    out.number(frameBytes, 2);        // block alignment
    out.number(bits, 2);
    out.text("data");
    out.number(dataBytes, 4);
    return header;
}

} // namespace qelmin::render
