#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/key_actions.h"

// The services the player takes from the system it runs on, in the order the
// player's start-up uses them. Each system has one implementation (linux/,
// win32/); exactly one is linked into the player.
namespace qelmin::platform {

// Whether the system's player takes options and several inputs. Where it
// does not (Windows: the whole command line is one file's name), what only
// they ask for is left out of the program.
#ifdef _WIN32
inline constexpr bool TakesLists = false;
#else
inline constexpr bool TakesLists = true;
#endif

// How the command line asks the player to play. Where the system's player
// takes a file name only, every setting is its default (playOptionsDefault).
struct PlayOptions {
    unsigned loops;           // passes of each song; 0: for ever
    bool loopsGiven;          // if not, one song alone plays for ever and each of a list one pass
    bool repeat;              // the list again after its last song
    bool shuffle;             // each round of the list in a new random order
    bool quiet;               // no title and no status line
    unsigned song;            // of each module's songs, from 1
    std::uint64_t startFrame; // where the first song starts
    unsigned separation;      // percent, or NotGiven
    unsigned volume;          // percent, or NotGiven
    std::uint16_t muted;      // the channels left out of the mix
    std::uint64_t seed;       // of the shuffled rounds
};
inline constexpr unsigned NotGiven = ~0u; // a setting the player keeps at its own default
inline constexpr PlayOptions playOptionsDefault{1, false, false, false, false, 1, 0, NotGiven, NotGiven, 0, 0};

// What the command line asks of the player: its usage or its version, to
// play, or nothing, refused (status 2) for `refusal`, one line.
enum class InformationRequest { Play, Help, Version, Refused };
struct CommandLine {
    InformationRequest request;
    PlayOptions options;
    const char* refusal;
    unsigned inputsTold; // inputs that name no song file, each told on the error stream
};
CommandLine readCommandLine(int argc, char** argv);

// The song files the command line names, once it asks to play: each file
// as named, each folder's modules, each playlist's lines. An input that
// gives none is told on the system's error stream and left out. The name
// stays valid until the next call.
unsigned songFileCount();
const char* songFileName(unsigned index);

// The small window that takes the keys: class and title "qelmin",
// WindowWidth × WindowHeight pixels, drawing nothing. Where there is no
// display, the player runs without one.
inline constexpr unsigned WindowWidth = 160;
inline constexpr unsigned WindowHeight = 80;
void createWindow();

// The console the player's lines go to; writeConsole writes bytes unchanged.
void openConsole();
void writeConsole(const char* bytes, std::size_t count);

// Reads at most `image.size()` bytes of the named file into `image`; a longer
// file is cut there. False when it cannot be opened or read as a file;
// otherwise `fileSize` is the whole file's length.
bool readModuleFile(const char* name, std::span<std::uint8_t> image, std::uint64_t& fileSize);

// The periodic timer, every RefillPeriodMilliseconds, that calls the
// player's onRefillTimer (on Windows with the 5 ms timer resolution it asks
// for first); false when the system's timer cannot do that.
inline constexpr unsigned RefillPeriodMilliseconds = 17;
bool startRefillTimer();

// Opens the audio device for the player's audio format (replay/audio_format.h)
// to play `buffers` (each `bufferBytes` long) in the order they are written.
// The device calls the player's onWaveDone for each one it has finished.
// It takes at most MaxAudioBuffers.
inline constexpr unsigned MaxAudioBuffers = 8;
bool openAudioDevice(std::span<std::uint8_t* const> buffers, std::size_t bufferBytes);
void writeAudioBuffer(unsigned index);

// What the player's keys need of the device besides the writes. The written
// buffers form one stream of frames; the device takes them from it in order.
// Paused, it takes nothing and plays silence, and resumes exactly where it
// stopped. framesTaken counts every frame it has taken since it opened (the
// frames being heard, give or take the system's own latency).
// discardAudioBuffers drops every written buffer not yet wholly taken, the
// one partly taken included, so that the next frame taken is the first of the
// next buffer written; it returns framesTaken as of that moment, and counts
// the dropped buffers as finished for the ring (no onWaveDone comes for
// them: the caller starts its ring again).
void pauseAudioDevice(bool paused);
std::uint64_t framesTaken();
std::uint64_t discardAudioBuffers();

// Posts the refill message to the main loop; safe from any thread.
void postRefill();

// The main loop: runs until the window is closed (or the program is told to
// end), handing the refill message, the skip key and the actions of the
// other keys (key_actions.h) to the player.
void runMessageLoop();

// Ends the process. A console line left open on a terminal is ended first,
// so the shell's prompt does not land on it, and the status line is cleared.
[[noreturn]] void exitProcess(int status);

// Lines for people on the system's error stream, besides the console's own
// bytes: the title, failures, and one status line refreshed in place. Where
// the system gives the player no such stream, or it is not a terminal, the
// status line is not wanted and writes nothing.
void writeNoticeLine(std::string_view text); // a whole line; the status line is cleared first
bool statusLineWanted();
void writeStatusLine(std::string_view text);

// Why the last file read, timer start or device open failed, as the system
// says it ("No such file or directory"); "" where it says nothing.
const char* failureReason();

} // namespace qelmin::platform

// What the platform calls in the player.
namespace qelmin::hooks {

void onRefillTimer();   // on the timer's thread (the main loop's, where the timer is one of its waits)
void onWaveDone();      // on the audio device's thread (or the main loop's), for each buffer finished
void onRefillMessage(); // on the main loop's thread
void onSkipKey();       // on the main loop's thread, at every key-down of Z
void onAction(Action action); // on the main loop's thread, for each key that asks one (never Nothing)

} // namespace qelmin::hooks
