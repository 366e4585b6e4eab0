/*
 * Turns the facts gathered on one module into text, either a table for people or one line of JSON.
 * Results are returned as strings, with nothing printed and no state kept between calls. The JSON
 * is joined by hand from fragments, so a helper's commas and brackets must fit the place where its
 * text goes. The file name, title, tag and sample names pass through jsonString, which asks the
 * UTF-8 check what it can copy as it stands. Without a loudness measurement the table lacks its
 * extra lines and the JSON its four loudness fields.
 */
#include "command_line/info_report.h"

#include <cstdio>

#include "console_text/info_table.h"

namespace qelmin::render {
namespace {

// The length of the UTF-8 sequence starting at `at`, or 0 when none does
// (bad lead byte, missing or bad continuation, overlong form, surrogate, or
// beyond U+10FFFF).
std::size_t utf8SequenceAt(const std::string& text, std::size_t at)
{
    // Where plain char is signed, a byte such as 0xC3 would be negative and fail the range
    // comparisons below.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong forms, and
    // 0xF5 upwards would pass U+10FFFF, so all of these give 0.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5                   ? 4
                                                                             : 0;
    // Must come before the loop, which reads up to length - 1 bytes further: E2 82 at the end of
    // the text wants 3 bytes, has 2, and is refused here.
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    const unsigned second = length > 1 ? byte(at + 1) : 0x80;
    // After E0 a second byte below A0 would encode less than U+0800, and after F0 one below 90
    // less than U+10000, both of which have shorter forms; F4 90 would already be U+110000.
    const bool overlongOrOutside = (lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90) ||
                                   (lead == 0xF4 && second >= 0x90);
    // ED A0 is where U+D800, the first surrogate, would begin.
    const bool surrogate = lead == 0xED && second >= 0xA0;
    return overlongOrOutside || surrogate ? 0 : length;
}

// The order list as numbers between separators. Strings here are appended to,
// not begun with "literal" + std::string, which GCC 12 at -O3 warns about
// falsely (-Wrestrict).
std::string orderList(const SongInfo& song, const char* separator)
{
    std::string orders;
    for (std::uint32_t i = 0; i < song.songLength; ++i) {
        if (i != 0) {
            orders += separator;
        }
        orders += std::to_string(song.orders[i]);
    }
    return orders;
}

} // namespace

std::string jsonString(const std::string& text)
{
    std::string json = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceAt(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 0) {
            json += "\xEF\xBF\xBD"; // U+FFFD
            // Skips one byte only, so that a valid character right after a bad byte is kept. A
            // cut-off E2 82 therefore becomes two U+FFFD.
            ++at;
            continue;
        }
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else {
            json.append(text, at, length);
        }
        at += length;
    }
    return json + "\"";
}

namespace {

std::string decimal(double value, const char* unit = "")
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%s", value, unit);
    return text;
}

std::string loudnessText(const Loudness& loudness)
{
    // Returning here also guards the dereference of the optional below.
    if (!loudness.integrated) {
        return "none: the pass is silent, or too quiet to measure";
    }
    return decimal(*loudness.integrated, " LUFS") + " integrated, range " + decimal(loudness.range, " LU");
}

std::string peakText(double peak)
{
    // Zero has no value in decibels, so it is told in words.
    return peak == 0 ? std::string{"silent"} : decimal(peakDecibels(peak), " dBFS");
}

std::string peaksText(const Loudness& loudness)
{
    return "sample " + peakText(loudness.samplePeak) + ", true " + peakText(loudness.truePeak);
}

// The loudness fields of the JSON, a comma after each; none unless measured,
// null where silence has no value.
std::string loudnessFields(const ModuleFacts& facts)
{
    if (!facts.loudness) {
        return {};
    }
    const Loudness& loudness = *facts.loudness;
    // The value is computed and formatted even when it is not known, and then dropped: JSON has no
    // way to write infinity or NaN.
    const auto number = [](bool known, double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return known ? std::string{text} : std::string{"null"};
    };
    // The range depends on the integrated loudness being there, while each peak is judged on its
    // own.
    return "\"loudness_lufs\":" + number(loudness.integrated.has_value(), loudness.integrated.value_or(0)) +
           ",\"loudness_range_lu\":" + number(loudness.integrated.has_value(), loudness.range) +
           ",\"sample_peak_dbfs\":" + number(loudness.samplePeak > 0, peakDecibels(loudness.samplePeak)) +
           ",\"true_peak_dbfs\":" + number(loudness.truePeak > 0, peakDecibels(loudness.truePeak)) + ",";
}

// The songs as JSON objects between commas.
std::string songsJson(const std::vector<SongPart>& songs)
{
    std::string json;
    for (std::size_t k = 0; k < songs.size(); ++k) {
        const SongPasses& pass = songs[k].pass;
        json += k == 0 ? "{" : ",{";
        json += "\"number\":" + std::to_string(k + 1) + ",\"start_order\":" + std::to_string(songs[k].startOrder) +
                ",\"pass_frames\":" + std::to_string(pass.frames) +
                ",\"pass_complete\":" + (pass.complete ? "true" : "false") +
                ",\"restart_order\":" + std::to_string(pass.restartOrder) + "}";
    }
    return json;
}

} // namespace

std::string infoTable(const ModuleFacts& facts)
{
    // Declared outside the if because the extra lines are given pointers into these strings, which
    // must live until the call below.
    std::string loudness;
    std::string peaks;
    std::vector<InfoLine> extra;
    if (facts.loudness) {
        loudness = loudnessText(*facts.loudness);
        peaks = peaksText(*facts.loudness);
        extra = {{"loudness:", loudness.c_str()}, {"peaks:", peaks.c_str()}};
    }
    // The qualified name picks the outer namespace's function, not this one again.
    return qelmin::infoTable(facts.file.c_str(), facts.song, facts.pass, facts.songs, extra).c_str();
}

std::string infoJson(const ModuleFacts& facts)
{
    const SongInfo& song = facts.song;
    // The value goes in as raw JSON: callers quote text with jsonString first, and pass numbers,
    // null and arrays bare.
    const auto field = [](const char* name, const std::string& value) {
        return std::string{"\""} + name + "\":" + value;
    };
    std::string samples;
    // Samples are numbered from 1 but stored from 0; with none, the array comes out as [].
    for (unsigned n = 1; n <= song.sampleCount; ++n) {
        const SampleInfo& sample = song.samples[n - 1];
        samples += n == 1 ? "{" : ",{";
        samples += field("number", std::to_string(n)) + "," +
                   field("name", jsonString(sample.name.c_str())) + "," +
                   field("length", std::to_string(sample.length)) + "," +
                   field("loop_start", std::to_string(sample.loopStart)) + "," +
                   field("loop_length", std::to_string(sample.loopLength)) + "," +
                   field("volume", std::to_string(sample.volume)) + "," +
                   field("finetune", std::to_string(sample.finetune)) + "}";
    }
    std::string json{"{"};
    // The loudness fields bring their own trailing comma, so no comma is added after them, and an
    // empty result still leaves valid JSON.
    json += field("file", jsonString(facts.file)) + "," + field("title", jsonString(song.title.c_str())) + "," +
            field("format_tag", song.tagged ? jsonString(song.tag.c_str()) : "null") + "," +
            field("channels", std::to_string(song.channelCount)) + "," +
            field("sample_count", std::to_string(song.sampleCount)) + "," +
            field("song_length", std::to_string(song.songLength)) + "," +
            field("patterns", std::to_string(song.patternCount)) + "," +
            field("orders", std::string{"["} + orderList(song, ",") + "]") + "," +
            field("pass_frames", std::to_string(facts.pass.frames)) + "," +
            field("pass_complete", facts.pass.complete ? "true" : "false") + "," +
            field("restart_order", std::to_string(facts.pass.restartOrder)) + "," +
            field("subsongs", std::string{"["} + songsJson(facts.songs) + "]") + "," + loudnessFields(facts) +
            field("samples", std::string{"["} + samples + "]") + "}\n";
    return json;
}

} // namespace qelmin::render
