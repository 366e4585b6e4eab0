/*
 * Turns one input and the options into the list of outputs to write. outputsFor walks the songs
 * and, for stems, the channels inside each song, and asks outputName for every name. A number of 0
 * passed down means that the song or the channel does not appear in the name.
 */
#include "output_files/output_names.h"

#include <filesystem>

namespace qelmin::render {
namespace {

// Pads but never cuts: 7 gives "07" and 123 gives "123".
std::string twoDigits(unsigned number)
{
    std::string text{number < 10 ? "0" : ""};
    text += std::to_string(number);
    return text;
}

// The search resumes after the inserted text, so text just put in is not searched again.
void replaceEach(std::string& name, const char* mark, const std::string& by)
{
    const std::string_view marked{mark};
    for (std::size_t at = name.find(marked); at != std::string::npos; at = name.find(marked, at + by.size())) {
        name.replace(at, marked.size(), by);
    }
}

// The output of song `song` and channel `channel`, each 0 where the output
// is not one of several.
std::string outputName(const Options& options, const std::string& input, unsigned song, unsigned channel)
{
    if (!options.output.empty()) {
        std::string name = options.output;
        // With song 0 a "%s" stays in the name as typed, and likewise "%c" with channel 0.
        if (song != 0) {
            replaceEach(name, "%s", twoDigits(song));
        }
        if (channel != 0) {
            replaceEach(name, "%c", twoDigits(channel));
        }
        return name;
    }
    // Appended: GCC 12 at -O3 warns falsely of "." + a string.
    std::string extension;
    if (song != 0) {
        extension += ".s";
        extension += twoDigits(song);
    }
    if (channel != 0) {
        extension += ".ch";
        extension += twoDigits(channel);
    }
    extension += ".";
    extension += options.encode.format->extension;
    // Only the last extension goes, so "a.b.mod" becomes "a.b.flac", in the input's folder.
    return std::filesystem::path{input}.replace_extension(extension).string();
}

} // namespace

std::vector<OutputName> outputsFor(const Options& options, const std::string& input, unsigned channels,
                                   const std::vector<unsigned>& songNumbers)
{
    std::vector<OutputName> outputs;
    for (std::size_t song = 0; song < songNumbers.size(); ++song) {
        if (!options.stems) {
            // The name takes the song's number, while the entry keeps its index in songNumbers.
            outputs.push_back({outputName(options, input, songNumbers[song], 0), song, 0});
            continue;
        }
        for (unsigned channel = 1; channel <= channels; ++channel) {
            outputs.push_back({outputName(options, input, songNumbers[song], channel), song, channel});
        }
    }
    return outputs;
}

} // namespace qelmin::render
