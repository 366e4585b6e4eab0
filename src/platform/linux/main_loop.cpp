// The main loop, on SDL's events and the loop's own messages.
//
// The loop sleeps in one poll() on its own wake-up eventfd, the refill
// timer, the display's connection and the audio server's, and takes SDL's
// events only then, reading the display only when it has something to say. In SDL_WaitEvent instead, every message
// pushed from another thread, sixty a second, would cost a round of X
// wake-up events, nearly doubling the player's CPU time.

#include <SDL2/SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "platform/linux/linux_platform.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

Uint32 messageEvent = 0;
int wakeUpFd = -1;  // written with every message posted
int displayFd = -1; // the X connection; -1 without a window, which poll() skips

// Sleeps until a message is posted, the refill timer is due or the display
// has something to say (the audio device's server is served meanwhile);
// whether SDL must read the display.
bool waitForWork()
{
    std::array<pollfd, 3> sources{{{wakeUpFd, POLLIN, 0},
                                   {sdl::refillTimerDescriptor(), POLLIN, 0},
                                   {displayFd, POLLIN, 0}}};
    sdl::waitWithAudioDevice(sources);
    if ((sources[0].revents & POLLIN) != 0) {
        // Only the wake-up matters, not how many messages it counted.
        std::uint64_t posted = 0;
        [[maybe_unused]] const ssize_t count = ::read(wakeUpFd, &posted, sizeof posted);
    }
    if ((sources[1].revents & POLLIN) != 0) {
        sdl::onRefillTimerDue();
    }
    return displayFd < 0 || sources[2].revents != 0;
}

// Hands one event to the player; false when it ends play.
bool dispatch(const SDL_Event& event)
{
    if (event.type == SDL_AUDIODEVICEREMOVED) {
        sdl::onAudioDeviceRemoved(event.adevice);
        return true;
    }
    if (event.type == messageEvent) {
        switch (static_cast<sdl::Message>(event.user.code)) {
        case sdl::Message::Refill: hooks::onRefillMessage(); break;
        case sdl::Message::Skip: hooks::onSkipKey(); break;
        case sdl::Message::Quit: return false;
        case sdl::Message::Signal: sdl::endOnTakenSignal();
        case sdl::Message::Suspend: sdl::suspendPlay(); break;
        case sdl::Message::Continued: sdl::continuePlay(); break;
        case sdl::Message::Act:
            hooks::onAction(static_cast<Action>(reinterpret_cast<std::uintptr_t>(event.user.data1)));
            break;
        }
        return true;
    }
    Action action = Action::Nothing;
    switch (sdl::windowRequestOf(event, action)) {
    case sdl::WindowRequest::Quit: return false;
    case sdl::WindowRequest::Skip: hooks::onSkipKey(); break;
    case sdl::WindowRequest::Act: hooks::onAction(action); break;
    case sdl::WindowRequest::Nothing: break;
    }
    return true;
}

} // namespace

void sdl::startEvents()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "qelmin");
    installExitSignals();
    SDL_Init(SDL_INIT_EVENTS);
    messageEvent = SDL_RegisterEvents(1);
    wakeUpFd = ::eventfd(0, EFD_CLOEXEC);
}

void sdl::watchDisplay(int connection)
{
    displayFd = connection;
}

void sdl::postMessage(Message message, Action action)
{
    SDL_Event event{};
    event.type = messageEvent;
    event.user.code = static_cast<Sint32>(message);
    event.user.data1 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(action));
    SDL_PushEvent(&event);
    // Fails only when the counter is full, which wakes the loop anyway.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t count = ::write(wakeUpFd, &one, sizeof one);
}

void postRefill()
{
    sdl::postMessage(sdl::Message::Refill);
}

void runMessageLoop()
{
    sdl::takeSignalsInMainLoop(); // first: a signal thread ending the process would not see raw mode
    sdl::startTerminalKeys();
    bool displaySpoke = true; // the window's first events are waiting
    for (;;) {
        if (displaySpoke) {
            SDL_PumpEvents();
        }
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            if (!dispatch(event)) {
                return;
            }
        }
        // The refill timer wakes the loop many times a second, lost device or not.
        sdl::reopenLostAudioDevice();
        // The wake-up is read before the next drain, so no message slips past.
        displaySpoke = waitForWork();
    }
}

void exitProcess(int status)
{
    sdl::closeAudioDevice();
    sdl::restoreTerminal();
    sdl::endOpenConsoleLine();
    std::exit(status);
}

} // namespace qelmin::platform
