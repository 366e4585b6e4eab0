#pragma once

namespace qelmin {

// The file name in a whole command line: everything after the first run of
// spaces that ends the program's name, verbatim. A program name in double
// quotes ends at its closing quote, so a program under a path with spaces
// still finds its file. nullptr when there is no space after the name.
const char* fileNameInCommandLine(const char* commandLine);

} // namespace qelmin
