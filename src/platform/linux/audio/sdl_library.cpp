// SDL loaded at run time (sdl_library.h says why).

#include "platform/linux/audio/sdl_library.h"

#include "platform/linux/console/console.h"

namespace qelmin::platform::linux_backend {

SdlFunctions sdl;

namespace {

bool loaded = false;

} // namespace

bool loadSdl()
{
    if (loaded) {
        return true;
    }
    if (!loadTable("libSDL2-2.0.so.0", sdl)) {
        const char* reason = ::dlerror();
        setFailureReason(reason != nullptr ? reason : "");
        return false;
    }
    // The signals are the player's own (exit_signals.cpp).
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.SDL_SetHint(SDL_HINT_APP_NAME, "qelmin");
    sdl.SDL_Init(SDL_INIT_EVENTS);
    loaded = true;
    return true;
}

bool sdlLoaded()
{
    return loaded;
}

} // namespace qelmin::platform::linux_backend
