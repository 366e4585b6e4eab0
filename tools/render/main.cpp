// qelmin-render [OPTION]... INPUT...: renders modules offline into the bytes
// the player sends to its audio device, or tells what they hold (--info).

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "console_text/console_text.h"
#include "info_report.h"
#include "channel_list.h"
#include "options.h"
#include "output/player.h"
#include "output/seek_ahead.h"
#include "output/song_pass.h"
#include "encode_settings.h"
#include "encoder.h"
#include "output_file.h"
#include "pcm_stream.h"
#include "progress.h"
#include "song_time.h"
#include "wav_header.h"

namespace qelmin::render {
namespace {

constexpr std::uint64_t OneHour = 3600ull * FramesPerSecond;

void printMessage(const std::string& message)
{
    std::fprintf(stderr, "qelmin-render: %s\n", message.c_str());
}

struct ModuleRead {
    std::string error; // empty when the file was read
    bool cut = false;  // the file holds more than the image
};

// Reads the file into the image, cut at the image's capacity as the player does.
ModuleRead readModule(const std::string& name, std::span<std::uint8_t> image)
{
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        return {"cannot read '" + name + "': " + std::strerror(errno)};
    }
    ModuleRead result;
    const bool filled = std::fread(image.data(), 1, image.size(), file) == image.size();
    result.cut = filled && std::fgetc(file) != EOF;
    if (std::ferror(file) != 0) {
        result.error = "cannot read '" + name + "': " + std::strerror(errno);
    }
    std::fclose(file);
    return result;
}

bool sameFile(const std::string& first, const std::string& second)
{
    std::error_code ignored;
    return std::filesystem::equivalent(first, second, ignored);
}

// One module loaded, and the frames the options ask of it.
struct Prepared {
    std::string error; // empty when there is something to render
    int status = 1;    // of a failure: 2 when the command line does not fit the module
    bool loaded = false;
    bool cut = false; // the file was longer than a module can be
    ParseReport report{};
    std::uint64_t frames = 0; // of the render, at 44,100 Hz
    Tags tags;
};

// What every output of `input` says of itself.
Tags tagsFor(const Module& module, const std::string& input)
{
    const SongInfo song = readSongInfo(module);
    Tags tags;
    tags.title = song.title.c_str();
    if (tags.title.empty()) {
        tags.title = std::filesystem::path{input}.filename().string();
    }
    tags.encoder = "qelmin-render " QELMIN_VERSION_TEXT;
    for (unsigned i = 0; i < song.sampleCount; ++i) {
        if (song.samples[i].name.utf8[0] != '\0') {
            tags.comment += (tags.comment.empty() ? "" : "\n") + std::to_string(i + 1) + " " + song.samples[i].name.c_str();
        }
    }
    return tags;
}

// Reads and loads `input` into a fresh player.
Prepared load(Player& player, const std::string& input)
{
    player = Player{};
    Prepared loaded;
    const ModuleRead read = readModule(input, player.module.image.bytes);
    loaded.error = read.error;
    loaded.cut = read.cut;
    loaded.loaded = loaded.error.empty();
    if (loaded.loaded) {
        loaded.report = loadSong(player);
    }
    return loaded;
}

// Loads `input` and works out what to render of it, without rendering or
// printing anything.
Prepared prepare(Player& player, const std::string& input, const Options& options)
{
    Prepared prepared = load(player, input);
    if (!prepared.loaded) {
        return prepared;
    }
    if (!prepared.report.playable) {
        prepared.error = "'" + input + "' holds an empty song (song length 0): nothing to render";
        return prepared;
    }
    const unsigned channels = prepared.report.channelCount;
    if (const unsigned named = highestChannel(options.mute | options.solo); named > channels) {
        prepared.error = "'" + input + "' has " + std::to_string(channels) + " channels: it has no channel " +
                         std::to_string(named) + " to " + (inMask(options.mute, named - 1) ? "mute" : "solo");
        prepared.status = 2;
        return prepared;
    }
    player.muted = mutedFor(options.mute, options.solo);
    if (options.frames) {
        prepared.frames = *options.frames;
    } else {
        const std::uint64_t end = measurePasses(player.module, player.replay, options.loops, options.loops * OneHour).frames;
        if (options.startFrame >= end) {
            prepared.error = "'" + input + "' ends at " + formatSongTime(end) + " (" + std::to_string(end) +
                             " frames), before the --start of " + formatSongTime(options.startFrame);
            return prepared;
        }
        prepared.frames = end - options.startFrame;
    }
    const EncodeSettings settings = encodeSettings(options);
    if (const std::uint64_t most = maxWavFrames(2 * settings.bits / 8);
        settings.format == FileFormat::Wav && framesAtRate(prepared.frames, settings.rate) > most) {
        prepared.error = "a WAV file holds at most " + std::to_string(most) + " frames; use --raw for more";
    }
    prepared.tags = tagsFor(player.module, input);
    return prepared;
}

std::string renderInto(OutputFile& output, Player& player, const Prepared& prepared, const Options& options,
                       Progress& progress)
{
    const EncodeSettings settings = encodeSettings(options);
    PcmStream stream{player, prepared.frames, {settings.rate, settings.bits, options.separation, options.volume}};
    if (!stream.error().empty()) {
        return stream.error();
    }
    std::string error;
    const auto encoder = makeEncoder(settings, prepared.tags, stream.frames(), output, error);
    if (!encoder) {
        return error;
    }
    std::uint64_t counted = 0;
    for (auto samples = stream.next(); !samples.empty(); samples = stream.next()) {
        if (error = encoder->write(samples); !error.empty()) {
            return error;
        }
        progress.advance(stream.renderFramesDone() - counted);
        counted = stream.renderFramesDone();
    }
    if (error = encoder->finish(); !error.empty()) {
        return error;
    }
    return output.commit();
}

// Renders one INPUT to its output; the error, or empty, and the exit status
// it asks for in `status`. `written` holds the outputs of the inputs before
// it, none of which it may replace.
std::string renderModule(Player& player, const std::string& input, const Options& options, Progress& progress,
                         std::set<std::string>& written, int& status)
{
    const std::string outputName = outputFor(options, input);
    const std::string outputPath = std::filesystem::path{outputName}.lexically_normal().string();
    if (written.count(outputPath) != 0) {
        return "'" + input + "' would go to '" + outputName + "', written already for another input";
    }
    const Prepared prepared = prepare(player, input, options);
    if (prepared.loaded && !options.quiet) {
        progress.clear();
        if (prepared.cut) {
            printMessage("'" + input + "' is cut at " + std::to_string(ModuleImageSize) +
                         " bytes, the most a module can hold; the rest is not rendered");
        }
        // The player's console lines, on standard error.
        const ConsoleText diagnostics = diagnosticsText(prepared.report);
        std::fwrite(diagnostics.bytes.data(), 1, diagnostics.length, stderr);
        // Any file reads as a 15-sample module; a file that is no module at
        // all would otherwise give minutes of silence and success.
        if (prepared.report.slotCount != SampleSlotCount) {
            printMessage("no format tag: read as a 15-sample module");
        }
    }
    if (!prepared.error.empty()) {
        status = std::max(status, prepared.status);
        return prepared.error;
    }
    if (outputName != "-" && sameFile(input, outputName)) {
        return "the output '" + outputName + "' is the input module; name another with -o";
    }
    OutputFile output;
    if (std::string error = output.open(outputName); !error.empty()) {
        return error;
    }
    seekAhead(player, options.startFrame);
    if (std::string error = renderInto(output, player, prepared, options, progress); !error.empty()) {
        return error;
    }
    written.insert(outputPath);
    if (!options.quiet && outputName != "-") {
        progress.clear();
        const unsigned rate = encodeSettings(options).rate;
        const std::uint64_t frames = framesAtRate(prepared.frames, rate);
        std::fprintf(stderr, "wrote '%s': %.2f s, %llu frames\n", outputName.c_str(),
                     static_cast<double>(frames) / rate, static_cast<unsigned long long>(frames));
    }
    return {};
}

int renderAll(const Options& options)
{
    // Failed writes come back as errors to report, not as signals that end
    // the process with a half-written file.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    if (options.output == "-" && ::isatty(STDOUT_FILENO) == 1) {
        printMessage("will not write audio to a terminal: redirect standard output, or name a file with -o");
        return 2;
    }

    auto player = std::make_unique<Player>();
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    // One bar over every input: their lengths are worked out first.
    std::vector<std::uint64_t> planned(options.inputs.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; showProgress && i < options.inputs.size(); ++i) {
        planned[i] = prepare(*player, options.inputs[i], options).frames;
        total += planned[i];
    }
    Progress progress{showProgress, total};
    int status = 0;
    std::uint64_t plannedDone = 0;
    std::set<std::string> written;
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        if (std::string error = renderModule(*player, options.inputs[i], options, progress, written, status);
            !error.empty()) {
            progress.clear();
            printMessage(error);
            status = std::max(status, 1);
        }
        // A failed input counts as done, so the bar still ends full.
        plannedDone += planned[i];
        progress.reach(plannedDone);
    }
    progress.finish();
    return status;
}

int printInfo(const Options& options)
{
    auto player = std::make_unique<Player>();
    int status = 0;
    for (const std::string& input : options.inputs) {
        const Prepared prepared = load(*player, input);
        if (!prepared.loaded) {
            printMessage(prepared.error);
            status = 1;
            continue;
        }
        ModuleFacts facts{input, readSongInfo(player->module), {0, true, 0}};
        if (prepared.report.playable) {
            facts.pass = measurePasses(player->module, player->replay, 1, OneHour);
        }
        const std::string text = options.json ? infoJson(facts) : infoTable(facts);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    if (std::fflush(stdout) != 0) {
        printMessage(std::string{"cannot write the information: "} + std::strerror(errno));
        return 1;
    }
    return status;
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
    if (parsed.options.version) {
        std::puts("qelmin-render " QELMIN_VERSION_TEXT);
        return 0;
    }
    return parsed.options.info ? printInfo(parsed.options) : renderAll(parsed.options);
}
