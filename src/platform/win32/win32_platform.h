#pragma once

#include <windows.h>

// What the parts of the Windows platform layer share among themselves.
namespace qelmin::platform::win32 {

// The window, once created; the timer's thread posts to it.
HWND playerWindow();

} // namespace qelmin::platform::win32
