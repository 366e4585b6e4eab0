#pragma once

#include <cstdint>

#include "console_text/text_line.h"
#include "module/song_info.h"

namespace qelmin {

// One pass of the song as the information table tells it.
struct PassFacts {
    std::uint64_t frames; // 0: the song is empty
    bool complete;        // false: still playing when measuring stopped
    std::uint32_t restartOrder;
};

// Room for the longest table: a file name as long as a system allows, an
// order list of 255 entries and 31 samples' rows.
using InfoText = TextLine<12288>;

// The song information for people to read, as `qelmin-render --info` prints
// it: the file, title, format, song length, patterns, order list and pass,
// then a row for each sample, each line ended by '\n', and an empty line last.
[[nodiscard]] InfoText infoTable(const char* file, const SongInfo& song, const PassFacts& pass);

} // namespace qelmin
