// The window that takes the keys, on SDL.

#include <cstdlib>
#include <string_view>

#include "platform/linux/linux_platform.h"
#include "platform/linux/sdl_library.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

SDL_Window* window = nullptr;

bool namedKeyOf(const SDL_Keysym& keysym, NamedKey& key)
{
    const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
    switch (keysym.sym) {
    case SDLK_LEFT: key = shift ? NamedKey::ShiftLeft : NamedKey::Left; return true;
    case SDLK_RIGHT: key = shift ? NamedKey::ShiftRight : NamedKey::Right; return true;
    case SDLK_PAGEUP: key = NamedKey::PageUp; return true;
    case SDLK_PAGEDOWN: key = NamedKey::PageDown; return true;
    case SDLK_HOME: key = NamedKey::Home; return true;
    default: return false;
    }
}

bool named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Where nothing names a display, SDL is not even loaded.
bool displayNamed()
{
    return named("DISPLAY") || named("WAYLAND_DISPLAY") || named("SDL_VIDEODRIVER");
}

bool isHeadless(std::string_view videoDriver)
{
    return videoDriver == "offscreen" || videoDriver == "dummy";
}

int connectionOf(SDL_Window* shown)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl::api.SDL_GetWindowWMInfo(shown, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        return ConnectionNumber(info.info.x11.display);
    }
    return -1; // another display system: its events are taken at each message
}

} // namespace

void createWindow()
{
    sdl::startEvents();
    if (!displayNamed() || !sdl::loadSdl()) {
        return;
    }
    // SDL falls back to an offscreen window when there is no display; such a
    // window gets no keys, so the player then runs without one.
    if (sdl::api.SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (!isHeadless(sdl::api.SDL_GetCurrentVideoDriver())) {
            window = sdl::api.SDL_CreateWindow("qelmin", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 160, 80, 0);
        }
        if (window == nullptr) {
            sdl::api.SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    if (window != nullptr) {
        sdl::watchDisplay(connectionOf(window));
    }
}

sdl::WindowRequest sdl::windowRequestOf(const SDL_Event& event, Action& action)
{
    if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
        || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
        return WindowRequest::Quit;
    }
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_z) {
        return WindowRequest::Skip; // key repeats included: each one skips again
    }
    if (event.type == SDL_KEYDOWN) {
        NamedKey key{};
        if (namedKeyOf(event.key.keysym, key)) {
            action = actionOfNamedKey(key);
            return WindowRequest::Act;
        }
    }
    // The characters come as text, whatever the keyboard layout; one key
    // gives one character, so the first is all there is.
    if (event.type == SDL_TEXTINPUT && event.text.text[1] == '\0') {
        action = actionOfCharacter(event.text.text[0]);
        return action != Action::Nothing ? WindowRequest::Act : WindowRequest::Nothing;
    }
    return WindowRequest::Nothing;
}

} // namespace qelmin::platform
