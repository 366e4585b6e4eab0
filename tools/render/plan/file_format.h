#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/player.h"

namespace qelmin::render {

class Encoder;
class OutputFile;
struct EncodeSettings;
struct ReplayGain;
struct Tags;

// The encoder of a format of sound: the encoder for `settings` writing
// `frames` frames to `output` with `tags`, or null with the reason in `error`.
using MakeEncoder = std::unique_ptr<Encoder>(const EncodeSettings& settings, const Tags& tags, std::uint64_t frames,
                                             OutputFile& output, std::string& error);

// The writer of a format of notes: the notes of `frames` frames of
// `player`, placed where the render starts, with the channels in `muted`
// left out; the error, or empty.
using WriteNotes = std::string(OutputFile& output, Player& player, std::uint64_t frames, ChannelMask muted,
                               std::atomic<std::uint64_t>& framesDone);

// Adds the ReplayGain to a finished file of the format; the error, or empty.
using AddReplayGain = std::string(const std::string& file, const ReplayGain& gain);

// What a format takes of --bitrate, in kb/s.
struct BitrateRange {
    unsigned lowest;
    unsigned highest;
    unsigned byDefault;
};

// A kind of file qelmin-render writes: all that tells the formats apart,
// one line each in the formats' table, so that the options' checks, the
// encode settings and the render read it from here.
struct FileFormat {
    std::string_view name;      // for --format and messages
    std::string_view extension; // of the default names ("song.events.jsonl"); its last part names the format in -o
    std::string_view gloss;     // what a message of an option adds to the name: " (Vorbis)"
    MakeEncoder* encoder = nullptr; // the sound's; null for a format of notes
    WriteNotes* notes = nullptr;    // the notes'; null for a format of sound
    bool twentyFourBits = false;    // takes --bits 24
    std::optional<unsigned> flacLevel; // --flac-level's default; none: takes no --flac-level
    std::optional<double> quality;     // --quality's default; none: takes no --quality
    std::optional<BitrateRange> bitrate; // none: takes no --bitrate
    unsigned onlyRate = 0;               // the one rate it is made at; 0: --rate's
    std::span<const unsigned> rates;     // the rates it holds; empty: any --rate takes
    bool replayGain = false;             // its tags carry ReplayGain, which a render then measures
    AddReplayGain* gainAfter = nullptr;  // where a finished file can take its gain after the audio
    std::uint64_t (*mostFrames)(unsigned frameBytes) = nullptr; // the most a file holds; null: no bound
    bool text = false;                   // a terminal may show it

    [[nodiscard]] bool holdsNotes() const { return notes != nullptr; }
};

// Every format, in the order messages name them; the first is the one
// written where nothing names one.
[[nodiscard]] std::span<const FileFormat> fileFormats();

// The format --format NAME names; null for an unknown name.
[[nodiscard]] const FileFormat* formatNamed(std::string_view name);

// "wav, flac, opus, ogg, mp3, raw, events or midi": the names for messages;
// with `extensions`, the extensions an -o name ends in (".wav", ".jsonl").
[[nodiscard]] std::string knownFormatNames(bool extensions = false);

// `items` as a sentence lists them, the last joined by `last`: "a, b or c".
[[nodiscard]] std::string listed(const std::vector<std::string>& items, std::string_view last);

// "opus and mp3 output": the formats `takes` holds true of, for the message
// of an option given to another.
[[nodiscard]] std::string formatsTaking(bool (*takes)(const FileFormat& format));

// What an output's name says of its format: none for a name without an
// extension (standard output, a device), the format of a known extension,
// or `unknown` set for any other.
struct NamedFormat {
    const FileFormat* format = nullptr;
    bool unknown = false;
};
[[nodiscard]] NamedFormat formatOfName(const std::string& output);

} // namespace qelmin::render
