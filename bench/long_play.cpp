// qelmin_long_play [FILE] [--hours H]: renders H hours (default 7, past the
// 2^32 output bytes of 6.8 hours) of a module offline, as the player would
// play it, and reports how long that took and how evenly the ticks ran
// around the 2^32 point.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "output/player.h"
#include "output/render_buffer.h"

namespace {

// The status picks the stream as well as the exit code: 0 prints to stdout, anything else to
// stderr.
[[noreturn]] void usage(int status)
{
    std::fprintf(status == 0 ? stdout : stderr,
                 "usage: qelmin_long_play [FILE] [--hours H]\n"
                 "Renders H hours (default 7) of the module FILE (default examples/demo.mod) offline and\n"
                 "reports the time taken and the ticks per buffer around 2^32 output bytes.\n");
    std::exit(status);
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "qelmin_long_play: %s\n", message.c_str());
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace qelmin;
    std::string file = "examples/demo.mod";
    double hours = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(0);
        } else if (std::strcmp(argv[i], "--hours") == 0 && i + 1 < argc) {
            char* end = nullptr;
            hours = std::strtod(argv[++i], &end);
            // Written as a negated range so that NaN is refused too. An argument with no digits
            // converts to 0 and fails the lower bound.
            if (*end != '\0' || !(hours > 0 && hours <= 100)) {
                fail("--hours takes a number of hours above 0, at most 100");
            }
        } else if (argv[i][0] == '-') {
            // A trailing --hours with no value after it also ends up here.
            usage(2);
        } else {
            file = argv[i];
        }
    }

    auto player = std::make_unique<Player>();
    std::ifstream in{file, std::ios::binary};
    if (!in) {
        fail("cannot open " + file);
    }
    in.read(reinterpret_cast<char*>(player->module.image.bytes.data()), ModuleImageSize);
    // A file shorter than the image sets eofbit and failbit but not badbit, so a short read is
    // accepted and only a real I/O error stops the run.
    if (in.bad()) {
        fail("cannot read " + file);
    }
    if (!loadSong(*player).playable) {
        fail(file + " has an empty song");
    }

    // The cast truncates, so the added buffer covers the remainder: with 2048-frame buffers, 7
    // hours is 542636.7 buffers and 542637 are rendered.
    const auto buffers = static_cast<std::uint64_t>(hours * 3600 * FramesPerSecond / FramesPerBuffer) + 1;
    constexpr std::uint64_t Wrap = std::uint64_t{1} << 32;
    const bool showProgress = ::isatty(STDERR_FILENO) != 0;
    // Ticks per buffer in the 200 buffers (about 9 s) around 2^32 output bytes.
    unsigned fewestTicks = ~0u;
    // Stays 0 until a buffer inside the window has ticked, which the final report uses as its
    // test.
    unsigned mostTicks = 0;
    // Read before the first render, so that the first difference covers exactly one buffer.
    std::uint8_t phase = player->replay.clock.vibratoPhase;
    std::array<std::uint8_t, BufferBytes> buffer;

    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t b = 0; b < buffers; ++b) {
        renderBuffer(*player, buffer);
        const ReplayClock& clock = player->replay.clock;
        // The mask keeps the difference right when the phase wraps at 64: from 62 to 3 gives (3 -
        // 62) & 63 = 5. This holds for fewer than 64 steps per buffer.
        const unsigned ticks = (clock.vibratoPhase - phase) & 63;
        phase = clock.vibratoPhase;
        if (clock.outputClock + 100 * BufferBytes >= Wrap && clock.outputClock <= Wrap + 100 * BufferBytes) {
            fewestTicks = std::min(fewestTicks, ticks);
            mostTicks = std::max(mostTicks, ticks);
        }
        if (showProgress && b % 4096 == 0) {
            std::fprintf(stderr, "\r%5.1f of %.1f hours", static_cast<double>(clock.outputClock) / 176400 / 3600, hours);
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (showProgress) {
        std::fprintf(stderr, "\r%*s\r", 30, "");
    }

    const double played = static_cast<double>(buffers * FramesPerBuffer) / FramesPerSecond;
    std::printf("rendered %.2f hours of %s in %.1f s: %.0f x real time\n", played / 3600, file.c_str(),
                took.count(), played / took.count());
    // Shorter runs, such as --hours 1, end before the window and print no tick line.
    if (mostTicks != 0) {
        std::printf("ticks per buffer around 2^32 output bytes: %u to %u\n", fewestTicks, mostTicks);
    }
    return 0;
}
