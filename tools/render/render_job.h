#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "options.h"

namespace qelmin::render {

// What rendering an input will take, read before any is rendered: the
// outputs it goes to (none when it cannot be rendered) and the frames of the
// render it takes, all its outputs and passes together.
struct InputPlan {
    std::vector<std::string> outputs;
    std::uint64_t frames = 0;
};

[[nodiscard]] InputPlan planInput(const std::string& input, const Options& options);

// What an input's render has to say on standard error, whole lines, and the
// exit status it asks for.
struct InputReport {
    std::string messages;
    int status = 0;
};

// Renders `input` to each of its outputs, adding the frames it renders to
// `framesDone` as it goes. `clash`, when not empty, is why it may not (its
// output is an earlier input's).
[[nodiscard]] InputReport renderInput(const std::string& input, const Options& options, const std::string& clash,
                                      std::atomic<std::uint64_t>& framesDone);

} // namespace qelmin::render
