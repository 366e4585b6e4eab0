// Lines for people on standard error: the title, failures, and the status
// line, which is redrawn in place and must never be left behind.

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/linux/linux_platform.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

constexpr char EraseLine[] = "\r\033[K"; // to the line's start, and everything on it erased

std::atomic<bool> statusShown{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

char reason[256] = "";

} // namespace

void writeNoticeLine(std::string_view text)
{
    sdl::clearStatusLine();
    const std::string line = std::string{text} + '\n';
    sdl::writeAll(STDERR_FILENO, line.data(), line.size());
}

bool statusLineWanted()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void writeStatusLine(std::string_view text)
{
    // Drawn over the old line, the rest of the line erased after it.
    const std::string line = '\r' + std::string{text} + (EraseLine + 1);
    statusShown = true;
    sdl::writeAll(STDERR_FILENO, line.data(), line.size());
}

const char* failureReason()
{
    return reason;
}

void sdl::clearStatusLine()
{
    if (statusShown.exchange(false)) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, EraseLine, sizeof EraseLine - 1);
    }
}

void sdl::setFailureReason(const char* text)
{
    std::snprintf(reason, sizeof reason, "%s", text);
}

} // namespace qelmin::platform
