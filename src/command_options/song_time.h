#pragma once

#include <cstdint>
#include <string>

namespace qelmin {

// A time in the song as the command line gives it, as the nearest frame:
// seconds ("75", "75.25"), or minutes and seconds ("1:15.25", the seconds
// below 60). False when the text is neither.
[[nodiscard]] bool parseSongTime(const std::string& text, std::uint64_t& frame);

// Seconds alone, as --seconds takes them.
[[nodiscard]] bool parseSeconds(const std::string& text, std::uint64_t& frames);

} // namespace qelmin
