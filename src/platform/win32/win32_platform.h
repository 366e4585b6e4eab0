#pragma once

#include <windows.h>

#include <cstddef>

// What the parts of the Windows platform layer share among themselves.
namespace qelmin::platform::win32 {

// The window, once created; the timer's thread posts to it.
HWND playerWindow();

// Whether a standard handle is a console window, which the player can draw
// on, rather than a file or a pipe.
bool isConsole(HANDLE handle);

// Writes the bytes to a standard handle, whatever it is; nowhere to write
// to is no failure.
void writeAll(HANDLE handle, const char* bytes, std::size_t count);

// Erases the status line where one is shown, before anything else is written
// to the console.
void clearStatusLine();

// The reason failureReason gives: the system's text for an error code, or a
// text of the caller's.
void setFailureReason(DWORD error);
void setFailureReason(const char* text);

} // namespace qelmin::platform::win32
