#include "output/output_ring.h"

namespace qelmin {

void startOutput(OutputRing& ring)
{
    ring.audioReady = 1;
    ring.fillIndex = 0;
    ring.refillCount = ring.doneCount.load();
}

void fillNext(OutputRing& ring, Player& player, OutputPort& port)
{
    ring.fillIndex = (ring.fillIndex + 1) & (RingBufferCount - 1);
    renderBuffer(player, ring.buffers[ring.fillIndex]);
    port.writeBuffer(ring.fillIndex);
}

void primeOutput(OutputRing& ring, Player& player, OutputPort& port)
{
    for (unsigned i = 0; i < RingBufferCount; ++i) {
        fillNext(ring, player, port);
    }
}

void refillPump(OutputRing& ring, Player& player, OutputPort& port)
{
    ring.pumpBusy = 1;
    if (ring.audioReady != 0) {
        while (ring.doneCount.load() != ring.refillCount) {
            ++ring.refillCount;
            fillNext(ring, player, port);
        }
    }
    ring.pumpBusy = 0;
}

void onWaveDone(OutputRing& ring)
{
    ring.doneCount.fetch_add(1);
}

void onRefillTimer(OutputRing& ring, OutputPort& port)
{
    if (ring.pumpBusy.load() == 0) {
        port.postRefill();
    }
}

} // namespace qelmin
