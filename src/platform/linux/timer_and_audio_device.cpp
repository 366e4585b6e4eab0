// The refill timer and the audio device on SDL: the ring's buffers played in
// the order written.
//
// SDL's device thread asks for audio one ring buffer's worth at a time (the
// device's own buffering follows that size, and with it how often the sound
// server wakes the thread: smaller pieces cost more wake-ups than the
// render); the callback copies them out of the written buffers and reports
// each buffer it has used up.
// It never renders, allocates or takes a lock: the main thread hands over
// buffers through one atomic count.

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <semaphore>

#include "platform/linux/linux_platform.h"
#include "platform/platform.h"
#include "replay/audio_format.h"

namespace qelmin::platform {
namespace {

constexpr Uint32 RefillPeriodMs = 17;
constexpr unsigned MaxBuffers = 8;
constexpr Uint16 FramesPerCallback = FramesPerBuffer;
constexpr auto FirstBufferWait = std::chrono::seconds(1);

struct AudioQueue {
    std::array<const std::uint8_t*, MaxBuffers> buffers{};
    std::size_t bufferBytes = 0;
    std::array<unsigned, MaxBuffers> written{}; // buffer indices by write count, modulo MaxBuffers
    std::atomic<unsigned> writeCount{0};        // advanced by the main thread once the buffer is full
    std::binary_semaphore firstWrite{0};
    // The device thread's own:
    unsigned playCount = 0;       // buffers used up
    std::size_t playedBytes = 0;  // of the buffer being played
    bool started = false;
};

AudioQueue queue;
SDL_AudioDeviceID device = 0;

void SDLCALL playWrittenBuffers(void*, Uint8* stream, int length)
{
    if (!queue.started) {
        // A wave device starts with the first buffer written, not with the
        // silence SDL would otherwise play until then.
        (void)queue.firstWrite.try_acquire_for(FirstBufferWait);
        queue.started = true;
    }
    std::size_t filled = 0;
    const auto wanted = static_cast<std::size_t>(length);
    while (filled < wanted && queue.playCount != queue.writeCount.load(std::memory_order_acquire)) {
        const std::uint8_t* buffer = queue.buffers[queue.written[queue.playCount % MaxBuffers]];
        const std::size_t count = std::min(wanted - filled, queue.bufferBytes - queue.playedBytes);
        std::memcpy(stream + filled, buffer + queue.playedBytes, count);
        filled += count;
        queue.playedBytes += count;
        if (queue.playedBytes == queue.bufferBytes) {
            queue.playedBytes = 0;
            ++queue.playCount;
            hooks::onWaveDone();
        }
    }
    std::memset(stream + filled, 0, wanted - filled); // nothing written: silence until buffers come again
}

Uint32 SDLCALL onRefillTick(Uint32 interval, void*)
{
    hooks::onRefillTimer();
    return interval;
}

} // namespace

bool startRefillTimer()
{
    return SDL_InitSubSystem(SDL_INIT_TIMER) == 0 && SDL_AddTimer(RefillPeriodMs, onRefillTick, nullptr) != 0;
}

bool openAudioDevice(std::span<std::uint8_t* const> buffers, std::size_t bufferBytes)
{
    if (buffers.size() > MaxBuffers || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    std::copy(buffers.begin(), buffers.end(), queue.buffers.begin());
    queue.bufferBytes = bufferBytes;

    SDL_AudioSpec format{};
    format.freq = FramesPerSecond;
    static_assert(BitsPerSample == 16);
    format.format = AUDIO_S16LSB;
    format.channels = OutputChannels;
    format.samples = FramesPerCallback;
    format.callback = playWrittenBuffers;
    // No obtained format: SDL converts to whatever the hardware plays.
    device = SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
    if (device == 0) {
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void writeAudioBuffer(unsigned index)
{
    const unsigned count = queue.writeCount.load(std::memory_order_relaxed);
    queue.written[count % MaxBuffers] = index;
    queue.writeCount.store(count + 1, std::memory_order_release);
    if (count == 0) {
        queue.firstWrite.release();
    }
}

void sdl::closeAudioDevice()
{
    if (device == 0) {
        return;
    }
    if (queue.writeCount.load(std::memory_order_relaxed) == 0) {
        queue.firstWrite.release(); // a device still waiting for its first buffer
    }
    SDL_CloseAudioDevice(device);
    device = 0;
}

} // namespace qelmin::platform
