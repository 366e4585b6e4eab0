#include <cstdio>

#include "encoders/note_outputs.h"
#include "encoders/song_notes.h"
#include "output/note_events.h"

namespace qelmin::render {
namespace {

constexpr std::size_t FlushBytes = 1 << 16;

// A period in sixteenths as a decimal number, exact: at most four places.
std::string periodText(std::uint16_t period16)
{
    std::string text = std::to_string(period16 / 16);
    if (const unsigned sixteenths = period16 % 16; sixteenths != 0) {
        char places[8];
        std::snprintf(places, sizeof places, "%04u", sixteenths * 625);
        std::string fraction{places};
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text;
}

void appendLine(std::string& text, const SongEvent& event)
{
    char line[256];
    if (event.kind == SongEvent::Row) {
        std::snprintf(line, sizeof line, "{\"kind\": \"row\", \"frame\": %llu, \"order\": %u, \"pattern\": %u, \"row\": %u}\n",
                      static_cast<unsigned long long>(event.frame), event.order, event.pattern, event.row);
    } else {
        std::snprintf(line, sizeof line,
                      "{\"kind\": \"note\", \"frame\": %llu, \"channel\": %u, \"sample\": %u, \"period\": %s, "
                      "\"note\": %u, \"volume\": %u, \"end\": %llu}\n",
                      static_cast<unsigned long long>(event.frame), event.channel, event.sample,
                      periodText(event.period16).c_str(), midiNoteOf(event.period16), event.volume,
                      static_cast<unsigned long long>(event.end));
    }
    text += line;
}

std::string flush(OutputFile& output, std::string& text)
{
    std::string error = output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    text.clear();
    return error;
}

} // namespace

std::string writeEventLines(OutputFile& output, Player& player, std::uint64_t frames, ChannelMask muted,
                            std::atomic<std::uint64_t>& framesDone)
{
    std::string text;
    std::string error = walkSongEvents(player, frames, muted, framesDone, [&](const SongEvent& event) {
        appendLine(text, event);
        return text.size() >= FlushBytes ? flush(output, text) : std::string{};
    });
    return error.empty() ? flush(output, text) : error;
}

} // namespace qelmin::render
