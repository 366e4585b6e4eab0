#pragma once

#include <string>
#include <vector>

namespace qelmin::platform {

// The song files a list of inputs names, in order, and what was said of the
// inputs that give none ("'songs': no module in this folder").
struct SongFiles {
    std::vector<std::string> names;
    std::vector<std::string> refusals;
};

// Each input a file (named on the command line, played whatever its name),
// a folder (every file below it named *.mod or mod.*, in any case, in name
// order, folder by folder), or a playlist (.m3u or .m3u8: one path a line,
// relative to the list's folder; lines starting with '#' are skipped). Only
// folders are listed and playlists read: no song file is opened.
[[nodiscard]] SongFiles songFilesOf(const std::vector<std::string>& inputs);

} // namespace qelmin::platform
