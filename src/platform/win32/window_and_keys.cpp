// The window that takes the keys and runs every refill (user32).

#include <windows.h>

#include <atomic>

#include "platform/key_actions.h"
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace qelmin::platform {

namespace {

constexpr WPARAM ZKey = 0x5A; // the key, not the character: either case skips

// The keys without a character, which come as key-downs only; the others'
// actions come from their characters (WM_CHAR, made by TranslateMessage).
Action actionOfKeyDown(WPARAM key)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (key) {
    case VK_LEFT: return actionOfNamedKey(shift ? NamedKey::ShiftLeft : NamedKey::Left);
    case VK_RIGHT: return actionOfNamedKey(shift ? NamedKey::ShiftRight : NamedKey::Right);
    case VK_PRIOR: return actionOfNamedKey(NamedKey::PageUp);
    case VK_NEXT: return actionOfNamedKey(NamedKey::PageDown);
    case VK_HOME: return actionOfNamedKey(NamedKey::Home);
    default: return Action::Nothing;
    }
}

void takeAction(Action action)
{
    if (action != Action::Nothing) {
        hooks::onAction(action);
    }
}

// Set before the refill timer starts; the timer's thread posts to it.
std::atomic<HWND> window{nullptr};

LRESULT CALLBACK windowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_USER:
        hooks::onRefillMessage();
        return 0;
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            PostMessageA(handle, WM_CLOSE, 0, 0);
        } else if (wParam == ZKey) {
            hooks::onSkipKey();
        } else {
            takeAction(actionOfKeyDown(wParam));
        }
        break;
    case WM_CHAR:
        takeAction(actionOfCharacter(static_cast<char>(wParam)));
        break;
    default:
        break;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

} // namespace

void createWindow()
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "qelmin";
    RegisterClassA(&windowClass);

    const HWND handle = CreateWindowExA(0, "qelmin", "qelmin", WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX,
                                        CW_USEDEFAULT, CW_USEDEFAULT, WindowWidth, WindowHeight, nullptr, nullptr,
                                        instance, nullptr);
    window.store(handle);
    ShowWindow(handle, SW_SHOWNORMAL);
}

HWND win32::playerWindow()
{
    return window.load();
}

} // namespace qelmin::platform
