#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The services the player takes from the system it runs on, in the order the
// player's start-up uses them. Each system has one implementation (linux/,
// win32/), split into the same files; exactly one is linked into the player.
namespace qelmin::platform {

// The small window that takes the keys: class and title "qelmin", 160 × 80,
// drawing nothing. Where there is no display, the player runs without one.
void createWindow();

// The console the player's lines go to; writeConsole writes bytes unchanged.
void openConsole();
void writeConsole(const char* bytes, std::size_t count);

// The module file's name as the command line gives it; nullptr when it names
// none. `argc` and `argv` are main's, for systems that start that way.
const char* moduleFileName(int argc, char** argv);

// Reads at most `image.size()` bytes of the named file into `image`; a longer
// file is cut there. False when it cannot be opened or read as a file.
bool readModuleFile(const char* name, std::span<std::uint8_t> image);

// The 5 ms timer resolution and the 17 ms periodic timer that calls the
// player's onRefillTimer; false when the system's timer cannot do that.
bool startRefillTimer();

// Opens the audio device for the player's audio format (replay/audio_format.h)
// to play `buffers` (each `bufferBytes` long) in the order they are written.
// The device calls the player's onWaveDone for each one it has finished.
bool openAudioDevice(std::span<std::uint8_t* const> buffers, std::size_t bufferBytes);
void writeAudioBuffer(unsigned index);

// Posts the refill message to the main loop; safe from any thread.
void postRefill();

// The main loop: runs until the window is closed (or the program is told to
// end), handing the refill message and the skip key to the player.
void runMessageLoop();

[[noreturn]] void exitProcess(int status);

} // namespace qelmin::platform

// What the platform calls in the player.
namespace qelmin::hooks {

void onRefillTimer();   // on the timer's thread
void onWaveDone();      // on the audio device's thread, for each buffer finished
void onRefillMessage(); // on the main loop's thread
void onSkipKey();       // on the main loop's thread, at every key-down of Z

} // namespace qelmin::hooks
