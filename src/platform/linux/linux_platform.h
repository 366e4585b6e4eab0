#pragma once

#include <SDL2/SDL_events.h>

// What the parts of the Linux platform layer share among themselves.
namespace qelmin::platform::sdl {

// The main loop's start, before the window: SDL's events, the loop's wake-up
// and the exit signals.
void startEvents();

// The display connection the main loop watches besides its own messages.
void watchDisplay(int connection);

// What an event from the window asks of the player.
enum class WindowRequest { Nothing, Skip, Quit };
WindowRequest windowRequestOf(const SDL_Event& event);

// The main loop's own messages, posted from any thread.
enum class Message { Refill, Skip, Quit };
void postMessage(Message message);

// Lets the device finish and closes it, so that what it was given is out.
void closeAudioDevice();

// Ending on SIGINT or SIGTERM with status 0, the terminal restored first.
void installExitSignals();

// When standard input is the foreground terminal: raw mode, and Escape, z/Z
// and q (and Ctrl-C, which raw mode no longer turns into a signal) read
// from it as keys.
void startTerminalKeys();

// Puts the terminal back as it was; safe in a signal handler.
void restoreTerminal();

} // namespace qelmin::platform::sdl
