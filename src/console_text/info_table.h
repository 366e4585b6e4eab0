#pragma once

#include <cstddef>
#include <cstdint>

#include "module/song_info.h"

namespace qelmin {

// One pass of the song as the information table tells it.
struct PassFacts {
    std::uint64_t frames; // 0: the song is empty
    bool complete;        // false: still playing when measuring stopped
    std::uint32_t restartOrder;
};

// Takes one line of the table, without its line end.
using InfoLineSink = void (*)(void* context, const char* line, std::size_t length);

// The song information for people to read, as `qelmin-render --info` prints
// it: the file, title, format, song length, patterns, order list and pass,
// then a row for each sample, and an empty line last. Made in fixed buffers
// (a line is cut at 6 KB), handed out line by line.
void writeInfoTable(const char* file, const SongInfo& song, const PassFacts& pass, InfoLineSink sink,
                    void* context);

} // namespace qelmin
