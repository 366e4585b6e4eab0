// The message loop, which runs every refill and every key (user32).

#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace qelmin::platform {

void postRefill()
{
    PostMessageA(win32::playerWindow(), WM_USER, 0, 0);
}

void runMessageLoop()
{
    MSG message;
    // GetMessageA gives -1 only for bad arguments, never for these; > 0 keeps
    // such a failure from spinning anyway.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace qelmin::platform
