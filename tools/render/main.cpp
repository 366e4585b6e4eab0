// qelmin-render INPUT [-o OUTPUT] [--frames N | --seconds S] [--raw] [--quiet]:
// renders a module offline into the bytes the player sends to its audio device.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "console_text/console_text.h"
#include "options.h"
#include "output/player.h"
#include "output/render_buffer.h"
#include "output/song_pass.h"
#include "output_file.h"
#include "progress.h"
#include "wav_header.h"

namespace qelmin::render {
namespace {

constexpr std::uint64_t OneHour = 3600ull * FramesPerSecond;
constexpr std::size_t BuffersPerWrite = 16;

int fail(const std::string& message)
{
    std::fprintf(stderr, "qelmin-render: %s\n", message.c_str());
    return 1;
}

// Reads the file into the image, cut at the image's capacity as the player does.
std::string readModule(const std::string& name, std::span<std::uint8_t> image)
{
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        return "cannot read '" + name + "': " + std::strerror(errno);
    }
    const bool failed = std::fread(image.data(), 1, image.size(), file) < image.size() && std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    return failed ? "cannot read '" + name + "': " + std::strerror(readError) : std::string{};
}

bool sameFile(const std::string& first, const std::string& second)
{
    std::error_code ignored;
    return std::filesystem::equivalent(first, second, ignored);
}

std::string renderInto(OutputFile& output, Player& player, std::uint64_t frames, bool raw, Progress& progress)
{
    if (!raw) {
        const auto header = wavHeader(frames);
        if (std::string error = output.write(header.data(), header.size()); !error.empty()) {
            return error;
        }
    }
    std::vector<std::uint8_t> chunk(BuffersPerWrite * BufferBytes);
    std::uint64_t done = 0;
    while (done < frames) {
        std::size_t filled = 0;
        for (std::size_t i = 0; i < BuffersPerWrite && done + filled / BytesPerFrame < frames; ++i) {
            renderBuffer(player, std::span<std::uint8_t, BufferBytes>{chunk.data() + filled, BufferBytes});
            filled += BufferBytes;
        }
        // The last buffer is cut to the length asked for.
        const std::uint64_t framesHere = std::min<std::uint64_t>(filled / BytesPerFrame, frames - done);
        if (std::string error = output.write(chunk.data(), framesHere * BytesPerFrame); !error.empty()) {
            return error;
        }
        done += framesHere;
        progress.show(done);
    }
    return output.commit();
}

int run(const Options& options)
{
    // Failed writes come back as errors to report, not as signals that end
    // the process with a half-written file.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    auto player = std::make_unique<Player>();
    if (std::string error = readModule(options.input, player->module.image.bytes); !error.empty()) {
        return fail(error);
    }
    const ParseReport report = loadSong(*player);
    if (!options.quiet) {
        // The player's console lines, on standard error.
        const ConsoleText diagnostics = diagnosticsText(report);
        std::fwrite(diagnostics.bytes.data(), 1, diagnostics.length, stderr);
    }
    if (!report.playable) {
        return fail("'" + options.input + "' holds an empty song (song length 0): nothing to render");
    }
    const std::uint64_t frames = options.frames ? *options.frames : framesInOnePass(*player, OneHour);
    if (!options.raw && frames > MaxWavFrames) {
        return fail("a WAV file holds at most " + std::to_string(MaxWavFrames) + " frames; use --raw for more");
    }
    if (options.output != "-" && sameFile(options.input, options.output)) {
        return fail("the output '" + options.output + "' is the input module; name another with -o");
    }

    OutputFile output;
    if (std::string error = output.open(options.output); !error.empty()) {
        return fail(error);
    }
    Progress progress{!options.quiet && ::isatty(STDERR_FILENO) == 1, frames};
    if (std::string error = renderInto(output, *player, frames, options.raw, progress); !error.empty()) {
        return fail(error);
    }
    progress.finish();
    if (!options.quiet && options.output != "-") {
        std::fprintf(stderr, "wrote '%s': %.2f s, %llu frames\n", options.output.c_str(),
                     static_cast<double>(frames) / FramesPerSecond, static_cast<unsigned long long>(frames));
    }
    return 0;
}

} // namespace
} // namespace qelmin::render

int main(int argc, char** argv)
{
    using namespace qelmin::render;
    const ParsedOptions parsed = parseOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "qelmin-render: %s\nTry 'qelmin-render --help'.\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    return run(parsed.options);
}
