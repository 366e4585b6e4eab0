// What the player's keys need of the wave-output device: pause, the frames
// taken, and the queued buffers dropped. Not done yet on this system: the
// window does not hand the keys' actions on, so nothing calls these.

#include <cstdint>

#include "platform/platform.h"

namespace qelmin::platform {

void pauseAudioDevice(bool /*paused*/) {}

std::uint64_t framesTaken()
{
    return 0;
}

std::uint64_t discardAudioBuffers()
{
    return 0;
}

} // namespace qelmin::platform
