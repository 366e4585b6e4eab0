// Lines for people on standard error: the title, failures, and the status
// line, which is redrawn in place and must never be left behind.

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/linux/console/console.h"
#include "platform/linux/terminal/terminal.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

constexpr char EraseLine[] = "\r\033[K"; // to the line's start, and everything on it erased

// The status line and the last failure's reason.
struct Notices {
    std::atomic<bool> statusShown{false};
    char reason[256] = "";
    std::string lastStatus; // as last drawn, for a redraw
};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");
Notices notices;

// A line as wide as the terminal or wider would wrap, and the next redraw,
// which goes back only to the start of its own row, would leave the rest
// behind; the last column stays free as well. 0: the width is not known.
std::size_t statusColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return 0;
    }
    return size.ws_col - 1u;
}

} // namespace

void writeNoticeLine(std::string_view text)
{
    linux_backend::clearStatusLine();
    const std::string line = std::string{text} + '\n';
    linux_backend::writeAll(STDERR_FILENO, line.data(), line.size());
}

bool statusLineWanted()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void writeStatusLine(std::string_view text)
{
    // Drawn over the old line, the rest of the line erased after it.
    if (const std::size_t columns = statusColumns(); columns != 0 && text.size() > columns) {
        text = text.substr(0, columns);
    }
    // Not over the shell's own line while the player runs in the background.
    if (linux_backend::inBackground(STDERR_FILENO)) {
        return;
    }
    notices.lastStatus = text;
    const std::string line = '\r' + std::string{text} + (EraseLine + 1);
    notices.statusShown = true;
    linux_backend::writeAll(STDERR_FILENO, line.data(), line.size());
}

const char* failureReason()
{
    return notices.reason;
}

void linux_backend::clearStatusLine()
{
    if (notices.statusShown.exchange(false)) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, EraseLine, sizeof EraseLine - 1);
    }
}

void linux_backend::redrawStatusLine()
{
    if (!notices.statusShown && !notices.lastStatus.empty()) {
        const std::string text = notices.lastStatus;
        writeStatusLine(text);
    }
}

void linux_backend::setFailureReason(const char* text)
{
    std::snprintf(notices.reason, sizeof notices.reason, "%s", text);
}

} // namespace qelmin::platform
