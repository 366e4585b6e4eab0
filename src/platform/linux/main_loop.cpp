// The window, the refill timer and the main loop, on SDL.
//
// The loop sleeps in poll() on its own wake-up eventfd and the display's
// connection, and takes SDL's events only then, reading the display only
// when it has something to say. In SDL_WaitEvent instead, every message
// pushed from another thread, sixty a second, would cost a round of X
// wake-up events, nearly doubling the player's CPU time.

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/platform.h"
#include "platform/linux/linux_platform.h"

namespace qelmin::platform {
namespace {

constexpr Uint32 RefillPeriodMs = 17;

SDL_Window* window = nullptr;
Uint32 messageEvent = 0;
int wakeUpFd = -1;   // written with every message posted
int displayFd = -1;  // the X connection; -1 without a window, which poll() skips

bool isHeadless(std::string_view videoDriver)
{
    return videoDriver == "offscreen" || videoDriver == "dummy";
}

Uint32 SDLCALL onRefillTick(Uint32 interval, void*)
{
    hooks::onRefillTimer();
    return interval;
}

int connectionOf(SDL_Window* shown)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(shown, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        return ConnectionNumber(info.info.x11.display);
    }
    return -1; // another display system: its events are taken at each message
}

// Sleeps until a message is posted or the display has something to say;
// whether SDL must read the display.
bool waitForWork()
{
    std::array<pollfd, 2> sources{{{wakeUpFd, POLLIN, 0}, {displayFd, POLLIN, 0}}};
    while (::poll(sources.data(), sources.size(), -1) < 0 && errno == EINTR) {
    }
    if ((sources[0].revents & POLLIN) != 0) {
        // Only the wake-up matters, not how many messages it counted.
        std::uint64_t posted = 0;
        [[maybe_unused]] const ssize_t count = ::read(wakeUpFd, &posted, sizeof posted);
    }
    return displayFd < 0 || sources[1].revents != 0;
}

bool endsPlay(const SDL_Event& event)
{
    return event.type == SDL_QUIT
        || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
        || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
}

// Hands one event to the player; false when it ends play.
bool dispatch(const SDL_Event& event)
{
    if (endsPlay(event)) {
        return false;
    }
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_z) {
        hooks::onSkipKey(); // key repeats included: each one skips again
    } else if (event.type == messageEvent) {
        switch (static_cast<sdl::Message>(event.user.code)) {
        case sdl::Message::Refill: hooks::onRefillMessage(); break;
        case sdl::Message::Skip: hooks::onSkipKey(); break;
        case sdl::Message::Quit: return false;
        }
    }
    return true;
}

} // namespace

void sdl::postMessage(Message message)
{
    SDL_Event event{};
    event.type = messageEvent;
    event.user.code = static_cast<Sint32>(message);
    SDL_PushEvent(&event);
    // Fails only when the counter is full, which wakes the loop anyway.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t count = ::write(wakeUpFd, &one, sizeof one);
}

void createWindow()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "qelmin");
    sdl::installExitSignals();
    SDL_Init(SDL_INIT_EVENTS);
    messageEvent = SDL_RegisterEvents(1);
    wakeUpFd = ::eventfd(0, EFD_CLOEXEC);

    // SDL falls back to an offscreen window when there is no display; such a
    // window gets no keys, so the player then runs without one.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (!isHeadless(SDL_GetCurrentVideoDriver())) {
            window = SDL_CreateWindow("qelmin", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 160, 80, 0);
        }
        if (window == nullptr) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    if (window != nullptr) {
        displayFd = connectionOf(window);
    }
}

bool startRefillTimer()
{
    return SDL_InitSubSystem(SDL_INIT_TIMER) == 0 && SDL_AddTimer(RefillPeriodMs, onRefillTick, nullptr) != 0;
}

void postRefill()
{
    sdl::postMessage(sdl::Message::Refill);
}

void runMessageLoop()
{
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
        // The wake-up is read before the next drain, so no message slips past.
        displaySpoke = waitForWork();
    }
}

void exitProcess(int status)
{
    sdl::closeAudioDevice();
    sdl::restoreTerminal();
    std::exit(status);
}

} // namespace qelmin::platform
