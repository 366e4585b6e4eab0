#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qelmin::render {

struct Options {
    std::string input;
    std::string output;                  // "-": standard output
    std::optional<std::uint64_t> frames; // unset: one pass of the song
    bool raw = false;
    bool quiet = false;
    bool help = false;
};

// What the command line asks for, or the reason it makes no sense.
struct ParsedOptions {
    Options options;
    std::string error; // empty when the command line is good
};

[[nodiscard]] ParsedOptions parseOptions(int argc, char** argv);

// The default output name: the input's with its extension replaced.
[[nodiscard]] std::string defaultOutputFor(const std::string& input, bool raw);

extern const char* const UsageText;

} // namespace qelmin::render
