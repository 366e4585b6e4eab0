#pragma once

#include <string>
#include <vector>

namespace qelmin::testing {

struct ProcessResult {
    int exitStatus; // -1 when it did not exit normally
    std::string standardOutput;
};

// Runs `program` with `arguments` (argv[1] …) and extra environment entries
// ("NAME=value"), standard input from /dev/null, and waits for it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {});

} // namespace qelmin::testing
