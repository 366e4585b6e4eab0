// qelmin FILE: loads one module, reports what it found, and plays it until
// the window is closed.

#include <array>
#include <string>
#include <string_view>

#include "console_text/console_text.h"
#include "output/output_ring.h"
#include "output/player.h"
#include "platform/platform.h"
#include "replay/replay.h"
#include "shell/information.h"
#include "shell/status_line.h"

namespace {

using namespace qelmin;

Player player; // 1.5 MB of module image: static, zero at start
OutputRing ring;
shell::StatusLine status;
bool paused = false;

// Bare bytes on the console, nothing added; an empty text writes nothing.
void print(std::string_view text)
{
    if (!text.empty()) {
        platform::writeConsole(text.data(), text.size());
    }
}

// The console's own message, and the same failure told for people, with
// the system's reason where it gave one.
[[noreturn]] void fail(const char* message, const std::string& told)
{
    print(message);
    const std::string reason = platform::failureReason();
    platform::writeNoticeLine("qelmin: " + told + (reason.empty() ? "" : ": " + reason));
    platform::exitProcess(1);
}

void queueBuffer(unsigned index)
{
    platform::writeAudioBuffer(index);
    shell::noteQueuedBuffer(status);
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
void onRefillMessage()
{
    refillPump(ring, player, queueBuffer);
    shell::refreshStatusLine(status, player.module);
}
void onSkipKey()
{
    print(skipText(skipToNextOrder(player.replay, player.module)).view());
    shell::noteSkip(status, player.module);
}
void onAction(Action action)
{
    if (action == Action::PauseOrResume) {
        paused = !paused;
        platform::pauseAudioDevice(paused);
    }
}

} // namespace qelmin::hooks

int main(int argc, char** argv)
{
    switch (platform::informationRequest(argc, argv)) {
    case platform::InformationRequest::Help: print(shell::UsageText); return 0;
    case platform::InformationRequest::Version: print(shell::VersionText); return 0;
    case platform::InformationRequest::Play: break;
    }
    platform::createWindow();
    platform::openConsole();

    const char* fileName = platform::moduleFileName(argc, argv);
    if (fileName == nullptr) {
        fail("Couldn't open file", "no module file named; usage: qelmin FILE (see qelmin --help)");
    }
    if (!platform::readModuleFile(fileName, player.module.image.bytes)) {
        fail("Couldn't open file", "cannot open '" + std::string{fileName} + "'");
    }
    if (!platform::startRefillTimer()) {
        fail("timer fail", "cannot start the refill timer");
    }
    if (!openAudio()) {
        fail("Couldn't open audio device", "cannot open the audio device");
    }
    startOutput(ring);

    const ParseReport report = loadSong(player);
    print(diagnosticsText(report).view());
    if (!report.playable) {
        platform::writeNoticeLine("qelmin: '" + std::string{fileName} +
                                  "' holds an empty song (song length 0): nothing to play");
        platform::exitProcess(0);
    }
    shell::startStatusLine(status, player, fileName);
    primeOutput(ring, player, queueBuffer);
    platform::runMessageLoop();
    platform::exitProcess(0);
}
