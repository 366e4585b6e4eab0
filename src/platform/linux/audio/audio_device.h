#pragma once

#include <poll.h>

#include <span>

struct SDL_AudioDeviceEvent;

// What the rest of the Linux backend asks of the audio device, besides the
// platform's device services.
namespace qelmin::platform::linux_backend {

// Sleeps in one poll over `sources` for at most `timeoutMs` (-1: no limit),
// serving a PulseAudio device's server after (pulse_events.h).
void waitWithAudioDevice(std::span<pollfd> sources, int timeoutMs);

// Lets the device finish and closes it, so that what it was given is out.
void closeAudioDevice();

// Holds the device paused while the process is suspended, whatever the
// player asked; released, it plays as the player last asked.
void holdAudio(bool held);

// When the opened audio device is lost (SDL's device removed, which
// onAudioDeviceRemoved is told of, or a PulseAudio server gone): it is
// closed and said so on standard error; from then on reopenLostAudioDevice,
// called at every turn of the main loop, opens the default device again
// about once a second until one opens, and says so.
void onAudioDeviceRemoved(const SDL_AudioDeviceEvent& removed);
void reopenLostAudioDevice();

} // namespace qelmin::platform::linux_backend
