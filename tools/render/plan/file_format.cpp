#include "plan/file_format.h"

#include <array>
#include <filesystem>

namespace qelmin::render {
namespace {

struct Named {
    FileFormat format;
    std::string_view name;
    std::string_view extension;
};

constexpr std::array<Named, 8> Formats{{
    {FileFormat::Wav, "wav", "wav"},
    {FileFormat::Flac, "flac", "flac"},
    {FileFormat::Opus, "opus", "opus"},
    {FileFormat::Vorbis, "ogg", "ogg"},
    {FileFormat::Mp3, "mp3", "mp3"},
    {FileFormat::Raw, "raw", "raw"},
    {FileFormat::Events, "events", "events.jsonl"},
    {FileFormat::Midi, "midi", "mid"},
}};

// The part of an extension that an -o name ends in.
std::string_view lastPart(std::string_view extension)
{
    return extension.substr(extension.rfind('.') + 1);
}

} // namespace

std::string_view formatExtension(FileFormat format)
{
    for (const Named& named : Formats) {
        if (named.format == format) {
            return named.extension;
        }
    }
    return {};
}

bool holdsNotes(FileFormat format)
{
    return format == FileFormat::Events || format == FileFormat::Midi;
}

std::string_view formatName(FileFormat format)
{
    for (const Named& named : Formats) {
        if (named.format == format) {
            return named.name;
        }
    }
    return {};
}

std::optional<FileFormat> formatNamed(std::string_view name)
{
    for (const Named& named : Formats) {
        if (named.name == name) {
            return named.format;
        }
    }
    return std::nullopt;
}

std::string knownFormatNames(bool extensions)
{
    std::string names;
    for (std::size_t i = 0; i < Formats.size(); ++i) {
        names += i == 0 ? "" : i + 1 == Formats.size() ? " or " : ", ";
        if (extensions) {
            names += ".";
            names += lastPart(Formats[i].extension);
        } else {
            names += Formats[i].name;
        }
    }
    return names;
}

NamedFormat formatOfName(const std::string& output)
{
    const std::string extension = std::filesystem::path{output}.extension().string();
    if (extension.size() <= 1) {
        return {};
    }
    for (const Named& named : Formats) {
        if (lastPart(named.extension) == std::string_view{extension}.substr(1)) {
            return {named.format, false};
        }
    }
    return {std::nullopt, true};
}

bool holdsTwentyFourBits(FileFormat format)
{
    return format == FileFormat::Wav || format == FileFormat::Raw || format == FileFormat::Flac;
}

} // namespace qelmin::render
