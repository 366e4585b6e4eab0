#include "module/not_a_module.h"

#include <cstring>

#include "module/file_layout.h"

namespace qelmin {
namespace {

struct Signature {
    std::uint32_t offset;
    const char* bytes; // compared without its terminating zero
    const char* format;
};

// Where other trackers' files say what they are.
constexpr Signature OtherFormats[] = {
    {0, "Extended Module: ", "XM"},
    {44, "SCRM", "S3M"},
    {0, "IMPM", "IT"},
    {0, "MTM\x10", "MTM"},
    {0, "MMD0", "MED"},
    {0, "MMD1", "MED"},
    {0, "MMD2", "MED"},
    {0, "MMD3", "MED"},
    {0, "OKTASONG", "Oktalyzer"},
    {0, "FAR\xFE", "FAR"},
    {0, "MAS_UTrack_V00", "ULT"},
    {0, "DBM0", "DigiBooster Pro"},
    {44, "PTMF", "PTM"},
    {0, "THX", "AHX"},
    {0, "HVL", "HivelyTracker"},
    {0, "MO3", "MO3"},
};

// The bytes before the patterns of the 15-sample layout, the smaller one:
// its sample headers, the song length and restart bytes, the order table.
constexpr std::uint32_t UntaggedSlotCount = 16;
constexpr std::uint32_t SmallestHeader = sampleHeaderOffset(UntaggedSlotCount) + 2 + OrderTableEntries;

const char* otherFormatOf(const ModuleImage& image, std::uint64_t fileSize)
{
    for (const Signature& signature : OtherFormats) {
        const std::size_t length = std::strlen(signature.bytes);
        if (signature.offset + length <= fileSize &&
            std::memcmp(&image.bytes[signature.offset], signature.bytes, length) == 0) {
            return signature.format;
        }
    }
    return nullptr;
}

// The end of the last sample's bytes, as the parse laid them out.
std::uint64_t contentSize(const Module& module)
{
    const SampleSlot& last = module.samples.slots[module.song.slotCount - 1];
    return std::uint64_t{last.start} + last.length / FractionOne;
}

} // namespace

ModuleVerdict judgeModuleFile(const Module& module, const ParseReport& report, std::uint64_t fileSize)
{
    const bool tagged = report.slotCount == SampleSlotCount;
    if (!tagged) {
        if (const char* format = otherFormatOf(module.image, fileSize); format != nullptr) {
            return {NotAModule::OtherFormat, format, 0};
        }
        if (fileSize < SmallestHeader) {
            return {NotAModule::ShorterThanHeader, nullptr, 0};
        }
    }
    if (!report.playable) {
        return {NotAModule::EmptySong, nullptr, 0};
    }
    if (const std::uint64_t needed = contentSize(module); !tagged && fileSize < needed) {
        return {NotAModule::ShorterThanContent, nullptr, needed};
    }
    return {NotAModule::None, nullptr, 0};
}

} // namespace qelmin
