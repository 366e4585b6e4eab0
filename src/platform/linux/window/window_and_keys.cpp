// The window that takes the keys: a plain X window, through the X
// protocol's C binding, whose connection the main loop polls beside its
// other work. Neither a thread nor a toolkit is needed for a window that
// draws nothing.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/linux/main_loop.h"
#include "platform/linux/window/window.h"
#include "platform/linux/window/xcb_library.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

constexpr char Name[] = "qelmin";
constexpr char Class[] = "qelmin\0qelmin"; // instance and class, each ended by a zero

// The X keysyms of the keys without a character; those of the printable
// ASCII characters are their codes.
constexpr xcb_keysym_t NoSymbol = 0;
constexpr xcb_keysym_t KeyEscape = 0xff1b;
constexpr xcb_keysym_t KeyHome = 0xff50;
constexpr xcb_keysym_t KeyLeft = 0xff51;
constexpr xcb_keysym_t KeyRight = 0xff53;
constexpr xcb_keysym_t KeyPageUp = 0xff55;
constexpr xcb_keysym_t KeyPageDown = 0xff56;

// The window manager's hints, as the X conventions lay them out: a fixed
// size (the normal hints' minimum and maximum, words 5 to 8) and a window
// that takes the keyboard's focus (the hints' input field, word 1).
constexpr std::uint32_t SizeHintsMinimumAndMaximum = 16u | 32u;
constexpr std::uint32_t SizeHints[18] = {SizeHintsMinimumAndMaximum, 0, 0, 0, 0, WindowWidth, WindowHeight,
                                         WindowWidth, WindowHeight};
constexpr std::uint32_t InputHint = 1u;
constexpr std::uint32_t WindowHints[9] = {InputHint, 1};

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
using KeyboardMapping = std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeReply>;

// The window's connection and what its events are read with.
struct KeyWindow {
    xcb_connection_t* connection = nullptr;
    xcb_atom_t closeRequest = XCB_ATOM_NONE; // WM_DELETE_WINDOW, what closing the window sends
    xcb_keycode_t firstKeycode = 0;
    KeyboardMapping keyboard; // the keysyms of each keycode from firstKeycode on
};
KeyWindow keyWindow;

using linux_backend::xcb;

xcb_atom_t atomNamed(const char* name)
{
    const xcb_intern_atom_cookie_t asked =
        xcb.xcb_intern_atom(keyWindow.connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply{
        xcb.xcb_intern_atom_reply(keyWindow.connection, asked, nullptr)};
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void readKeyboardMapping()
{
    const xcb_setup_t* setup = xcb.xcb_get_setup(keyWindow.connection);
    keyWindow.firstKeycode = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    const xcb_get_keyboard_mapping_cookie_t asked =
        xcb.xcb_get_keyboard_mapping(keyWindow.connection, keyWindow.firstKeycode, count);
    keyWindow.keyboard.reset(xcb.xcb_get_keyboard_mapping_reply(keyWindow.connection, asked, nullptr));
}

// The keysym in `column` of the key's list: 0 without Shift, 1 with it.
xcb_keysym_t keysymOf(xcb_keycode_t keycode, unsigned column)
{
    const xcb_get_keyboard_mapping_reply_t* keyboard = keyWindow.keyboard.get();
    if (keyboard == nullptr || keycode < keyWindow.firstKeycode || column >= keyboard->keysyms_per_keycode) {
        return NoSymbol;
    }
    const unsigned index = (keycode - keyWindow.firstKeycode) * keyboard->keysyms_per_keycode + column;
    if (index >= keyboard->length) {
        return NoSymbol;
    }
    return xcb.xcb_get_keyboard_mapping_keysyms(keyboard)[index];
}

bool isLowerCaseLetter(xcb_keysym_t keysym)
{
    return keysym >= 'a' && keysym <= 'z';
}

// The character a key types, as the X protocol's rules for a key's first
// two keysyms give it: Shift (or Caps Lock on a letter) takes the second,
// and a letter without a second is its own upper case. Held with Control,
// a key types none; 0 for a key without a printable ASCII character.
char characterOf(xcb_keycode_t keycode, std::uint16_t modifiers)
{
    const xcb_keysym_t plain = keysymOf(keycode, 0);
    xcb_keysym_t shifted = keysymOf(keycode, 1);
    if (shifted == NoSymbol) {
        shifted = isLowerCaseLetter(plain) ? plain - 'a' + 'A' : plain;
    }
    const bool shift = (modifiers & XCB_MOD_MASK_SHIFT) != 0;
    const bool capitals = (modifiers & XCB_MOD_MASK_LOCK) != 0 && isLowerCaseLetter(plain);
    const xcb_keysym_t typed = shift != capitals ? shifted : plain;
    if ((modifiers & XCB_MOD_MASK_CONTROL) != 0 || typed < ' ' || typed > '~') {
        return 0;
    }
    return static_cast<char>(typed);
}

bool namedKeyOf(xcb_keysym_t keysym, bool shift, NamedKey& key)
{
    switch (keysym) {
    case KeyLeft: key = shift ? NamedKey::ShiftLeft : NamedKey::Left; return true;
    case KeyRight: key = shift ? NamedKey::ShiftRight : NamedKey::Right; return true;
    case KeyPageUp: key = NamedKey::PageUp; return true;
    case KeyPageDown: key = NamedKey::PageDown; return true;
    case KeyHome: key = NamedKey::Home; return true;
    default: return false;
    }
}

// What a key asks; false when it ends play. Escape and Z are the keys,
// whatever Shift says; the other characters come as typed, whatever the
// keyboard's layout. A held key's repeats ask again.
bool takeKey(const xcb_key_press_event_t& press)
{
    const xcb_keysym_t key = keysymOf(press.detail, 0);
    if (key == KeyEscape) {
        return false;
    }
    if (key == 'z') {
        hooks::onSkipKey();
        return true;
    }
    NamedKey named{};
    Action action = Action::Nothing;
    if (namedKeyOf(key, (press.state & XCB_MOD_MASK_SHIFT) != 0, named)) {
        action = actionOfNamedKey(named);
    } else if (const char character = characterOf(press.detail, press.state); character != 0) {
        action = actionOfCharacter(character);
    }
    if (action != Action::Nothing) {
        hooks::onAction(action);
    }
    return true;
}

// One event from the display; false when it ends play.
bool take(const xcb_generic_event_t& event)
{
    switch (event.response_type & ~0x80) { // the top bit marks an event another client sent
    case XCB_KEY_PRESS: return takeKey(reinterpret_cast<const xcb_key_press_event_t&>(event));
    case XCB_CLIENT_MESSAGE:
        return reinterpret_cast<const xcb_client_message_event_t&>(event).data.data32[0] != keyWindow.closeRequest;
    case XCB_MAPPING_NOTIFY:
        if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request == XCB_MAPPING_KEYBOARD) {
            readKeyboardMapping();
        }
        return true;
    default: return true;
    }
}

void setProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
                 std::uint32_t count, const void* data)
{
    xcb.xcb_change_property(keyWindow.connection, XCB_PROP_MODE_REPLACE, window, property, type, format, count, data);
}

// The display's screen `number`, the first where it names none that exists.
const xcb_screen_t* screenOf(int number)
{
    xcb_screen_iterator_t screens = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(keyWindow.connection));
    for (int i = 0; i < number && screens.rem > 1; ++i) {
        xcb.xcb_screen_next(&screens);
    }
    return screens.data;
}

void openWindow(const xcb_screen_t& screen)
{
    const xcb_window_t window = xcb.xcb_generate_id(keyWindow.connection);
    const std::uint32_t attributes[] = {screen.black_pixel, XCB_EVENT_MASK_KEY_PRESS};
    xcb.xcb_create_window(keyWindow.connection, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, WindowWidth,
                          WindowHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, attributes);
    setProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof Name - 1, Name);
    setProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof Class, Class);
    setProperty(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, std::size(SizeHints), SizeHints);
    setProperty(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, std::size(WindowHints), WindowHints);
    keyWindow.closeRequest = atomNamed("WM_DELETE_WINDOW");
    setProperty(window, atomNamed("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1, &keyWindow.closeRequest);
    readKeyboardMapping();
    xcb.xcb_map_window(keyWindow.connection, window);
    xcb.xcb_flush(keyWindow.connection);
}

} // namespace

void createWindow()
{
    linux_backend::startEvents();
    // Where nothing names a display, the X binding is not even loaded.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0' || !linux_backend::loadXcb()) {
        return;
    }
    int screen = 0;
    keyWindow.connection = xcb.xcb_connect(nullptr, &screen);
    if (xcb.xcb_connection_has_error(keyWindow.connection) != 0) {
        keyWindow.connection = nullptr; // the display cannot be reached: the player runs without a window
        return;
    }
    openWindow(*screenOf(screen));
    linux_backend::watchDisplay(xcb.xcb_get_file_descriptor(keyWindow.connection));
}

bool linux_backend::takeWindowEvents(bool displaySpoke)
{
    xcb_connection_t* const connection = keyWindow.connection;
    if (connection == nullptr) {
        return true;
    }
    // The connection is read only when poll() found it readable; the events
    // a reply brought along are waiting in the queue already.
    for (;;) {
        const std::unique_ptr<xcb_generic_event_t, FreeReply> event{
            displaySpoke ? xcb.xcb_poll_for_event(connection) : xcb.xcb_poll_for_queued_event(connection)};
        if (event == nullptr) {
            break;
        }
        if (!take(*event)) {
            return false;
        }
    }
    // A display gone is a window closed.
    return xcb.xcb_connection_has_error(connection) == 0;
}

} // namespace qelmin::platform
