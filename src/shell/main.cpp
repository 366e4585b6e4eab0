// qelmin FILE: loads one module, reports what it found, and plays it until
// the window is closed.

#include <array>

#include "output/output_ring.h"
#include "output/player.h"
#include "platform/platform.h"
#include "replay/replay.h"
#include "shell/standard_console.h"

namespace {

using namespace qelmin;

Player player; // 1.5 MB of module image: static, zero at start
OutputRing ring;
StandardConsole console;

// The ring's way to the device and the main loop is the platform's.
class PlatformOutput final : public OutputPort {
public:
    void writeBuffer(unsigned index) override { platform::writeAudioBuffer(index); }
    void postRefill() override { platform::postRefill(); }
};

PlatformOutput output;

[[noreturn]] void fail(const char* message)
{
    console.printText(message);
    platform::exitProcess(1);
}

bool openAudio()
{
    std::array<std::uint8_t*, RingBufferCount> buffers{};
    for (unsigned i = 0; i < RingBufferCount; ++i) {
        buffers[i] = ring.buffers[i].data();
    }
    return platform::openAudioDevice(buffers, BufferBytes);
}

} // namespace

namespace qelmin::hooks {

void onRefillTimer() { qelmin::onRefillTimer(ring, output); }
void onBufferDone() { onWaveDone(ring); }
void onRefillMessage() { refillPump(ring, player, output); }
void onSkipKey() { skipToNextOrder(player.replay, player.module, console); }

} // namespace qelmin::hooks

int main(int argc, char** argv)
{
    platform::createWindow();
    platform::openConsole();

    const char* fileName = platform::moduleFileName(argc, argv);
    if (fileName == nullptr || !platform::readModuleFile(fileName, player.module.image.bytes)) {
        fail("Couldn't open file");
    }
    if (!platform::startRefillTimer()) {
        fail("timer fail");
    }
    if (!openAudio()) {
        fail("Couldn't open audio device");
    }
    startOutput(ring);

    if (!loadSong(player, console)) {
        platform::exitProcess(0); // an empty song: nothing to play
    }
    primeOutput(ring, player, output);
    platform::runMessageLoop();
    platform::exitProcess(0);
}
