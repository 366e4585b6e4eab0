#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plan/module_input.h"
#include "command_line/options.h"
#include "output_files/output_names.h"

namespace qelmin::render {

// What rendering an input will take, read before any is rendered: the
// module's facts and what to render of it (or why it cannot be), the
// outputs it goes to (none when it cannot be rendered) and the frames of the
// render it takes, all its outputs and passes together.
struct InputPlan {
    Prepared prepared;
    std::optional<ModuleFile> kept; // for readAgain
    std::vector<OutputName> outputs;
    std::uint64_t frames = 0;
};

// The passes over the render each output takes: two where its ReplayGain
// is measured before the pass that encodes.
[[nodiscard]] unsigned passesPerOutput(const Options& options);

// Plans `input` with `player`, which it leaves loaded.
[[nodiscard]] InputPlan planInput(const std::string& input, const Options& options, ReusedPlayer& player);

// What an input's render has to say on standard error, whole lines, and
// on standard output (--info's), and the exit status it asks for.
struct InputReport {
    std::string messages;
    std::string output;
    int status = 0;
};

// Renders `input` as `plan` says to each of its outputs, with `player`,
// adding the frames it renders to `framesDone` as it goes. `clash`, when
// not empty, is why it may not (its output is an earlier input's).
[[nodiscard]] InputReport renderInput(const std::string& input, const Options& options, const InputPlan& plan,
                                      const std::string& clash, ReusedPlayer& player,
                                      std::atomic<std::uint64_t>& framesDone);

} // namespace qelmin::render
