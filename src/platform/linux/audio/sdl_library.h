#pragma once

#include <SDL2/SDL.h>

#include "platform/linux/loaded_library.h"

// SDL, loaded when the player first needs it: for an audio system
// SDL_AUDIODRIVER names (or any, where no PulseAudio server runs). A player
// on PulseAudio maps none of it and its libraries (X, Wayland, ALSA and
// more: a quarter of the player's memory).
// Its functions are called through `sdl`, under their own names.
namespace qelmin::platform::linux_backend {

#define QELMIN_SDL_FUNCTIONS(F)                                                                            \
    F(SDL_CloseAudioDevice) F(SDL_GetAudioDeviceStatus) F(SDL_GetError) F(SDL_Init) F(SDL_InitSubSystem) \
    F(SDL_LockAudioDevice) F(SDL_OpenAudioDevice) F(SDL_PauseAudioDevice) F(SDL_PeepEvents)               \
    F(SDL_QuitSubSystem) F(SDL_SetHint) F(SDL_UnlockAudioDevice)

QELMIN_LOADED_TABLE(SdlFunctions, QELMIN_SDL_FUNCTIONS)

// Set once, by loadSdl on the main thread, before any other thread uses it.
extern SdlFunctions sdl;

// Loads SDL and starts its events, once; false when it cannot be loaded
// (the reason kept for the failure line).
bool loadSdl();
bool sdlLoaded();

} // namespace qelmin::platform::linux_backend
