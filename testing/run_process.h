#pragma once

#include <string>
#include <vector>

namespace qelmin::testing {

struct ProcessResult {
    int exitStatus; // -1 when it did not exit normally
    std::string standardOutput;
    std::string terminal; // what standard error's pseudo-terminal showed, when asked for
};

// The null-ended array of pointers into `words` that exec and spawn take.
std::vector<char*> pointersTo(std::vector<std::string>& words);

// How a process started without waiting is set up: the folder it runs in
// ("": the caller's), the descriptor its standard output goes to, and the
// file its standard error goes to (""; the caller's). Standard input is
// /dev/null.
struct ProcessStart {
    std::string directory;
    int standardOutput;
    std::string errorsFile;
};

// Starts `program` with `arguments` (argv[1] …) and returns its process id.
int startProcess(const std::string& program, const std::vector<std::string>& arguments, const ProcessStart& how);

// Waits for a started process; its wait status.
int waitForProcess(int child);

// Runs `program` with `arguments` (argv[1] …) and extra environment entries
// ("NAME=value"), standard input from /dev/null, and waits for it. Standard
// error is the caller's, or with `errorsOnTerminal` a pseudo-terminal of
// its own (not its controlling one).
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {}, bool errorsOnTerminal = false);

} // namespace qelmin::testing
