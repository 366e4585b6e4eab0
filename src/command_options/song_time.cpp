/*
 * Reads times as decimal seconds or as minutes and seconds, and turns them into frame numbers.
 * Both forms go through parseDecimal and nearestFrame, so "1:15.25" and "75.25" give the same
 * frame.
 */
#include "command_options/song_time.h"

#include <cmath>
#include <cstdlib>

#include "replay/audio_format.h"

namespace qelmin {
namespace {

constexpr double LongestTime = 1e13; // seconds: frame counts stay far inside 64 bits

// Decimal seconds, digits with at most one point.
bool parseDecimal(const std::string& text, double& seconds)
{
    // Keeps out signs, exponents and words such as "inf", which strtod would take; ".5" and "5."
    // pass.
    if (text.empty() || text == "." || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find('.') != text.rfind('.')) {
        return false;
    }
    seconds = std::strtod(text.c_str(), nullptr);
    return seconds < LongestTime;
}

std::uint64_t nearestFrame(double seconds)
{
    return static_cast<std::uint64_t>(std::round(seconds * FramesPerSecond));
}

} // namespace

bool parseSeconds(const std::string& text, std::uint64_t& frames)
{
    double seconds = 0;
    if (!parseDecimal(text, seconds)) {
        return false;
    }
    frames = nearestFrame(seconds);
    return true;
}

bool parseSongTime(const std::string& text, std::uint64_t& frame)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return parseSeconds(text, frame);
    }
    const std::string minutes = text.substr(0, colon);
    double seconds = 0;
    // Nine digits of minutes are at most about 6e10 seconds, well below LongestTime.
    if (minutes.empty() || minutes.find_first_not_of("0123456789") != std::string::npos ||
        minutes.size() > 9 || !parseDecimal(text.substr(colon + 1), seconds) || seconds >= 60) {
        return false;
    }
    // Minutes and seconds are added before rounding, so it happens just once.
    frame = nearestFrame(std::strtod(minutes.c_str(), nullptr) * 60 + seconds);
    return true;
}

} // namespace qelmin
