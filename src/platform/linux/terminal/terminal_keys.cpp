// Keys from the terminal, in raw mode, and the terminal's modes put back.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <thread>

#include "platform/linux/audio/audio_device.h"
#include "platform/linux/console/console.h"
#include "platform/linux/main_loop.h"
#include "platform/linux/terminal/terminal.h"

namespace qelmin::platform::linux_backend {
namespace {

constexpr char Escape = 0x1B;
constexpr char CtrlC = 0x03;
constexpr char CtrlZ = 0x1A;
constexpr auto BackgroundRetry = std::chrono::milliseconds(50);

// The terminal's modes as the player found them, whether it has changed
// them, and whether it reads keys from it.
struct TerminalState {
    termios savedModes{};
    std::atomic<bool> modesChanged{false};
    bool readingKeys = false; // the main thread's: the key thread runs
};
TerminalState terminal;
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// The index of the last byte of the escape sequence starting at `at` (a
// cursor key, a function key, Alt with a key), so that none of them quits.
std::size_t endOfEscapeSequence(const char* bytes, std::size_t at, std::size_t count)
{
    std::size_t last = at + 1;
    if (bytes[last] == '[') {
        while (last + 1 < count && !(bytes[last + 1] >= 0x40 && bytes[last + 1] <= 0x7E)) {
            ++last;
        }
        return last + 1 < count ? last + 1 : last;
    }
    if (bytes[last] == 'O' && last + 1 < count) {
        return last + 1;
    }
    return last;
}

// The cursor keys the player takes, as terminals send them: after the
// Escape, in normal or application cursor mode, Home in the forms of xterm,
// the Linux console and rxvt.
struct NamedSequence {
    std::string_view bytes;
    NamedKey key;
};
constexpr NamedSequence NamedSequences[] = {
    {"[D", NamedKey::Left},         {"OD", NamedKey::Left},          {"[C", NamedKey::Right},
    {"OC", NamedKey::Right},        {"[1;2D", NamedKey::ShiftLeft},  {"[1;2C", NamedKey::ShiftRight},
    {"[5~", NamedKey::PageUp},      {"[6~", NamedKey::PageDown},     {"[H", NamedKey::Home},
    {"OH", NamedKey::Home},         {"[1~", NamedKey::Home},         {"[7~", NamedKey::Home},
};

// The action of the escape sequence whose bytes after the Escape are `sequence`.
Action actionOfSequence(std::string_view sequence)
{
    for (const NamedSequence& named : NamedSequences) {
        if (named.bytes == sequence) {
            return actionOfNamedKey(named.key);
        }
    }
    return Action::Nothing;
}

void post(Action action)
{
    if (action != Action::Nothing) {
        postMessage(Message::Act, action);
    }
}

// A lone Escape arrives by itself; a key that sends a sequence sends it
// whole, in one read.
void readKeys()
{
    std::array<char, 64> bytes{};
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EIO && inBackground(STDIN_FILENO)) {
            // Put in the background (bg): the terminal is the shell's until fg.
            std::this_thread::sleep_for(BackgroundRetry);
            continue;
        }
        if (got <= 0) {
            return;
        }
        const auto count = static_cast<std::size_t>(got);
        for (std::size_t i = 0; i < count; ++i) {
            switch (bytes[i]) {
            case 'z':
            case 'Z':
                postMessage(Message::Skip);
                break;
            case CtrlZ:
                postMessage(Message::Suspend);
                break;
            case 'q':
            case 'Q':
            case CtrlC:
                postMessage(Message::Quit);
                return;
            case Escape:
                if (i + 1 == count) {
                    postMessage(Message::Quit);
                    return;
                }
                {
                    const std::size_t last = endOfEscapeSequence(bytes.data(), i, count);
                    post(actionOfSequence({bytes.data() + i + 1, last - i}));
                    i = last;
                }
                break;
            default:
                post(actionOfCharacter(bytes[i]));
                break;
            }
        }
    }
}

} // namespace

bool inBackground(int descriptor)
{
    const pid_t foreground = ::tcgetpgrp(descriptor);
    return foreground != -1 && foreground != ::getpgrp();
}

void startTerminalKeys()
{
    // A player in the background leaves the terminal to the shell.
    if (terminal.modesChanged || ::isatty(STDIN_FILENO) == 0 || ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) {
        return;
    }
    // Read again on continuing: the shell may have changed them meanwhile.
    if (::tcgetattr(STDIN_FILENO, &terminal.savedModes) != 0) {
        return;
    }
    termios raw = terminal.savedModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal.modesChanged = true; // first, so that a signal arriving meanwhile restores them
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    if (!terminal.readingKeys) {
        terminal.readingKeys = true;
        std::thread(readKeys).detach();
    }
}

void restoreTerminal()
{
    clearStatusLine();
    if (terminal.modesChanged.exchange(false)) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &terminal.savedModes);
    }
}

void suspendPlay()
{
    holdAudio(true);
    restoreTerminal();
    ::raise(SIGSTOP); // returns once the process is continued
    continuePlay();
}

void continuePlay()
{
    startTerminalKeys();
    if (!inBackground(STDERR_FILENO)) {
        redrawStatusLine();
    }
    holdAudio(false);
}

} // namespace qelmin::platform::linux_backend
