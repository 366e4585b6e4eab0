#pragma once

#include <SDL2/SDL_events.h>

#include <poll.h>

#include <cstddef>
#include <span>

#include "platform/key_actions.h"

// What the parts of the Linux platform layer share among themselves.
namespace qelmin::platform::linux_backend {

// The main loop's start, before the window: the loop's wake-up and the exit
// signals.
void startEvents();

// The display connection the main loop watches besides its own messages.
void watchDisplay(int connection);

// Hands the window's events to the player, reading the display's connection
// when `displaySpoke` (poll() found it readable); false when one ends play:
// Escape, the window closed or the display gone. True without a window.
bool takeWindowEvents(bool displaySpoke);

// The main loop's own messages, posted from any thread; an Act carries its
// action. Suspend: Ctrl-Z or a stop signal; Continued: SIGCONT.
enum class Message { Refill, Skip, Quit, Signal, Act, Suspend, Continued };
void postMessage(Message message, Action action = Action::Nothing);

// The refill timer's descriptor, which the main loop polls; once it is
// readable, onRefillTimerDue calls the player's onRefillTimer.
int refillTimerDescriptor();
void onRefillTimerDue();

// Sleeps in one poll over `sources` and, when the device is a PulseAudio
// stream, the server's connection, serving the server meanwhile; returns
// once one of `sources` or the server has had something.
void waitWithAudioDevice(std::span<pollfd> sources);

// Lets the device finish and closes it, so that what it was given is out.
void closeAudioDevice();

// Holds the device paused while the process is suspended, whatever the
// player asked; released, it plays as the player last asked.
void holdAudio(bool held);

// When the opened audio device is lost (SDL's device removed, which
// onAudioDeviceRemoved is told of, or a PulseAudio server gone): it is
// closed and said so on standard error; from then on reopenLostAudioDevice,
// called at every turn of the main loop, opens the default device again
// about once a second until one opens, and says so.
void onAudioDeviceRemoved(const SDL_AudioDeviceEvent& removed);
void reopenLostAudioDevice();

// Ending on every signal whose default action ends the process, the terminal
// restored first: with status 0 on SIGINT and SIGTERM, else as the signal
// would. Until the main loop calls takeSignalsInMainLoop, the signal thread
// ends the process itself; from then on it posts Message::Signal, for which
// the main loop calls endOnTakenSignal, so that nothing is drawn meanwhile.
// The stop signals and SIGCONT are taken too, and posted as Suspend and
// Continued (before the main loop, a stop signal stops the process at once).
void installExitSignals();
void takeSignalsInMainLoop();
[[noreturn]] void endOnTakenSignal();

// When standard input is the foreground terminal: raw mode, and Escape, z/Z
// and q/Q (and Ctrl-C, which raw mode no longer turns into a signal), the
// characters and cursor keys of key_actions.h and Ctrl-Z read from it as
// keys. Called again when play continues, it does the same if the player
// has come to the foreground meanwhile.
void startTerminalKeys();

// Whether the process runs in the background of the terminal on `descriptor`.
bool inBackground(int descriptor);

// Suspends the process as a terminal program is (Ctrl-Z, SIGTSTP, SIGTTIN,
// SIGTTOU): the terminal's modes restored, the status line cleared, the
// audio held; then stops it. continuePlay, on SIGCONT and after the stop,
// takes raw mode again (in the foreground only), redraws the status line
// and releases the audio.
void suspendPlay();
void continuePlay();

// Puts the terminal back as it was, the status line cleared; safe in a
// signal handler.
void restoreTerminal();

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
