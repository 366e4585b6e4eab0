#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "command_line/options.h"

namespace qelmin::render {

// One output of an input: its name, the song it holds and the channel
// heard alone in it.
struct OutputName {
    std::string name;
    std::size_t song; // an index into the input's songs to render
    unsigned channel; // with --stems the channel heard, from 1; 0: every one
};

// The outputs of `input`, a module of `channels` channels, for the songs
// `songNumbers` (0 for the whole song, without --subsong): one for each
// song, and with --stems one for each channel of it. By default the input's
// name with its extension replaced, by ".s02" for the song with --subsong,
// ".ch01" for the channel with --stems, then the format's
// ("song.s02.ch01.flac"); with -o its name, each %s replaced by the song's
// number and each %c by the channel's, two digits each.
[[nodiscard]] std::vector<OutputName> outputsFor(const Options& options, const std::string& input, unsigned channels,
                                                 const std::vector<unsigned>& songNumbers);

} // namespace qelmin::render
