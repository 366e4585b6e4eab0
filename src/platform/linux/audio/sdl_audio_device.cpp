// The audio device on SDL, for the audio systems SDL_AUDIODRIVER names: the
// ring's buffers played in the order written.
//
// SDL's device thread asks for audio one ring buffer's worth at a time (the
// device's own buffering follows that size, and with it how often the sound
// server wakes the thread: smaller pieces cost more wake-ups than the
// render); the callback copies them out of the written buffers and reports
// each buffer it has used up.
// It never renders, allocates or takes a lock: the main thread hands over
// buffers through one atomic count.
//
// A device can go away while it plays (a sound server that ends, a card
// unplugged). SDL then goes on calling the callback with nowhere to send the
// audio; the callback stops taking buffers, and the main loop closes the
// device and opens the default one again (chosen_device.cpp). The
// new device plays on from where the lost one stopped.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <semaphore>

#include "platform/linux/audio/audio_devices.h"
#include "platform/linux/audio/sdl_library.h"
#include "platform/linux/console/console.h"
#include "platform/platform.h"
#include "replay/audio_format.h"

namespace qelmin::platform::linux_backend {
namespace {

constexpr Uint16 FramesPerCallback = FramesPerBuffer;
constexpr auto FirstBufferWait = std::chrono::seconds(1);

// The device's state, its queue of written buffers first.
struct SdlDeviceState {
    std::array<const std::uint8_t*, MaxAudioBuffers> buffers{};
    std::size_t bufferBytes = 0;
    std::array<unsigned, MaxAudioBuffers> written{}; // buffer indices by write count, modulo MaxAudioBuffers
    std::atomic<unsigned> writeCount{0};        // advanced by the main thread once the buffer is full
    // Set from the start, and by a discard, until the next buffer is
    // written, which then releases the semaphore once.
    std::atomic<bool> awaitingWrite{true};
    std::binary_semaphore nextWrite{0};
    // The device thread's own (and the main thread's while it holds SDL's lock):
    unsigned playCount = 0;       // buffers used up
    std::size_t playedBytes = 0;  // of the buffer being played
    std::atomic<std::uint64_t> takenFrames{0}; // written by the device thread only
    // Set by the main thread before the device is unpaused, read by the callback.
    std::atomic<SDL_AudioDeviceID> device{0};
    bool paused = false; // as last asked
};
static_assert(std::atomic<SDL_AudioDeviceID>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

SdlDeviceState state;

void SDLCALL playWrittenBuffers(void*, Uint8* stream, int length)
{
    const auto wanted = static_cast<std::size_t>(length);
    if (sdl.SDL_GetAudioDeviceStatus(state.device.load()) != SDL_AUDIO_PLAYING) {
        std::memset(stream, 0, wanted); // the device is gone: keep the buffers for the next one
        return;
    }
    if (state.awaitingWrite.load()) {
        // A wave device starts with the first buffer written, not with the
        // silence SDL would otherwise play until then; after a discard, it
        // goes on with the next one written, no silence between.
        (void)state.nextWrite.try_acquire_for(FirstBufferWait);
    }
    std::size_t filled = 0;
    while (filled < wanted && state.playCount != state.writeCount.load(std::memory_order_acquire)) {
        const std::uint8_t* buffer = state.buffers[state.written[state.playCount % MaxAudioBuffers]];
        const std::size_t count = std::min(wanted - filled, state.bufferBytes - state.playedBytes);
        std::memcpy(stream + filled, buffer + state.playedBytes, count);
        state.takenFrames.fetch_add(count / BytesPerFrame, std::memory_order_relaxed);
        filled += count;
        state.playedBytes += count;
        if (state.playedBytes == state.bufferBytes) {
            state.playedBytes = 0;
            ++state.playCount;
            hooks::onWaveDone();
        }
    }
    std::memset(stream + filled, 0, wanted - filled); // nothing written: silence until buffers come again
}

// The default device, playing the queue; false when none opens.
// SDL's reason is kept for the failure line.
bool openDefaultDevice()
{
    if (!loadSdl()) {
        return false;
    }
    if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        setFailureReason(sdl.SDL_GetError());
        return false;
    }
    SDL_AudioSpec format{};
    format.freq = FramesPerSecond;
    static_assert(BitsPerSample == 16);
    format.format = AUDIO_S16LSB;
    format.channels = OutputChannels;
    format.samples = FramesPerCallback;
    format.callback = playWrittenBuffers;
    // No obtained format: SDL converts to whatever the hardware plays.
    const SDL_AudioDeviceID opened = sdl.SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
    if (opened == 0) {
        setFailureReason(sdl.SDL_GetError());
        sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    state.device.store(opened);
    sdl.SDL_PauseAudioDevice(opened, state.paused ? 1 : 0);
    return true;
}

bool open(std::span<std::uint8_t* const> buffers, std::size_t bufferBytes)
{
    std::copy(buffers.begin(), buffers.end(), state.buffers.begin());
    state.bufferBytes = bufferBytes;
    return openDefaultDevice();
}

void write(unsigned index)
{
    const unsigned count = state.writeCount.load(std::memory_order_relaxed);
    state.written[count % MaxAudioBuffers] = index;
    state.writeCount.store(count + 1, std::memory_order_release);
    if (state.awaitingWrite.exchange(false)) {
        state.nextWrite.release();
    }
}

void pause(bool wanted)
{
    state.paused = wanted;
    if (state.device.load() != 0) {
        sdl.SDL_PauseAudioDevice(state.device.load(), wanted ? 1 : 0);
    }
}

std::uint64_t framesTaken()
{
    return state.takenFrames.load(std::memory_order_relaxed);
}

std::uint64_t discard()
{
    // SDL's lock keeps the callback out meanwhile; without a device there is no callback.
    sdl.SDL_LockAudioDevice(state.device.load());
    state.playCount = state.writeCount.load(std::memory_order_relaxed);
    state.playedBytes = 0;
    state.awaitingWrite = true;
    (void)state.nextWrite.try_acquire(); // left by a wait that timed out
    const std::uint64_t taken = framesTaken();
    sdl.SDL_UnlockAudioDevice(state.device.load());
    return taken;
}

void close()
{
    if (state.device.load() == 0) {
        return;
    }
    if (state.awaitingWrite.exchange(false)) {
        state.nextWrite.release(); // a device still waiting for a buffer
    }
    sdl.SDL_CloseAudioDevice(state.device.load());
    state.device.store(0);
    // The next open starts the audio system anew, as this one may hold a
    // dead connection to the sound server.
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace

const AudioDevice sdlDevice{open, write, pause, framesTaken, discard, close};

bool isSdlDevice(const SDL_AudioDeviceEvent& removed)
{
    return removed.iscapture == 0 && removed.which == state.device.load();
}

} // namespace qelmin::platform::linux_backend
