#pragma once

// What the parts of the Linux platform layer share among themselves.
namespace qelmin::platform::sdl {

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
