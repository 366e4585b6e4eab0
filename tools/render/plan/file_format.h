#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qelmin::render {

class Encoder;
class OutputFile;
struct EncodeSettings;
struct Tags;

// The kinds of file qelmin-render writes.
enum class FileFormat {
    Wav,    // RIFF/WAVE PCM, the exact render by default
    Raw,    // the bare little-endian frames
    Flac,   // lossless
    Opus,   // Ogg Opus, always at 48,000 Hz
    Vorbis, // Ogg Vorbis
    Mp3,
    Events, // the notes and rows played, as JSON Lines, instead of the sound
    Midi,   // the notes played, as a Standard MIDI File
};

// An encoder of one format: the encoder for `settings` writing `frames`
// frames to `output` with `tags`, or null with the reason in `error`.
using MakeEncoder = std::unique_ptr<Encoder>(const EncodeSettings& settings, const Tags& tags, std::uint64_t frames,
                                             OutputFile& output, std::string& error);

// The encoder of a format that holds sound; null for the formats of notes,
// which the notes' own writers write.
[[nodiscard]] MakeEncoder* formatEncoder(FileFormat format);

// Whether the format's tags carry ReplayGain, which a render then measures.
[[nodiscard]] bool carriesReplayGain(FileFormat format);

// Each format's name for --format.
[[nodiscard]] std::string_view formatName(FileFormat format);

// The extension of the format's default output names, after the input's
// name ("song.flac", "song.events.jsonl"); its last part names the format
// in an -o name.
[[nodiscard]] std::string_view formatExtension(FileFormat format);

// Whether the format holds the notes played rather than the sound.
[[nodiscard]] bool holdsNotes(FileFormat format);

// The format --format NAME names; none for an unknown name.
[[nodiscard]] std::optional<FileFormat> formatNamed(std::string_view name);

// "wav, flac, opus, ogg, mp3, raw, events or midi": the names for messages;
// with `extensions`, the extensions an -o name ends in (".wav", ".jsonl").
[[nodiscard]] std::string knownFormatNames(bool extensions = false);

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
