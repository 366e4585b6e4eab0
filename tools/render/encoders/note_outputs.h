#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "output/player.h"
#include "output_files/output_file.h"

namespace qelmin::render {

// The outputs of the notes a song plays rather than its sound, each from
// `frames` frames of `player`, placed where the render starts, with the
// notes of the channels in `muted` left out. Each returns an error, or empty.

// JSON Lines, an object a line in frame order: the notes and the rows.
[[nodiscard]] std::string writeEventLines(OutputFile& output, Player& player, std::uint64_t frames, ChannelMask muted,
                                          std::atomic<std::uint64_t>& framesDone);

// A Standard MIDI File of format 1: a tempo track, then a track for each
// channel of the module, in milliseconds.
[[nodiscard]] std::string writeMidiFile(OutputFile& output, Player& player, std::uint64_t frames, ChannelMask muted,
                                        std::atomic<std::uint64_t>& framesDone);

} // namespace qelmin::render
