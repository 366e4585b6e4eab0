#pragma once

#include <string>

#include "plan/file_format.h"
#include "replay/audio_format.h"

namespace qelmin::render {

struct Options;

inline constexpr unsigned MinRate = 8000;
inline constexpr unsigned MaxRate = 192000;

// How the output is written: its format and what the format's options ask,
// its defaults where they are silent.
struct EncodeSettings {
    const FileFormat* format = nullptr; // set with the rest when the command line is settled
    unsigned rate = FramesPerSecond;
    unsigned bits = 16;   // per sample, 24 only where the format holds it
    unsigned flacLevel = 0;
    unsigned bitrate = 0; // kb/s
    double quality = 0;   // Vorbis's, −1 … 10
};

// Settles `options.encode.format` from --format, --raw and the -o name's extension,
// checks that every format option given applies to it and lies in its
// range, and sets `options.encode` to the settings they ask for, the
// format's defaults where they are silent; the error, or empty.
[[nodiscard]] std::string settleFormat(Options& options);

} // namespace qelmin::render
