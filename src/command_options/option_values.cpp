/*
 * Reads option values from text, each reader returning an empty string or the words that complete
 * an error message. They set their result only from a good value, except that readChannelList may
 * leave a partly filled mask.
 */
#include "command_options/option_values.h"

#include <cerrno>
#include <cstdlib>

#include "command_options/channel_list.h"
#include "command_options/song_time.h"
#include "output/output_volume.h"
#include "output/stereo_separation.h"

namespace qelmin {
namespace {

std::string notThe(const std::string& value) { return ", not '" + value + "'"; }

} // namespace

bool parseCount(const std::string& text, std::uint64_t& count)
{
    // This also refuses the signs and leading spaces that strtoull would accept.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // Overflow shows only in errno, which strtoull does not reset on success, so an old error
    // would refuse a good number.
    errno = 0;
    count = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

std::string readPercentage(const std::string& value, unsigned& percent)
{
    static_assert(FullVolume == FullSeparation, "volume and separation share one range of percentages");
    std::uint64_t number = 0;
    // Compared in 64 bits, before the narrowing: 4294967396 would otherwise turn into 100.
    if (!parseCount(value, number) || number > FullVolume) {
        return "a percentage from 0 to " + std::to_string(FullVolume) + notThe(value);
    }
    percent = static_cast<unsigned>(number);
    return {};
}

std::string readPassCount(const std::string& value, unsigned& passes, bool orForever)
{
    if (orForever && value == ForeverPasses) {
        passes = 0;
        return {};
    }
    std::uint64_t number = 0;
    // A typed 0 is refused because 0 stands for playing without end.
    if (!parseCount(value, number) || number == 0 || number > 0xFFFFFFFFu) {
        return std::string{"a number of passes from 1 up"} + (orForever ? " or inf" : "") + notThe(value);
    }
    passes = static_cast<unsigned>(number);
    return {};
}

std::string readSongTime(const std::string& value, std::uint64_t& frame)
{
    return parseSongTime(value, frame) ? std::string{} : "a time in seconds or as M:SS.sss" + notThe(value);
}

std::string readChannelList(const std::string& value, ChannelMask& channels)
{
    const std::string reason = parseChannelList(value, channels);
    return reason.empty() ? reason : "channels numbered from 1, as in 1-3,5: " + reason;
}

} // namespace qelmin
