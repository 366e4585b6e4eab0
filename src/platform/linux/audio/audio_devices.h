#pragma once

#include <SDL2/SDL_events.h>
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <span>

// The two audio devices of the Linux layer, behind the platform's device
// services (chosen_device.cpp), which pick one: a PulseAudio
// stream, served from the main loop's own poll, and SDL's device with a
// thread of its own, for the audio systems SDL_AUDIODRIVER names.
namespace qelmin::platform::linux_backend {

// Each does what platform.h says of the device. open is false when the
// device cannot play (the reason kept for the failure line); after a loss,
// it plays on from the first frame the lost device had not played.
struct AudioDevice {
    bool (*open)(std::span<std::uint8_t* const> buffers, std::size_t bufferBytes);
    void (*write)(unsigned index);
    void (*pause)(bool paused);
    std::uint64_t (*framesTaken)();
    std::uint64_t (*discard)();
    void (*close)();
};

extern const AudioDevice pulseDevice;
// The server or the stream has gone since the open.
bool pulseDeviceLost();
void waitWithPulseDevice(std::span<pollfd> sources, int timeoutMs);

extern const AudioDevice sdlDevice;
// Whether `removed` is SDL's device opened.
bool isSdlDevice(const SDL_AudioDeviceEvent& removed);

// Says the device is lost and closes it; reopenLostAudioDevice opens one again.
void noteAudioDeviceLost();

} // namespace qelmin::platform::linux_backend
