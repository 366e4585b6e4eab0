// The audio device on Linux, one of two.
//
// A PulseAudio stream (PipeWire's server speaks the same protocol) plays
// unless SDL_AUDIODRIVER names another audio system, whose device SDL then
// opens. Without a server to play on, SDL's device plays through whatever
// it finds (ALSA), so that a machine without one still plays.


#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/linux/audio/audio_device.h"
#include "platform/linux/audio/audio_devices.h"
#include "platform/linux/console/console.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

constexpr auto ReopenPeriod = std::chrono::seconds(1);

// Which device plays the player's ring, and what a reopen gives it again.
struct ChosenDevice {
    const linux_backend::AudioDevice* opened = nullptr;
    const linux_backend::AudioDevice* chosen = &linux_backend::sdlDevice; // the one opened first, which a reopen opens
    std::array<std::uint8_t*, MaxAudioBuffers> ringBuffers{};
    std::span<std::uint8_t* const> buffers;
    std::size_t bytesPerBuffer = 0;
    bool paused = false; // as the player last asked
    bool held = false;   // while the process is suspended
    bool lost = false;
    std::chrono::steady_clock::time_point lastReopenTry;
};
ChosenDevice audio;

// SDL's own name for the same server counts as no other system named.
bool sdlDeviceWanted()
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver != nullptr && *driver != '\0' && std::string_view{driver} != "pulseaudio";
}

bool open(const linux_backend::AudioDevice& device)
{
    audio.chosen = &device;
    audio.opened = device.open(audio.buffers, audio.bytesPerBuffer) ? &device : nullptr;
    return audio.opened != nullptr;
}

} // namespace

bool openAudioDevice(std::span<std::uint8_t* const> given, std::size_t bufferBytes)
{
    if (given.size() > MaxAudioBuffers) {
        linux_backend::setFailureReason("");
        return false;
    }
    std::copy(given.begin(), given.end(), audio.ringBuffers.begin());
    audio.buffers = {audio.ringBuffers.data(), given.size()};
    audio.bytesPerBuffer = bufferBytes;
    if (sdlDeviceWanted()) {
        return open(linux_backend::sdlDevice);
    }
    // Without a server, whatever SDL finds, unless the server was asked for.
    return open(linux_backend::pulseDevice) || (std::getenv("SDL_AUDIODRIVER") == nullptr && open(linux_backend::sdlDevice));
}

// A lost device's written buffers wait in it for the next one.
void writeAudioBuffer(unsigned index)
{
    audio.chosen->write(index);
}

void pauseAudioDevice(bool pause)
{
    audio.paused = pause;
    audio.chosen->pause(audio.paused || audio.held);
}

void linux_backend::holdAudio(bool hold)
{
    audio.held = hold;
    audio.chosen->pause(audio.paused || audio.held);
}

std::uint64_t framesTaken()
{
    return audio.chosen->framesTaken();
}

std::uint64_t discardAudioBuffers()
{
    return audio.chosen->discard();
}

void linux_backend::closeAudioDevice()
{
    if (audio.opened != nullptr) {
        audio.opened->close();
        audio.opened = nullptr;
    }
}

void linux_backend::waitWithAudioDevice(std::span<pollfd> sources, int timeoutMs)
{
    if (audio.opened == &pulseDevice) {
        waitWithPulseDevice(sources, timeoutMs);
        return;
    }
    // Interrupted, the loop asks again: the timeout is the refill timer's, from the clock.
    if (::poll(sources.data(), sources.size(), timeoutMs) < 0) {
        for (pollfd& source : sources) {
            source.revents = 0;
        }
    }
}

void linux_backend::noteAudioDeviceLost()
{
    closeAudioDevice();
    audio.lost = true;
    audio.lastReopenTry = std::chrono::steady_clock::now();
    writeNoticeLine("qelmin: lost the audio device; trying to open one again every second");
}

void linux_backend::onAudioDeviceRemoved(const SDL_AudioDeviceEvent& removed)
{
    if (audio.opened == &sdlDevice && isSdlDevice(removed)) {
        noteAudioDeviceLost();
    }
}

void linux_backend::reopenLostAudioDevice()
{
    if (audio.opened == &pulseDevice && pulseDeviceLost()) {
        noteAudioDeviceLost();
    }
    if (!audio.lost || std::chrono::steady_clock::now() - audio.lastReopenTry < ReopenPeriod) {
        return;
    }
    audio.lastReopenTry = std::chrono::steady_clock::now();
    if (open(*audio.chosen)) {
        audio.lost = false;
        writeNoticeLine("qelmin: audio device back; playing on");
    }
}

} // namespace qelmin::platform
