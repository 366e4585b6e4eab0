// SDL loaded at run time (sdl_library.h says why).

#include "platform/linux/sdl_library.h"

#include <dlfcn.h>

#include "platform/linux/linux_platform.h"

namespace qelmin::platform::sdl {

// Its members may be called only after loadSdl() has returned true.
SdlFunctions api;

namespace {

bool loaded = false;

bool resolveAll(void* library)
{
    bool resolved = true;
// The pointer is stored before the check, so one missing function does not stop the lookup of the
// rest.
#define QELMIN_SDL_RESOLVE(name)                                               \
    api.name = reinterpret_cast<decltype(api.name)>(::dlsym(library, #name)); \
    resolved = resolved && api.name != nullptr;
    QELMIN_SDL_FUNCTIONS(QELMIN_SDL_RESOLVE)
#undef QELMIN_SDL_RESOLVE
    return resolved;
}

} // namespace

bool loadSdl()
{
    // Only success is remembered; after a failure the next call tries again.
    if (loaded) {
        return true;
    }
    void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr || !resolveAll(library)) {
        const char* reason = ::dlerror();
        setFailureReason(reason != nullptr ? reason : "");
        return false;
    }
    // The signals are the player's own (exit_signals.cpp).
    api.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    api.SDL_SetHint(SDL_HINT_APP_NAME, "qelmin");
    // Comes after the hints, because SDL reads the signal handler one while starting its events.
    api.SDL_Init(SDL_INIT_EVENTS);
    loaded = true;
    return true;
}

bool sdlLoaded()
{
    return loaded;
}

} // namespace qelmin::platform::sdl
