#pragma once

#include "platform/platform.h"
#include "shell/console.h"

namespace qelmin {

// The console on the platform's standard output.
class StandardConsole final : public Console {
private:
    void write(const char* bytes, std::size_t count) override
    {
        platform::writeConsole(bytes, count);
    }
};

} // namespace qelmin
