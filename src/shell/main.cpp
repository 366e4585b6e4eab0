// qelmin FILE: loads one module, reports what it found, and plays it until
// the window is closed.

#include <array>
#include <string_view>

#include "console_text/console_text.h"
#include "output/output_ring.h"
#include "output/player.h"
#include "platform/platform.h"
#include "replay/replay.h"

namespace {

using namespace qelmin;

Player player; // 1.5 MB of module image: static, zero at start
OutputRing ring;

// Bare bytes on the console, nothing added; an empty text writes nothing.
void print(std::string_view text)
{
    if (!text.empty()) {
        platform::writeConsole(text.data(), text.size());
    }
}

[[noreturn]] void fail(const char* message)
{
    print(message);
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

void onRefillTimer()
{
    if (refillWanted(ring)) {
        platform::postRefill();
    }
}
void onWaveDone() { qelmin::onWaveDone(ring); }
void onRefillMessage() { refillPump(ring, player, platform::writeAudioBuffer); }
void onSkipKey() { print(skipText(skipToNextOrder(player.replay, player.module)).view()); }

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

    const ParseReport report = loadSong(player);
    print(diagnosticsText(report).view());
    if (!report.playable) {
        platform::exitProcess(0); // an empty song: nothing to play
    }
    primeOutput(ring, player, platform::writeAudioBuffer);
    platform::runMessageLoop();
    platform::exitProcess(0);
}
