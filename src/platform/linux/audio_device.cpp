// The platform's audio device services on Linux: which device plays, and
// its loss and reopening.
//
// A PulseAudio stream (PipeWire's server speaks the same protocol) plays
// unless SDL_AUDIODRIVER names another audio system, whose device SDL then
// opens. Without a server to play on, SDL's device plays through whatever
// it finds (ALSA), so that a machine without one still plays.

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "platform/linux/audio_devices.h"
#include "platform/linux/linux_platform.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

constexpr unsigned MaxBuffers = 8;
constexpr auto ReopenPeriod = std::chrono::seconds(1);

const sdl::AudioDevice* opened = nullptr;
const sdl::AudioDevice* chosen = &sdl::sdlDevice; // the one opened first, which a reopen opens again
std::array<std::uint8_t*, MaxBuffers> ringBuffers{};
std::span<std::uint8_t* const> buffers;
std::size_t bytesPerBuffer = 0;
bool paused = false; // as the player last asked
bool held = false;   // while the process is suspended
bool deviceLost = false;
std::chrono::steady_clock::time_point lastReopenTry;

// SDL's own name for the same server counts as no other system named.
bool sdlDeviceWanted()
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver != nullptr && *driver != '\0' && std::string_view{driver} != "pulseaudio";
}

bool open(const sdl::AudioDevice& device)
{
    chosen = &device;
    opened = device.open(buffers, bytesPerBuffer) ? &device : nullptr;
    return opened != nullptr;
}

} // namespace

bool openAudioDevice(std::span<std::uint8_t* const> given, std::size_t bufferBytes)
{
    if (given.size() > MaxBuffers) {
        sdl::setFailureReason("");
        return false;
    }
    std::copy(given.begin(), given.end(), ringBuffers.begin());
    buffers = {ringBuffers.data(), given.size()};
    bytesPerBuffer = bufferBytes;
    if (sdlDeviceWanted()) {
        return open(sdl::sdlDevice);
    }
    // Without a server, whatever SDL finds, unless the server was asked for.
    return open(sdl::pulseDevice) || (std::getenv("SDL_AUDIODRIVER") == nullptr && open(sdl::sdlDevice));
}

// A lost device's written buffers wait in it for the next one.
void writeAudioBuffer(unsigned index)
{
    chosen->write(index);
}

void pauseAudioDevice(bool pause)
{
    paused = pause;
    chosen->pause(paused || held);
}

void sdl::holdAudio(bool hold)
{
    held = hold;
    chosen->pause(paused || held);
}

std::uint64_t framesTaken()
{
    return chosen->framesTaken();
}

std::uint64_t discardAudioBuffers()
{
    return chosen->discard();
}

void sdl::closeAudioDevice()
{
    if (opened != nullptr) {
        opened->close();
        opened = nullptr;
    }
}

void sdl::waitWithAudioDevice(std::span<pollfd> sources)
{
    if (opened == &pulseDevice) {
        waitWithPulseDevice(sources);
        return;
    }
    while (::poll(sources.data(), sources.size(), -1) < 0 && errno == EINTR) {
    }
}

void sdl::noteAudioDeviceLost()
{
    closeAudioDevice();
    deviceLost = true;
    lastReopenTry = std::chrono::steady_clock::now();
    writeNoticeLine("qelmin: lost the audio device; trying to open one again every second");
}

void sdl::onAudioDeviceRemoved(const SDL_AudioDeviceEvent& removed)
{
    if (opened == &sdlDevice && isSdlDevice(removed)) {
        noteAudioDeviceLost();
    }
}

void sdl::reopenLostAudioDevice()
{
    if (opened == &pulseDevice && pulseDeviceLost()) {
        noteAudioDeviceLost();
    }
    if (!deviceLost || std::chrono::steady_clock::now() - lastReopenTry < ReopenPeriod) {
        return;
    }
    lastReopenTry = std::chrono::steady_clock::now();
    if (open(*chosen)) {
        deviceLost = false;
        writeNoticeLine("qelmin: audio device back; playing on");
    }
}

} // namespace qelmin::platform
