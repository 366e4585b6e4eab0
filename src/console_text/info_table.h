#pragma once

#include <cstdint>
#include <span>

#include "console_text/text_line.h"
#include "module/song_info.h"
#include "output/song_parts.h"

namespace qelmin {

// Room for the longest table: a file name as long as a system allows, an
// order list of 255 entries, a song line for each and 31 samples' rows.
using InfoText = TextLine<32768>;

// A line of the table beyond the song's own ("loudness:", its value).
struct InfoLine {
    const char* label;
    const char* value;
};

// The song information for people to read, as `qelmin-render --info` prints
// it: the file, title, format, song length, patterns, order list and the
// pass from entry 0 (no frames: the song is empty), a line for each of
// `songs` where there are several, the `extra` lines, then a row for each
// sample, each line ended by '\n', and an empty line last.
[[nodiscard]] InfoText infoTable(const char* file, const SongInfo& song, const SongPasses& pass,
                                 std::span<const SongPart> songs, std::span<const InfoLine> extra = {});

// A frame count as a time in the song, M:SS.sss (minutes as many as it
// takes), to the nearest millisecond.
using SongTimeText = TextLine<32>;
[[nodiscard]] SongTimeText songTimeText(std::uint64_t frames);

} // namespace qelmin
