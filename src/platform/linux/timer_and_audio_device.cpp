// The refill timer and the audio device on Linux.
//
// The 17 ms refill timer is a timerfd that the main loop polls: no thread of
// its own, and no wake-up besides the main loop's own, once a period.
//
// A PulseAudio stream (PipeWire's server speaks the same protocol) plays
// unless SDL_AUDIODRIVER names another audio system, whose device SDL then
// opens. Without a server to play on, SDL's device plays through whatever
// it finds (ALSA), so that a machine without one still plays.

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/linux/audio_devices.h"
#include "platform/linux/linux_platform.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

constexpr long RefillPeriodNs = 17'000'000;

int timerFd = -1;

constexpr unsigned MaxBuffers = 8;
constexpr auto ReopenPeriod = std::chrono::seconds(1);

const linux_backend::AudioDevice* opened = nullptr;
const linux_backend::AudioDevice* chosen = &linux_backend::sdlDevice; // the one opened first, which a reopen opens again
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

bool open(const linux_backend::AudioDevice& device)
{
    chosen = &device;
    opened = device.open(buffers, bytesPerBuffer) ? &device : nullptr;
    return opened != nullptr;
}

} // namespace

bool startRefillTimer()
{
    const timespec period{0, RefillPeriodNs};
    const itimerspec periodic{period, period};
    timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    const bool started = timerFd >= 0 && ::timerfd_settime(timerFd, 0, &periodic, nullptr) == 0;
    linux_backend::setFailureReason(started ? "" : std::strerror(errno));
    return started;
}

int linux_backend::refillTimerDescriptor()
{
    return timerFd;
}

void linux_backend::onRefillTimerDue()
{
    // Periods missed while the loop was busy come as one: the refill takes
    // every finished buffer at once anyway.
    std::uint64_t periods = 0;
    if (::read(timerFd, &periods, sizeof periods) == sizeof periods) {
        hooks::onRefillTimer();
    }
}


bool openAudioDevice(std::span<std::uint8_t* const> given, std::size_t bufferBytes)
{
    if (given.size() > MaxBuffers) {
        linux_backend::setFailureReason("");
        return false;
    }
    std::copy(given.begin(), given.end(), ringBuffers.begin());
    buffers = {ringBuffers.data(), given.size()};
    bytesPerBuffer = bufferBytes;
    if (sdlDeviceWanted()) {
        return open(linux_backend::sdlDevice);
    }
    // Without a server, whatever SDL finds, unless the server was asked for.
    return open(linux_backend::pulseDevice) || (std::getenv("SDL_AUDIODRIVER") == nullptr && open(linux_backend::sdlDevice));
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

void linux_backend::holdAudio(bool hold)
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

void linux_backend::closeAudioDevice()
{
    if (opened != nullptr) {
        opened->close();
        opened = nullptr;
    }
}

void linux_backend::waitWithAudioDevice(std::span<pollfd> sources)
{
    if (opened == &pulseDevice) {
        waitWithPulseDevice(sources);
        return;
    }
    while (::poll(sources.data(), sources.size(), -1) < 0 && errno == EINTR) {
    }
}

void linux_backend::noteAudioDeviceLost()
{
    closeAudioDevice();
    deviceLost = true;
    lastReopenTry = std::chrono::steady_clock::now();
    writeNoticeLine("qelmin: lost the audio device; trying to open one again every second");
}

void linux_backend::onAudioDeviceRemoved(const SDL_AudioDeviceEvent& removed)
{
    if (opened == &sdlDevice && isSdlDevice(removed)) {
        noteAudioDeviceLost();
    }
}

void linux_backend::reopenLostAudioDevice()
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
