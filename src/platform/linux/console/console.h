#pragma once

#include <cstddef>

// The console's lines and the notices on standard error.
namespace qelmin::platform::linux_backend {

// Erases the status line if one is shown; safe in a signal handler.
void clearStatusLine();

// Draws the status line last written again, when it has been cleared.
void redrawStatusLine();

// What failureReason() says from now on.
void setFailureReason(const char* text);

// Writes all `count` bytes to `descriptor`, as far as it takes them.
void writeAll(int descriptor, const char* bytes, std::size_t count);

// Ends the console's last line on a terminal, where it was left open.
void endOpenConsoleLine();

} // namespace qelmin::platform::linux_backend
