#pragma once

#include <cstdint>
#include <string>

#include "output/player.h"

namespace qelmin {

// Digits only, read as a count; false for anything else, or past 64 bits.
[[nodiscard]] bool parseCount(const std::string& text, std::uint64_t& count);

// The values that the player's and qelmin-render's options share, each read
// into its setting. Each returns what the option needs, as its message goes
// on after "option '--volume' needs " ("a percentage from 0 to 100, not
// '120'"), or empty when the value is good.
[[nodiscard]] std::string readPercentage(const std::string& value, unsigned& percent);
// A number of passes from 1; with `orForever`, also "inf", read as 0.
[[nodiscard]] std::string readPassCount(const std::string& value, unsigned& passes, bool orForever);
[[nodiscard]] std::string readSongTime(const std::string& value, std::uint64_t& frame);
[[nodiscard]] std::string readChannelList(const std::string& value, ChannelMask& channels);

inline constexpr const char* ForeverPasses = "inf"; // --loops's value for play without end

} // namespace qelmin
