// Apart from the command-line scan, so a program that takes its file name from
// the whole command line links no string code.

#include "platform/command_line.h"

namespace qelmin {

std::string fileNameInArguments(int argc, const char* const* argv)
{
    std::string name;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            name += ' ';
        }
        name += argv[i];
    }
    return name;
}

} // namespace qelmin
