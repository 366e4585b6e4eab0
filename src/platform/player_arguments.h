#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace qelmin::platform {

// What the Linux player's command line asks for, read with getopt_long in
// qelmin-render's conventions and words.
struct PlayerArguments {
    PlayOptions options = playOptionsDefault; // its seed left to the caller
    std::vector<std::string> inputs;
    bool help = false;
    bool version = false;
    std::string error; // why it makes no sense; empty when it does
};

[[nodiscard]] PlayerArguments parsePlayerArguments(int argc, char** argv);

} // namespace qelmin::platform
