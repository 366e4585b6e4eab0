// Lines for people on the standard error stream: the title, failures, and
// the status line, which is drawn only on a console, where it can be redrawn
// in place, and is cleared before anything else is written there.

#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace qelmin::platform {
namespace {

constexpr char LineEnd[] = "\r\n";

bool statusShown = false;
char reason[256] = "";

HANDLE standardError()
{
    return GetStdHandle(STD_ERROR_HANDLE);
}

// The console's row the status line is on, and its width; false when
// standard error is not a console.
bool statusRow(COORD& start, SHORT& columns)
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (GetConsoleScreenBufferInfo(standardError(), &screen) == FALSE) {
        return false;
    }
    start = COORD{0, screen.dwCursorPosition.Y};
    columns = screen.dwSize.X;
    return true;
}

// Blanks the status line's row, the cursor left at its start.
void eraseStatusRow()
{
    COORD start{};
    SHORT columns = 0;
    if (statusRow(start, columns)) {
        DWORD written = 0;
        FillConsoleOutputCharacterA(standardError(), ' ', static_cast<DWORD>(columns), start, &written);
        SetConsoleCursorPosition(standardError(), start);
    }
}

} // namespace

void win32::writeAll(HANDLE handle, const char* bytes, std::size_t count)
{
    DWORD written = 0; // required by older systems even when unused
    WriteFile(handle, bytes, static_cast<DWORD>(count), &written, nullptr);
}

void win32::clearStatusLine()
{
    if (statusShown) {
        statusShown = false;
        eraseStatusRow();
    }
}

void win32::setFailureReason(DWORD error)
{
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                        0, reason, sizeof reason, nullptr);
    // The system's text ends its line; the notice ends it itself.
    std::size_t end = length;
    while (end > 0 && (reason[end - 1] == '\r' || reason[end - 1] == '\n' || reason[end - 1] == ' ')) {
        --end;
    }
    reason[end] = '\0';
}

void win32::setFailureReason(const char* text)
{
    const std::size_t length = std::min(std::string_view{text}.size(), sizeof reason - 1);
    std::copy_n(text, length, reason);
    reason[length] = '\0';
}

void writeNoticeLine(std::string_view text)
{
    win32::clearStatusLine();
    win32::writeAll(standardError(), text.data(), text.size());
    win32::writeAll(standardError(), LineEnd, sizeof LineEnd - 1);
}

bool statusLineWanted()
{
    return win32::isConsole(standardError());
}

void writeStatusLine(std::string_view text)
{
    COORD start{};
    SHORT columns = 0;
    if (!statusRow(start, columns) || columns < 2) {
        return;
    }
    // The last column stays free: a line that fills the row would wrap, and
    // the next redraw, which goes back only to its own row, leave it behind.
    eraseStatusRow();
    win32::writeAll(standardError(), text.data(), std::min(text.size(), static_cast<std::size_t>(columns - 1)));
    statusShown = true;
}

const char* failureReason()
{
    return reason;
}

} // namespace qelmin::platform
