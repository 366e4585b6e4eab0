#pragma once

// The terminal the player runs in: its keys, its modes, its job control and
// the signals that end the process.
namespace qelmin::platform::linux_backend {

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

} // namespace qelmin::platform::linux_backend
