#pragma once

#include <string>
#include <vector>

namespace qelmin::render {

// The songs of a module that --subsong asks for.
struct SongChoice {
    std::vector<unsigned> numbers; // from 1, in order
    std::string error;             // why `asked` names none of the module's songs; empty when it does
};

// The songs `asked` (a number from 1, or AllSongs) names of the `count`
// songs that `input` holds.
[[nodiscard]] SongChoice chooseSongs(const std::string& asked, unsigned count, const std::string& input);

} // namespace qelmin::render
