/*
 * Gathers a parsed module's texts and numbers into one SongInfo. Texts are decoded straight from
 * the image, while lengths, loops and counts come from the song header and sample table, so
 * parseModule must have run first. Sample lengths and loops are turned from fixed point back into
 * whole bytes.
 */
#include "module/song_info.h"

#include "module/file_layout.h"

namespace qelmin {
namespace {

// C0 and C1 control bytes, DEL and NUL among them.
bool isControl(std::uint8_t byte)
{
    return byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
}

template <std::size_t FieldBytes>
ModuleText<FieldBytes> readText(const ModuleImage& image, std::uint32_t offset)
{
    // Scanning from the end keeps blanks inside the text: A, space, B, NUL gives 3, and a field of
    // blanks gives 0, an empty text.
    std::size_t kept = FieldBytes; // up to the last byte that shows
    while (kept != 0) {
        const std::uint8_t byte = image.byteAt(offset + kept - 1);
        if (!isControl(byte) && byte != ' ') {
            break;
        }
        --kept;
    }
    // Zero-filled, so the text ends itself: even FieldBytes two-byte characters leave the last
    // char 0.
    ModuleText<FieldBytes> text{};
    char* out = text.utf8.data();
    for (std::size_t i = 0; i < kept; ++i) {
        const std::uint8_t byte = image.byteAt(offset + i);
        if (isControl(byte)) {
            *out++ = ' ';
        } else if (byte < 0x80) {
            *out++ = static_cast<char>(byte);
        } else { // Latin-1 is the first 256 code points: two UTF-8 bytes above 127
            *out++ = static_cast<char>(0xC0 | byte >> 6);
            *out++ = static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

SampleInfo readSample(const Module& module, unsigned slotNumber)
{
    const SampleSlot& slot = module.samples[slotNumber];
    const bool loops = slot.loopEnd != 0;
    // Taken as four-bit two's complement below: 7 stays 7, 8 becomes −8 and 15 becomes −1.
    const unsigned finetune = slot.finetune & 0x0F; // only the low four bits select a table entry
    return {
        .name = readText<SampleNameBytes>(module.image, sampleHeaderOffset(slotNumber)),
        .length = slot.length >> FractionBits,
        .loopStart = loops ? (slot.loopEnd - slot.loopLength) >> FractionBits : 0,
        .loopLength = loops ? slot.loopLength >> FractionBits : 0,
        .volume = slot.volume,
        .finetune = static_cast<std::int8_t>(finetune < 8 ? finetune : finetune - 16),
    };
}

} // namespace

SongInfo readSongInfo(const Module& module)
{
    const SongHeader& song = module.song;
    SongInfo info{};
    info.title = readText<TitleBytes>(module.image, TitleOffset);
    info.tag = readText<FormatTagBytes>(module.image, TagOffset);
    info.tagged = song.slotCount == SampleSlotCount;
    info.channelCount = song.channelCount;
    info.sampleCount = static_cast<std::uint8_t>(song.slotCount - 1);
    info.songLength = song.songLength;
    info.patternCount = song.patternCount;
    // Entries past the song length stay 0; the second bound keeps the writes inside orders.
    for (std::uint32_t entry = 0; entry < song.songLength && entry < MaxSongLength; ++entry) {
        info.orders[entry] = static_cast<std::uint8_t>(module.orderEntry(entry));
    }
    // Slot 0 holds no sample, so slot 1 lands at index 0; an untagged module leaves entries 15 and
    // up zero.
    for (unsigned slot = 1; slot < song.slotCount; ++slot) {
        info.samples[slot - 1] = readSample(module, slot);
    }
    return info;
}

} // namespace qelmin
