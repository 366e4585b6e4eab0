#include "module/parse_module.h"

#include <cstring>

#include "module/file_layout.h"

namespace qelmin {
namespace {

struct Format {
    char tag[4];
    std::uint8_t channelCount;
};

constexpr Format TaggedFormats[] = {
    {{'M', '.', 'K', '.'}, 4},  {{'6', 'C', 'H', 'N'}, 6},  {{'8', 'C', 'H', 'N'}, 8},
    {{'1', '0', 'C', 'H'}, 10}, {{'1', '2', 'C', 'H'}, 12},
};


// Fills song.channelCount and song.slotCount from the tag; any unknown tag
// means the older 15-sample, 4-channel layout.
void readFormat(const ModuleImage& image, SongHeader& song)
{
    song.channelCount = 4;
    song.slotCount = 16;
    for (const Format& format : TaggedFormats) {
        if (std::memcmp(&image.bytes[TagOffset], format.tag, sizeof format.tag) == 0) {
            song.channelCount = format.channelCount;
            song.slotCount = SampleSlotCount;
        }
    }
}

// Reads one sample header, repairing a loop that does not fit the sample.
// Lengths are left in bytes; the caller converts them to fixed point.
// Returns the repairs it made, as LoopRepair flags.
std::uint8_t readSampleHeader(const ModuleImage& image, unsigned slotNumber, SampleSlot& slot)
{
    const std::uint32_t header = sampleHeaderOffset(slotNumber);
    const std::uint32_t length = image.wordAt(header + SampleLengthField) * 2;
    std::uint32_t repeatStart = image.wordAt(header + SampleRepeatStartField) * 2;
    std::uint32_t repeatLength = image.wordAt(header + SampleRepeatLengthField) * 2;

    slot.length = length;
    slot.finetune = image.byteAt(header + SampleFinetuneField) & 0x7F;
    const std::uint8_t volume = image.byteAt(header + SampleVolumeField) & 0x7F;
    slot.volume = volume > 64 ? 64 : volume;

    std::uint8_t repairs = 0;
    if (repeatLength == 2) {
        repeatLength = 0; // the format's way of saying "no loop"
    }
    if (repeatLength > length) {
        repeatLength = length;
        repairs |= LoopShortened;
    }
    if (repeatStart + repeatLength > length) {
        repeatStart = length - repeatLength;
        repairs |= LoopMovedInside;
    }
    slot.loopEnd = repeatLength != 0 ? repeatStart + repeatLength : 0;
    slot.loopLength = repeatLength;
    return repairs;
}

} // namespace

ParseReport parseModule(Module& module)
{
    const ModuleImage& image = module.image;
    SongHeader& song = module.song;
    SampleTable& samples = module.samples;
    samples = {}; // slot 0 and the slots past slotCount stay empty

    readFormat(image, song);
    song.patternSize = song.channelCount * RowsPerPattern * CellSize;

    ParseReport report{song.channelCount, song.slotCount, {}, false};
    for (unsigned slot = 1; slot < song.slotCount; ++slot) {
        report.loopRepairs[slot] = readSampleHeader(image, slot, samples.slots[slot]);
    }

    const std::uint32_t songLengthOffset = sampleHeaderOffset(song.slotCount);
    song.songLength = image.byteAt(songLengthOffset);
    song.orderTable = songLengthOffset + 2; // past the unused restart byte
    song.patternBase = song.orderTable + OrderTableEntries + (song.slotCount == SampleSlotCount ? 4 : 0);

    std::uint32_t highestPattern = 0;
    for (std::uint32_t entry = 0; entry < OrderTableEntries; ++entry) {
        const std::uint32_t pattern = module.orderEntry(entry);
        highestPattern = pattern > highestPattern ? pattern : highestPattern;
    }
    song.patternCount = highestPattern + 1;

    std::uint32_t start = song.patternBase + song.patternCount * song.patternSize;
    for (unsigned slotNumber = 1; slotNumber < song.slotCount; ++slotNumber) {
        SampleSlot& slot = samples.slots[slotNumber];
        slot.start = start;
        start += slot.length;
        slot.length *= FractionOne;
        slot.loopLength *= FractionOne;
        slot.loopEnd *= FractionOne;
    }
    report.playable = song.songLength != 0;
    return report;
}

} // namespace qelmin
