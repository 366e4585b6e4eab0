// qelmin FILE: loads one module, reports what it found, and plays it until
// the window is closed.

#include <array>
#include <cstring>

#include "console_text/console_text.h"
#include "output/output_ring.h"
#include "output/song_parts.h"
#include "platform/platform.h"
#include "shell/information.h"
#include "shell/playback.h"
#include "shell/song_list.h"
#include "console_text/text_line.h"

namespace {

using namespace qelmin;

shell::Playback playback; // static: zero at start, the module image with it
shell::SongList songs;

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

// A request the player cannot follow: told, and status 2, as for any usage error.
[[noreturn]] void refuse(const NoticeText& told)
{
    NoticeText line;
    line.add("qelmin: %s", told.c_str());
    platform::writeNoticeLine(line.view());
    platform::exitProcess(2);
}

bool openAudio()
{
    std::array<std::uint8_t*, RingBufferCount> buffers{};
    for (unsigned i = 0; i < RingBufferCount; ++i) {
        buffers[i] = playback.ring.buffers[i].data();
    }
    return platform::openAudioDevice(buffers, BufferBytes);
}

void openOutput()
{
    if (!platform::startRefillTimer()) {
        fail("timer fail", "cannot start the refill timer");
    }
    if (!openAudio()) {
        fail("Couldn't open audio device", "cannot open the audio device");
    }
    startOutput(playback.ring);
}

// The songs in turn: a song that cannot play is told and passed over, and
// only a list none of whose songs can play ends before any sound.
[[noreturn]] void playList()
{
    playback.player.muted = songs.options.muted; // a load keeps the mute mask
    if (!shell::loadTurn(songs, playback.player, playback.parts, false)) {
        platform::exitProcess(1);
    }
    openOutput();
    shell::startPlayback(playback, platform::songFileName(shell::songOfTurn(songs.order)), songs.options.song - 1,
                         songs.options, &songs);
    platform::runMessageLoop();
    platform::exitProcess(0);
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
    const platform::CommandLine commandLine = platform::readCommandLine(argc, argv);
    switch (commandLine.request) {
    case platform::InformationRequest::Help:
        print(shell::UsageText);
        print(shell::keyHelp().c_str());
        return 0;
    case platform::InformationRequest::Version: print(shell::VersionText); return 0;
    case platform::InformationRequest::Refused: refuse(NoticeText{}.add("%s", commandLine.refusal));
    case platform::InformationRequest::Play: break;
    }
    const unsigned song = commandLine.options.song;
    platform::createWindow();
    platform::openConsole();

    if (platform::songFileCount() == 0) {
        if (commandLine.inputsTold != 0) {
            print("Couldn't open file");
            platform::exitProcess(1);
        }
        fail("Couldn't open file", "no module file named; usage: qelmin [OPTION]... INPUT... (see qelmin --help)");
    }
    songs = shell::songListOf(commandLine.options);
    if (platform::TakesLists && shell::playsInTurn(songs)) {
        playList();
    }
    // One song alone, as the player always played one file: whatever it
    // reads, for ever.
    const char* fileName = platform::songFileName(0);
    std::uint64_t fileSize = 0;
    if (!platform::readModuleFile(fileName, playback.player.module.image.bytes, fileSize)) {
        fail("Couldn't open file", NoticeText{}.add("cannot open '%s'", fileName));
    }
    // Parsed before the device opens, so that a song the module lacks is
    // refused before any sound; what the parse found is printed after.
    const ParseReport report = loadSong(playback.player);
    if (report.playable) {
        playback.parts = findSongParts(playback.player, PassLimit);
        if (song > playback.parts.count) {
            refuse(NoticeText{}.add("--subsong %u: '%s' holds %u song%s", song, fileName, playback.parts.count,
                                    playback.parts.count == 1 ? "" : "s"));
        }
    }
    openOutput();

    print(diagnosticsText(report).c_str());
    if (!report.playable) {
        NoticeText line;
        line.add("qelmin: '%s' holds an empty song (song length 0): nothing to play", fileName);
        platform::writeNoticeLine(line.view());
        platform::exitProcess(0);
    }
    shell::startPlayback(playback, fileName, song - 1, commandLine.options, nullptr);
    platform::runMessageLoop();
    platform::exitProcess(0);
}
