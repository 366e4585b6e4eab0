#pragma once

#include <cstdint>
#include <string>

#include "encoder.h"
#include "module/parse_module.h"
#include "options.h"
#include "output/player.h"
#include "replay/audio_format.h"

namespace qelmin::render {

// One module loaded, and the frames the options ask of it.
struct Prepared {
    std::string error; // empty when there is something to render
    int status = 1;    // of a failure: 2 when the command line does not fit the module
    bool loaded = false;
    bool cut = false; // the file was longer than a module can be
    ParseReport report{};
    std::uint64_t frames = 0; // of the render, at 44,100 Hz
    Tags tags;
};

// Reads and loads `input` into a fresh player.
[[nodiscard]] Prepared load(Player& player, const std::string& input);

// Loads `input` and works out what to render of it, without rendering or
// printing anything; the player is left muted as --mute and --solo ask.
[[nodiscard]] Prepared prepare(Player& player, const std::string& input, const Options& options);

} // namespace qelmin::render
