#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "output/player.h"
#include "output/render_buffer.h"

namespace qelmin {

inline constexpr unsigned RingBufferCount = 4;

// What the ring needs of the system: the audio device that plays its buffers
// in the order they are written, and the main loop that runs refills.
class OutputPort {
public:
    // Queues ring buffer `index` on the audio device.
    virtual void writeBuffer(unsigned index) = 0;
    // Asks the main loop to run refillPump; called on the timer's thread.
    virtual void postRefill() = 0;

protected:
    ~OutputPort() = default;
};

// Four buffers of 2048 frames (about 186 ms in all) cycling between the
// renderer and the audio device. doneCount is written by the device's thread
// and pumpBusy read by the timer's; everything else stays on the main thread.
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

// Renders the next buffer in turn (1, 2, 3, 0, …) and queues it.
void fillNext(OutputRing& ring, Player& player, OutputPort& port);

// Renders and queues the four buffers the device starts playing with.
void primeOutput(OutputRing& ring, Player& player, OutputPort& port);

// The refill message: refills every buffer the device has finished,
// including those it finishes meanwhile.
void refillPump(OutputRing& ring, Player& player, OutputPort& port);

// The device finished a buffer (on the device's thread).
void onWaveDone(OutputRing& ring);

// The periodic refill timer fired (on the timer's thread).
void onRefillTimer(OutputRing& ring, OutputPort& port);

} // namespace qelmin
