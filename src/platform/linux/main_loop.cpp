// The main loop, on the loop's own messages, the window's events and SDL's.
//
// The loop sleeps in one poll() on its own wake-up eventfd and the
// display's connection until the refill timer's deadline, and takes the
// window's events and SDL's (where SDL plays) only then, reading the display
// only when it has something to say. The messages have a queue of their own,
// so that a player without SDL has them too.

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/linux/audio/audio_device.h"
#include "platform/linux/audio/sdl_library.h"
#include "platform/linux/console/console.h"
#include "platform/linux/main_loop.h"
#include "platform/linux/refill_timer.h"
#include "platform/linux/terminal/terminal.h"
#include "platform/linux/window/window.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

struct Posted {
    linux_backend::Message message;
    Action action;
};
// Far more than can wait between two turns of the loop.
constexpr std::size_t MaxPosted = 256;

// The messages waiting and what the loop sleeps on.
struct MainLoop {
    std::mutex waitingLock;
    std::array<Posted, MaxPosted> waiting; // posted, not yet taken
    std::size_t waitingCount = 0;
    std::thread::id loopThread;
    int wakeUpFd = -1;  // written with every message posted from another thread
    int displayFd = -1; // the X connection; -1 without a window, which poll() skips
};
MainLoop mainLoop;

// Sleeps until a message is posted, the refill timer is due or the display
// has something to say (the audio device's server is served meanwhile);
// whether the display's connection is to be read.
bool waitForWork()
{
    std::array<pollfd, 2> sources{{{mainLoop.wakeUpFd, POLLIN, 0}, {mainLoop.displayFd, POLLIN, 0}}};
    linux_backend::waitWithAudioDevice(sources, linux_backend::refillTimeout());
    if ((sources[0].revents & POLLIN) != 0) {
        // Only the wake-up matters, not how many messages it counted.
        std::uint64_t posted = 0;
        [[maybe_unused]] const ssize_t count = ::read(mainLoop.wakeUpFd, &posted, sizeof posted);
    }
    linux_backend::onRefillTimerDue();
    return mainLoop.displayFd < 0 || sources[1].revents != 0;
}

// Hands one message to the player; false when it ends play.
bool dispatch(const Posted& taken)
{
    switch (taken.message) {
    case linux_backend::Message::Refill: hooks::onRefillMessage(); break;
    case linux_backend::Message::Skip: hooks::onSkipKey(); break;
    case linux_backend::Message::Quit: return false;
    case linux_backend::Message::Signal: linux_backend::endOnTakenSignal();
    case linux_backend::Message::Suspend: linux_backend::suspendPlay(); break;
    case linux_backend::Message::Continued: linux_backend::continuePlay(); break;
    case linux_backend::Message::Act: hooks::onAction(taken.action); break;
    }
    return true;
}

// Every message posted so far, in order; false when one ends play.
bool dispatchPosted()
{
    std::array<Posted, MaxPosted> taken;
    std::size_t count = 0;
    {
        const std::lock_guard<std::mutex> taking{mainLoop.waitingLock};
        count = mainLoop.waitingCount;
        std::copy_n(mainLoop.waiting.begin(), count, taken.begin());
        mainLoop.waitingCount = 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!dispatch(taken[i])) {
            return false;
        }
    }
    return true;
}

// SDL's events, where SDL plays: a device removed is all they can say.
void takeSdlEvents()
{
    if (!linux_backend::sdlLoaded()) {
        return;
    }
    SDL_Event event;
    while (linux_backend::sdl.SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (event.type == SDL_AUDIODEVICEREMOVED) {
            linux_backend::onAudioDeviceRemoved(event.adevice);
        }
    }
}

} // namespace

void linux_backend::startEvents()
{
    installExitSignals();
    mainLoop.loopThread = std::this_thread::get_id();
    mainLoop.wakeUpFd = ::eventfd(0, EFD_CLOEXEC);
}

void linux_backend::watchDisplay(int connection)
{
    mainLoop.displayFd = connection;
}

void linux_backend::postMessage(Message message, Action action)
{
    {
        const std::lock_guard<std::mutex> adding{mainLoop.waitingLock};
        if (mainLoop.waitingCount < mainLoop.waiting.size()) {
            mainLoop.waiting[mainLoop.waitingCount++] = {message, action};
        }
    }
    // The loop's own messages (the refill timer's) are taken before it
    // sleeps again.
    if (std::this_thread::get_id() != mainLoop.loopThread) {
        // Fails only when the counter is full, which wakes the loop anyway.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t count = ::write(mainLoop.wakeUpFd, &one, sizeof one);
    }
}

void postRefill()
{
    linux_backend::postMessage(linux_backend::Message::Refill);
}

void runMessageLoop()
{
    linux_backend::takeSignalsInMainLoop(); // first: a signal thread ending the process would not see raw mode
    linux_backend::startTerminalKeys();
    bool displaySpoke = true; // the window's first events are waiting
    for (;;) {
        takeSdlEvents();
        if (!linux_backend::takeWindowEvents(displaySpoke) || !dispatchPosted()) {
            return;
        }
        // The refill timer wakes the loop many times a second, lost device or not.
        linux_backend::reopenLostAudioDevice();
        // The wake-up is read before the next drain, so no message slips past.
        displaySpoke = waitForWork();
    }
}

void exitProcess(int status)
{
    linux_backend::closeAudioDevice();
    linux_backend::restoreTerminal();
    linux_backend::endOpenConsoleLine();
    std::exit(status);
}

} // namespace qelmin::platform
