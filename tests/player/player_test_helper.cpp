// player_test_helper WINDOW: asks an X window to close, as a window
// manager's close button does.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Returns 1 if no display can be opened. With an empty event mask the X server sends the event to
// the client that created the window. XCloseDisplay also flushes the queued request, so the event
// goes out before the program ends.
int askToClose(Window window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2) {
        // Base 0 lets the window's id be given in decimal or, with 0x, in hexadecimal.
        return askToClose(std::strtoul(argv[1], nullptr, 0));
    }
    std::fputs("usage: player_test_helper WINDOW\n", stderr);
    return 2;
}
