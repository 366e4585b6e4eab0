#include "command_line/progress.h"

#include <cstdio>

#include "replay/audio_format.h"

namespace qelmin::render {

Progress::Progress(bool enable, std::uint64_t total, unsigned passesPerFrame)
    : enabled(enable), totalFrames(total), passes(passesPerFrame)
{
}

void Progress::reach(std::uint64_t framesDone)
{
    done = framesDone;
    const auto now = std::chrono::steady_clock::now();
    if (!enabled || (shown && now - lastDrawn < std::chrono::milliseconds(100))) {
        return;
    }
    lastDrawn = now;
    draw();
}

void Progress::clear()
{
    if (enabled && shown) {
        std::fputs("\r\033[K", stderr);
        shown = false;
    }
}

void Progress::finish()
{
    if (enabled) {
        if (!shown || drawnDone != totalFrames) {
            done = totalFrames;
            draw();
        }
        std::fputc('\n', stderr);
    }
}

void Progress::draw()
{
    constexpr unsigned Width = 30;
    const unsigned percent = totalFrames == 0 ? 100 : static_cast<unsigned>(100.0 * static_cast<double>(done) / static_cast<double>(totalFrames));
    char bar[Width + 1];
    for (unsigned i = 0; i < Width; ++i) {
        bar[i] = i < percent * Width / 100 ? '#' : '-';
    }
    bar[Width] = '\0';
    const double second = static_cast<double>(FramesPerSecond) * passes;
    std::fprintf(stderr, "\r[%s] %7.1f s of %.1f s %3u%%", bar, static_cast<double>(done) / second,
                 static_cast<double>(totalFrames) / second, percent);
    std::fflush(stderr);
    shown = true;
    drawnDone = done;
}

} // namespace qelmin::render
