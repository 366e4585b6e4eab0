#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loudness/loudness.h"

#include "module/song_info.h"
#include "output/song_parts.h"
#include "output/song_pass.h"

namespace qelmin::render {

// What --info tells of one module.
struct ModuleFacts {
    std::string file;
    SongInfo song;
    SongPasses pass; // one pass from load
    std::vector<SongPart> songs; // the songs of findSongParts, the first's pass that one; none for an empty song
    std::optional<Loudness> loudness; // of that pass, when asked for
};

// A table for people to read, ending with a blank line.
[[nodiscard]] std::string infoTable(const ModuleFacts& facts);

// One JSON object on one line, ending with a newline.
[[nodiscard]] std::string infoJson(const ModuleFacts& facts);

// `text` as a JSON string, quotes included: quotes, backslashes and control
// characters escaped, and bytes that are not UTF-8 (a file name can hold
// any) as U+FFFD, so the result is always valid JSON.
[[nodiscard]] std::string jsonString(const std::string& text);

} // namespace qelmin::render
