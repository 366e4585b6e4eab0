#pragma once

#include <string>

namespace qelmin {

// The file name in a whole command line: everything after the first run of
// spaces that ends the program's name, verbatim. A program name in double
// quotes ends at its closing quote, so a program under a path with spaces
// still finds its file. nullptr when there is no space after the name.
const char* fileNameInCommandLine(const char* commandLine);

// The file name from an argument vector: the arguments after the program's
// name joined by single spaces, so `qelmin my song.mod` and
// `qelmin "my song.mod"` name the same file. Empty when there are none.
std::string fileNameInArguments(int argc, const char* const* argv);

} // namespace qelmin
