// qelmin FILE: loads one module, reports what it found, and plays it until
// the window is closed.

#include <array>
#include <cstring>

#include "console_text/console_text.h"
#include "output/output_ring.h"
#include "platform/platform.h"
#include "shell/information.h"
#include "shell/playback.h"
#include "console_text/text_line.h"

namespace {

using namespace qelmin;

shell::Playback playback; // static: zero at start, the module image with it

// Bare bytes on the console, nothing added; an empty text writes nothing.
void print(const char* text)
{
    if (const std::size_t length = std::strlen(text); length != 0) {
        platform::writeConsole(text, length);
    }
}

using NoticeText = TextLine<4400>; // a file name as long as the system allows

// The console's own message, and the same failure told for people, with
// the system's reason where it gave one.
[[noreturn]] void fail(const char* message, const NoticeText& told)
{
    print(message);
    NoticeText line;
    line.add("qelmin: %s", told.c_str());
    if (const char* reason = platform::failureReason(); *reason != '\0') {
        line.add(": %s", reason);
    }
    platform::writeNoticeLine(line.view());
    platform::exitProcess(1);
}

[[noreturn]] void fail(const char* message, const char* told)
{
    NoticeText text;
    text.add("%s", told);
    fail(message, text);
}

bool openAudio()
{
    std::array<std::uint8_t*, RingBufferCount> buffers{};
    for (unsigned i = 0; i < RingBufferCount; ++i) {
        buffers[i] = playback.ring.buffers[i].data();
    }
    return platform::openAudioDevice(buffers, BufferBytes);
}

} // namespace

namespace qelmin::hooks {

void onRefillTimer()
{
    if (refillWanted(playback.ring)) {
        platform::postRefill();
    }
}
void onWaveDone() { qelmin::onWaveDone(playback.ring); }
void onRefillMessage() { shell::refillPlayback(playback); }
void onSkipKey() { shell::skipEntry(playback); }
void onAction(Action action) { shell::act(playback, action); }

} // namespace qelmin::hooks

int main(int argc, char** argv)
{
    switch (platform::informationRequest(argc, argv)) {
    case platform::InformationRequest::Help:
        print(shell::UsageText);
        print(shell::KeyHelpText);
        return 0;
    case platform::InformationRequest::Version: print(shell::VersionText); return 0;
    case platform::InformationRequest::Play: break;
    }
    platform::createWindow();
    platform::openConsole();

    const char* fileName = platform::moduleFileName(argc, argv);
    if (fileName == nullptr) {
        fail("Couldn't open file", "no module file named; usage: qelmin FILE (see qelmin --help)");
    }
    if (!platform::readModuleFile(fileName, playback.player.module.image.bytes)) {
        fail("Couldn't open file", NoticeText{}.add("cannot open '%s'", fileName));
    }
    if (!platform::startRefillTimer()) {
        fail("timer fail", "cannot start the refill timer");
    }
    if (!openAudio()) {
        fail("Couldn't open audio device", "cannot open the audio device");
    }
    startOutput(playback.ring);

    const ParseReport report = loadSong(playback.player);
    print(diagnosticsText(report).c_str());
    if (!report.playable) {
        NoticeText line;
        line.add("qelmin: '%s' holds an empty song (song length 0): nothing to play", fileName);
        platform::writeNoticeLine(line.view());
        platform::exitProcess(0);
    }
    shell::startPlayback(playback, fileName);
    platform::runMessageLoop();
    platform::exitProcess(0);
}
