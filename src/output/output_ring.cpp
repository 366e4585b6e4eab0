/*
 * Refills follow the device's count of finished buffers: refillPump renders until its own count
 * has caught up.
 */
#include "output/output_ring.h"

#include "output/render_buffer.h"

namespace qelmin {

void startOutput(OutputRing& ring)
{
    ring.audioReady = 1;
    ring.fillIndex = 0;
    // Starting level keeps refillPump from refilling for buffers finished before now.
    ring.refillCount = ring.doneCount.load();
}

unsigned fillNext(OutputRing& ring, Player& player)
{
    ring.fillIndex = (ring.fillIndex + 1) & (RingBufferCount - 1);
    renderBuffer(player, ring.buffers[ring.fillIndex]);
    return ring.fillIndex;
}

void onWaveDone(OutputRing& ring)
{
    ring.doneCount.fetch_add(1);
}

bool refillWanted(const OutputRing& ring)
{
    return ring.pumpBusy.load() == 0;
}

} // namespace qelmin
