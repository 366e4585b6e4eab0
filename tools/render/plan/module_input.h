#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encoders/encoder.h"
#include "module/parse_module.h"
#include "command_line/options.h"
#include "output/player.h"
#include "replay/audio_format.h"

namespace qelmin::render {

// One song of a module to render: the whole song, or a song --subsong
// chose (song_parts.h).
struct SongToRender {
    unsigned number = 0;          // from 1; 0: the whole song, without --subsong
    std::uint32_t startOrder = 0; // the order entry it starts at
    std::uint64_t frames = 0;     // of its render, at 44,100 Hz
};

// One module loaded, and the songs and frames the options ask of it.
struct Prepared {
    std::string error; // empty when there is something to render
    int status = 1;    // of a failure: 2 when the command line does not fit the module
    bool loaded = false;
    bool cut = false; // the file was longer than a module can be
    ParseReport report{};
    std::vector<SongToRender> songs;
    Tags tags;
};

// A module file's bytes, as many as a module image holds.
struct ModuleFile {
    std::string error;  // empty when the file was read
    bool cut = false;   // the file holds more than the image
    bool again = true;  // a regular file, which reads the same again; a pipe does not
    std::vector<std::uint8_t> bytes;
};

[[nodiscard]] ModuleFile readModuleFile(const std::string& name);

// What to keep of `file`, read first, for readAgain: the file itself where
// it cannot be read again, else nothing (an archive's modules are too many
// to hold them all).
[[nodiscard]] std::optional<ModuleFile> keptFor(ModuleFile&& file);

// The file `name` as it was read first: read afresh, or the bytes `kept`.
[[nodiscard]] ModuleFile readAgain(const std::string& name, const std::optional<ModuleFile>& kept);

// A player kept for module after module, with how far its image has been
// written. Made on pages of zeros, which are faulted in only as they are
// used: few of its 1.7 MB are, and with every core busy the faults cost.
struct ReusedPlayer {
    Player player;
    std::size_t imageWritten;
};

struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};

[[nodiscard]] std::unique_ptr<ReusedPlayer, FreeMemory> makeReusedPlayer();

// Loads `file` into `reused`, cleared to a fresh player first.
[[nodiscard]] Prepared load(ReusedPlayer& reused, const ModuleFile& file);

// Loads `file`, read from `input`, and works out what to render of it,
// without rendering or printing anything; the player is left muted as
// --mute and --solo ask.
[[nodiscard]] Prepared prepare(ReusedPlayer& reused, const std::string& input, const ModuleFile& file, const Options& options);

} // namespace qelmin::render
