/*
 * Turns a list of channels into a mask with bit 0 for channel 1, and finds the highest channel in
 * such a mask. parseChannelList cuts the text at its commas and each item at its first dash, and
 * parseChannel checks each number. The first error ends the reading, with `channels` perhaps
 * partly filled.
 */
#include "command_options/channel_list.h"

#include <algorithm>
#include <cstdlib>

namespace qelmin {
namespace {

// One channel number of the list; the reason it is none, or empty.
std::string parseChannel(const std::string& text, unsigned& channel)
{
    // The limit of three digits keeps the conversion from overflowing; "012" still reads as 12.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 3) {
        return "'" + text + "' is not a channel number";
    }
    channel = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    if (channel == 0) {
        return "channels are numbered from 1, so there is no channel 0";
    }
    if (channel > MaxChannelCount) {
        return "there is no channel " + text + ": a module has at most " + std::to_string(MaxChannelCount);
    }
    return {};
}

} // namespace

std::string parseChannelList(const std::string& text, ChannelMask& channels)
{
    if (text.empty()) {
        return "the list of channels is empty";
    }
    channels = 0;
    // The items between the commas; none after a comma at the end, which is
    // refused below once the items before it are read.
    for (std::size_t start = 0; start < text.size();) {
        // Without another comma the item runs to the end of the text, and `start` then passes it
        // and ends the loop.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        start = comma + 1;
        const std::size_t dash = item.find('-');
        unsigned first = 0;
        unsigned last = 0;
        std::string error = parseChannel(item.substr(0, dash), first);
        if (error.empty()) {
            // In "1-2-3" the part after the first dash is "2-3", which parseChannel refuses.
            error = dash == std::string::npos ? std::string{} : parseChannel(item.substr(dash + 1), last);
        }
        if (!error.empty()) {
            return error;
        }
        if (dash == std::string::npos) {
            last = first;
        } else if (last < first) {
            return "the range " + item + " runs backwards";
        }
        for (unsigned channel = first; channel <= last; ++channel) {
            // "1-3,5" sets bits 0, 1, 2 and 4, which makes 23.
            channels = static_cast<ChannelMask>(channels | 1u << (channel - 1));
        }
    }
    if (text.back() == ',') {
        return "'" + text + "' ends with a comma";
    }
    return {};
}

unsigned highestChannel(ChannelMask channels)
{
    unsigned highest = 0;
    for (unsigned channel = 0; channel < MaxChannelCount; ++channel) {
        // Going upwards, the last bit found wins: 23 gives 5.
        highest = inMask(channels, channel) ? channel + 1 : highest;
    }
    return highest;
}

} // namespace qelmin
