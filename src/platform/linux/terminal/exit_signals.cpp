// Ending on a signal with the terminal restored.
//
// Every signal whose default action ends the process ends the player with
// the terminal's modes and the status line put back first: SIGINT and
// SIGTERM, the player's ways of being told to quit, with status 0, every
// other one as the signal itself would. The stop signals suspend it with
// the terminal put back the same way, and SIGCONT continues it.
//
// The signals sent to the process are blocked in every thread and taken by
// a thread of their own in sigwaitinfo, so that none waits for a handler to
// run on a busy or sleeping thread. Once the main loop runs, that thread
// hands each one to it, so that no status line is drawn after the terminal
// is put back. A SIGPIPE or SIGXFSZ that a write raises stays, blocked, with
// the thread that wrote: the write fails instead, and a console that has
// gone away does not stop play. The signals of a fault stay with the thread
// that made it and are taken by a handler, with async-signal-safe calls only.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/linux/main_loop.h"
#include "platform/linux/terminal/terminal.h"
#include "platform/platform.h"

namespace qelmin::platform::linux_backend {
namespace {

// Besides these, the real-time signals, whose range is the C library's.
constexpr int SentSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
};
constexpr int FaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
// Job control's: each suspends play, and SIGCONT continues it.
constexpr int StopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

bool isStopSignal(int signal)
{
    return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// The signals taken, and who ends the process on them.
struct ExitSignals {
    sigset_t taken; // the sent signals the signal thread waits for
    // Held while the signal thread decides who ends the process, so that the
    // main loop cannot set the terminal raw meanwhile.
    std::mutex handOver;
    bool mainLoopTakes = false;
    std::atomic<int> takenSignal{0}; // the one posted to the main loop
};
ExitSignals exitSignals;

// A signal ignored by whoever started the player (as nohup ignores
// SIGHUP), or already handled (by a sanitizer's runtime), is left so.
bool isOurs(int signal)
{
    struct sigaction inherited {};
    return ::sigaction(signal, nullptr, &inherited) == 0 && (inherited.sa_flags & SA_SIGINFO) == 0
        && inherited.sa_handler == SIG_DFL;
}

// Async-signal-safe. The caller then lets the signal through.
void restoreAndGiveBack(int signal)
{
    restoreTerminal();
    if (signal == SIGINT || signal == SIGTERM) {
        ::_exit(0);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
}

// On a thread that blocks the taken signals.
[[noreturn]] void endAsTheSignalWould(int signal)
{
    restoreAndGiveBack(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal); // the default action, at once
    ::_exit(128 + signal); // only if the signal could not be raised
}

[[noreturn]] void takeSentSignals()
{
    for (;;) {
        const int signal = ::sigwaitinfo(&exitSignals.taken, nullptr);
        if (signal <= 0) {
            continue; // interrupted
        }
        {
            const std::lock_guard<std::mutex> deciding{exitSignals.handOver};
            if (!exitSignals.mainLoopTakes && isStopSignal(signal)) {
                ::raise(SIGSTOP); // nothing of the terminal's is changed yet
                continue;
            }
            if (!exitSignals.mainLoopTakes && signal != SIGCONT) {
                endAsTheSignalWould(signal);
            }
            if (!exitSignals.mainLoopTakes) {
                continue;
            }
        }
        if (isStopSignal(signal) || signal == SIGCONT) {
            postMessage(signal == SIGCONT ? Message::Continued : Message::Suspend);
            continue;
        }
        exitSignals.takenSignal = signal;
        postMessage(Message::Signal);
    }
}

extern "C" void onFault(int signal)
{
    restoreAndGiveBack(signal);
    // Blocked while the handler runs: the default action comes as it returns.
    ::raise(signal);
}

void take(int signal)
{
    if (isOurs(signal)) {
        sigaddset(&exitSignals.taken, signal);
    }
}

} // namespace

void takeSignalsInMainLoop()
{
    const std::lock_guard<std::mutex> deciding{exitSignals.handOver};
    exitSignals.mainLoopTakes = true;
}

void endOnTakenSignal()
{
    const int signal = exitSignals.takenSignal;
    if (signal == SIGINT || signal == SIGTERM) {
        exitProcess(0); // as the quit key does
    }
    endAsTheSignalWould(signal);
}

void installExitSignals()
{
    sigemptyset(&exitSignals.taken);
    for (const int signal : SentSignals) {
        take(signal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        take(signal);
    }
    for (const int signal : StopSignals) {
        take(signal);
    }
    take(SIGCONT); // continuing the process happens all the same; this only tells of it
    // Before any other thread starts, so that every thread inherits the block.
    ::pthread_sigmask(SIG_BLOCK, &exitSignals.taken, nullptr);
    std::thread(takeSentSignals).detach();

    struct sigaction action {};
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    for (const int signal : FaultSignals) {
        if (isOurs(signal)) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

} // namespace qelmin::platform::linux_backend
