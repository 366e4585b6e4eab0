#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "output/player.h"
#include "replay/audio_format.h"

namespace qelmin {

// Four buffers of FramesPerBuffer frames (about 186 ms in all) cycling between the
// renderer and the audio device. doneCount is written by the device's thread
// and pumpBusy read by the timer's; everything else stays on the main thread.
// The device itself is the caller's: each operation that fills buffers hands
// their indices to a `writeBuffer(index)` that queues them on it, in order.
struct OutputRing {
    std::array<std::array<std::uint8_t, BufferBytes>, RingBufferCount> buffers;
    std::uint8_t fillIndex;              // the buffer filled last
    std::atomic<std::uint8_t> doneCount; // buffers the device has finished, wrapping
    std::uint8_t refillCount;            // buffers refilled since start-up, wrapping
    std::uint8_t audioReady;             // the device is open; refills may run
    std::atomic<std::uint8_t> pumpBusy;  // a refill is running
};

// Once the device is open: marks the output ready and starts counting refills
// from the device's count.
void startOutput(OutputRing& ring);

// Renders the next buffer in turn (1, 2, 3, 0, …) and returns its index.
[[nodiscard]] unsigned fillNext(OutputRing& ring, Player& player);

// Renders and queues the four buffers the device starts playing with.
template <typename WriteBuffer>
void primeOutput(OutputRing& ring, Player& player, WriteBuffer&& writeBuffer)
{
    for (unsigned i = 0; i < RingBufferCount; ++i) {
        writeBuffer(fillNext(ring, player));
    }
}

// The refill message: refills and queues every buffer the device has
// finished, including those it finishes meanwhile.
template <typename WriteBuffer>
void refillPump(OutputRing& ring, Player& player, WriteBuffer&& writeBuffer)
{
    ring.pumpBusy = 1;
    if (ring.audioReady != 0) {
        while (ring.doneCount.load() != ring.refillCount) {
            ++ring.refillCount;
            writeBuffer(fillNext(ring, player));
        }
    }
    ring.pumpBusy = 0;
}

// The device finished a buffer (on the device's thread).
void onWaveDone(OutputRing& ring);

// Whether the periodic refill timer, firing on its own thread, should post
// the refill message: not while a refill runs.
[[nodiscard]] bool refillWanted(const OutputRing& ring);

} // namespace qelmin
