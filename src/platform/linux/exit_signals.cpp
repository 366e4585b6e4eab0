// Ending on a signal with the terminal restored.
//
// Every signal whose default action ends the process is caught, so that a
// terminal left in raw mode is put back first; the handler then ends the
// process as the signal itself would, or with status 0 for SIGINT and
// SIGTERM, the player's ways of being told to quit. Only async-signal-safe
// calls are made.

#include <signal.h>
#include <unistd.h>

#include "platform/linux/linux_platform.h"

namespace qelmin::platform::sdl {
namespace {

// The signals whose default action ends the process, besides SIGKILL; the
// real-time ones are added at run time, as their range is the C library's.
constexpr int EndingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
    SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS,
};

void endAsTheSignalWould(int signal)
{
    restoreTerminal();
    if (signal == SIGINT || signal == SIGTERM) {
        ::_exit(0);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    // Blocked while the handler runs: delivered, with its default action,
    // as the handler returns.
    ::raise(signal);
}

extern "C" void onEndingSignal(int signal, siginfo_t* info, void*)
{
    // A write to a console whose reader has gone raises SIGPIPE in the
    // player itself; that is no reason to stop playing, and the write
    // fails instead. Sent by another process, it ends play.
    if (signal == SIGPIPE && info->si_code == SI_USER && info->si_pid == ::getpid()) {
        return;
    }
    endAsTheSignalWould(signal);
}

void catchUnlessTaken(int signal)
{
    struct sigaction inherited {};
    // A signal ignored by whoever started the player (as nohup ignores
    // SIGHUP), or already handled (by a sanitizer's runtime), stays so.
    if (::sigaction(signal, nullptr, &inherited) != 0 || (inherited.sa_flags & SA_SIGINFO) != 0
        || inherited.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = onEndingSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void installExitSignals()
{
    for (const int signal : EndingSignals) {
        catchUnlessTaken(signal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        catchUnlessTaken(signal);
    }
}

} // namespace qelmin::platform::sdl
