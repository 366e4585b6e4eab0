/*
 * Finds the file name with one forward scan and returns a pointer into the caller's string,
 * uncopied.
 */
#include "platform/command_line.h"

namespace qelmin {

const char* fileNameInCommandLine(const char* commandLine)
{
    const char* cursor = commandLine;
    if (*cursor == '"') {
        ++cursor;
        while (*cursor != '\0' && *cursor != '"') {
            ++cursor;
        }
        if (*cursor == '"') {
            ++cursor;
        }
    }
    while (*cursor != ' ') {
        if (*cursor == '\0') {
            return nullptr;
        }
        ++cursor;
    }
    // Trailing spaces alone lead to an empty string, not nullptr.
    while (*cursor == ' ') {
        ++cursor;
    }
    return cursor;
}

} // namespace qelmin
