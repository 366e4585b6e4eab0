// The window, the refill timer and the main loop, on SDL.

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string_view>

#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

namespace qelmin::platform {
namespace {

constexpr Uint32 RefillPeriodMs = 17;

SDL_Window* window = nullptr;
Uint32 messageEvent = 0;
// Without a window, SDL can only poll for events; a semaphore posted with
// every message lets the loop sleep instead.
SDL_sem* headlessWakeUp = nullptr;

bool isHeadless(std::string_view videoDriver)
{
    return videoDriver == "offscreen" || videoDriver == "dummy";
}

Uint32 SDLCALL onRefillTick(Uint32 interval, void*)
{
    hooks::onRefillTimer();
    return interval;
}

bool waitForEvent(SDL_Event& event)
{
    if (headlessWakeUp == nullptr) {
        return SDL_WaitEvent(&event) != 0;
    }
    while (SDL_PollEvent(&event) == 0) {
        if (SDL_SemWait(headlessWakeUp) != 0) {
            return false;
        }
    }
    return true;
}

bool endsPlay(const SDL_Event& event)
{
    return event.type == SDL_QUIT
        || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
        || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
}

} // namespace

void sdl::postMessage(Message message)
{
    SDL_Event event{};
    event.type = messageEvent;
    event.user.code = static_cast<Sint32>(message);
    SDL_PushEvent(&event);
    if (headlessWakeUp != nullptr) {
        SDL_SemPost(headlessWakeUp);
    }
}

void createWindow()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "qelmin");
    sdl::installExitSignals();
    SDL_Init(SDL_INIT_EVENTS);
    messageEvent = SDL_RegisterEvents(1);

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
    if (window == nullptr) {
        headlessWakeUp = SDL_CreateSemaphore(0);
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
    SDL_Event event;
    while (waitForEvent(event) && !endsPlay(event)) {
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_z) {
            hooks::onSkipKey(); // key repeats included: each one skips again
        } else if (event.type == messageEvent) {
            switch (static_cast<sdl::Message>(event.user.code)) {
            case sdl::Message::Refill: hooks::onRefillMessage(); break;
            case sdl::Message::Skip: hooks::onSkipKey(); break;
            case sdl::Message::Quit: return;
            }
        }
    }
}

void exitProcess(int status)
{
    sdl::closeAudioDevice();
    sdl::restoreTerminal();
    std::exit(status);
}

} // namespace qelmin::platform
