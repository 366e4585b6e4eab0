#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qelmin::render {

// The kinds of file qelmin-render writes.
enum class FileFormat {
    Wav,    // RIFF/WAVE PCM, the exact render by default
    Raw,    // the bare little-endian frames
    Flac,   // lossless
    Opus,   // Ogg Opus, always at 48,000 Hz
    Vorbis, // Ogg Vorbis
    Mp3,
};

// Each format's name for --format, which is also its file name extension.
[[nodiscard]] std::string_view formatName(FileFormat format);

// The format --format NAME names; none for an unknown name.
[[nodiscard]] std::optional<FileFormat> formatNamed(std::string_view name);

// "wav, flac, opus, ogg, mp3 or raw": the names for messages, each after
// `prefix` ("." for the extensions).
[[nodiscard]] std::string knownFormatNames(std::string_view prefix = "");

// What an output's name says of its format: none for a name without an
// extension (standard output, a device), the format of a known extension,
// or `unknown` set for any other.
struct NamedFormat {
    std::optional<FileFormat> format;
    bool unknown = false;
};
[[nodiscard]] NamedFormat formatOfName(const std::string& output);

// Whether the format can hold 24-bit samples (--bits 24).
[[nodiscard]] bool holdsTwentyFourBits(FileFormat format);

} // namespace qelmin::render
