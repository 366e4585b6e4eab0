#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

// SDL, loaded when the player first needs it: for a window where there is a
// display, and for an audio system SDL_AUDIODRIVER names (or any, where no
// PulseAudio server runs). A player with neither maps none of it and its
// libraries (X, Wayland, ALSA and more: a quarter of the player's memory).
// Its functions are called through `api`, under their own names.
namespace qelmin::platform::sdl {

#define QELMIN_SDL_FUNCTIONS(F)                                                                            \
    F(SDL_CloseAudioDevice) F(SDL_CreateWindow) F(SDL_GetAudioDeviceStatus) F(SDL_GetCurrentVideoDriver)  \
    F(SDL_GetError) F(SDL_GetWindowWMInfo) F(SDL_Init) F(SDL_InitSubSystem) F(SDL_LockAudioDevice)        \
    F(SDL_OpenAudioDevice) F(SDL_PauseAudioDevice) F(SDL_PeepEvents) F(SDL_PumpEvents) F(SDL_QuitSubSystem) \
    F(SDL_SetHint) F(SDL_UnlockAudioDevice)

struct SdlFunctions {
#define QELMIN_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    QELMIN_SDL_FUNCTIONS(QELMIN_SDL_MEMBER)
#undef QELMIN_SDL_MEMBER
};

// Set once, by loadSdl on the main thread, before any other thread uses it.
extern SdlFunctions api;

// Loads SDL and starts its events, once; false when it cannot be loaded
// (the reason kept for the failure line).
bool loadSdl();
bool sdlLoaded();

} // namespace qelmin::platform::sdl
