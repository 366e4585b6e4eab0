/*
 * Maps formats to their names and back through one table, which also serves the messages and the
 * reading of file name extensions. A format missing from the table would have an empty name and
 * could not be chosen by name.
 */
#include "file_format.h"

#include <array>
#include <filesystem>

namespace qelmin::render {
namespace {

struct Named {
    FileFormat format;
    std::string_view name;
};

// The order here is the order in which messages list the names.
constexpr std::array<Named, 6> Formats{{
    {FileFormat::Wav, "wav"},
    {FileFormat::Flac, "flac"},
    {FileFormat::Opus, "opus"},
    {FileFormat::Vorbis, "ogg"},
    {FileFormat::Mp3, "mp3"},
    {FileFormat::Raw, "raw"},
}};

} // namespace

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

std::string knownFormatNames(std::string_view prefix)
{
    std::string names;
    for (std::size_t i = 0; i < Formats.size(); ++i) {
        // Nothing before the first name, " or " before the last, a comma before the others; with
        // the prefix "." the text ends in ".mp3 or .raw".
        names += i == 0 ? "" : i + 1 == Formats.size() ? " or " : ", ";
        names += prefix;
        names += Formats[i].name;
    }
    return names;
}

NamedFormat formatOfName(const std::string& output)
{
    const std::string extension = std::filesystem::path{output}.extension().string();
    // The extension includes its dot, so both "song" and "song." count as having none.
    if (extension.size() <= 1) {
        return {};
    }
    // Drops the dot: "song.flac" looks up "flac". The comparison is exact, so "FLAC" is unknown.
    const std::optional<FileFormat> format = formatNamed(std::string_view{extension}.substr(1));
    return {format, !format.has_value()};
}

bool holdsTwentyFourBits(FileFormat format)
{
    return format == FileFormat::Wav || format == FileFormat::Raw || format == FileFormat::Flac;
}

} // namespace qelmin::render
