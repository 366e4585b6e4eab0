#pragma once

#include <string>

#include "shell/console.h"

namespace qelmin::testing {

// Keeps every write, byte for byte, and how many writes there were.
class RecordingConsole final : public Console {
public:
    std::string text;
    int writes = 0;

private:
    void write(const char* bytes, std::size_t count) override
    {
        text.append(bytes, count);
        ++writes;
    }
};

} // namespace qelmin::testing
