// qelmin-render [OPTION]... INPUT...: renders modules offline into the bytes
// the player sends to its audio device, or tells what they hold (--info).

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "command_line/info_report.h"
#include "plan/input_workers.h"
#include "loudness/loudness.h"
#include "plan/module_input.h"
#include "command_line/options.h"
#include "output/player.h"
#include "output/song_parts.h"
#include "output/song_pass.h"
#include "output/stereo_separation.h"
#include "output/output_volume.h"
#include "plan/pcm_stream.h"
#include "command_line/progress.h"
#include "plan/render_job.h"

namespace qelmin::render {
namespace {

void printMessage(const std::string& message)
{
    std::fprintf(stderr, "qelmin-render: %s\n", message.c_str());
}

// Plans every input, `plan(i, player)` returning the frames it will take
// (`passes` of them for each frame of output); then, once `planned()` has
// seen every plan (on the thread that made the last), runs
// `job(i, player, framesDone)` for every input i, those that take the most
// frames first. Both on as many threads as -j asks. The main thread keeps
// the progress bar (over the planned frames) and prints each input's report
// once it and every input before it are done, so its lines come whole and
// in the inputs' order. Returns the worst status of the reports.
template <class Plan, class Planned, class Job>
int forEachInput(const Options& options, bool showProgress, unsigned passes, Plan plan, Planned planned, Job job)
{
    const std::size_t count = options.inputs.size();
    std::vector<std::uint64_t> frames(count, 0);
    std::vector<std::atomic<std::uint64_t>> framesDone(count);
    // A report is written by its worker alone, then published by its flag
    // (release), and read by the main thread only once it sees the flag
    // (acquire): the flags and the counts are all the threads share, besides
    // the plans, which are read only once every one is made. The worker
    // wakes the main thread, which otherwise only wakes to draw the bar; the
    // lock makes sure that it is not between seeing no flag and waiting.
    std::vector<InputReport> reports(count);
    std::vector<std::atomic<bool>> reported(count);
    std::mutex waking;
    std::condition_variable wake;
    InputWorkers workers{workerCount(options, count), count,
                         [&](std::size_t i, ReusedPlayer& player) { frames[i] = plan(i, player); },
                         [&] {
                             planned();
                             return longestFirst(frames);
                         },
                         [&](std::size_t i, ReusedPlayer& player) {
                             reports[i] = job(i, player, framesDone[i]);
                             reported[i].store(true, std::memory_order_release);
                             { const std::lock_guard<std::mutex> locked{waking}; }
                             wake.notify_one();
                         }};
    workers.waitForOrder();

    std::uint64_t total = 0;
    for (const std::uint64_t taken : frames) {
        total += taken;
    }
    Progress progress{showProgress, total, passes};
    int status = 0;
    std::uint64_t printedFrames = 0; // of the inputs printed: all they planned, failed or not
    progress.reach(0);
    for (std::size_t printed = 0; printed < count;) {
        {
            std::unique_lock<std::mutex> locked{waking};
            wake.wait_for(locked, std::chrono::milliseconds(100),
                          [&] { return reported[printed].load(std::memory_order_acquire); });
        }
        for (; printed < count && reported[printed].load(std::memory_order_acquire); ++printed) {
            const InputReport& report = reports[printed];
            if (!report.messages.empty()) {
                progress.clear();
                std::fputs(report.messages.c_str(), stderr);
            }
            std::fwrite(report.output.data(), 1, report.output.size(), stdout);
            status = std::max(status, report.status);
            printedFrames += frames[printed];
        }
        std::uint64_t shown = printedFrames;
        for (std::size_t i = printed; i < count; ++i) {
            shown += framesDone[i];
        }
        // Full only once every input is done and told.
        progress.reach(printed == count ? total : std::min(shown, total - 1));
    }
    workers.join();
    progress.finish();
    return status;
}

int renderAll(const Options& options)
{
    // Failed writes come back as errors to report, not as signals that end
    // the process with a half-written file.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    if (options.output == "-" && !options.encode.format->text && ::isatty(STDOUT_FILENO) == 1) {
        printMessage("will not write audio to a terminal: redirect standard output, or name a file with -o");
        return 2;
    }

    const std::size_t count = options.inputs.size();
    std::vector<InputPlan> plans(count);
    std::vector<std::string> clashes(count);
    // The outputs each input claims: an input whose output an earlier one
    // claimed fails rather than replace it.
    const auto findClashes = [&] {
        std::set<std::string> claimed;
        for (std::size_t i = 0; i < count; ++i) {
            for (const OutputName& output : plans[i].outputs) {
                const std::string path = std::filesystem::path{output.name}.lexically_normal().string();
                if (output.name != "-" && !claimed.insert(path).second && clashes[i].empty()) {
                    clashes[i] = "'" + options.inputs[i] + "' would go to '" + output.name + "', written already for another input";
                }
            }
        }
    };
    return forEachInput(
        options, !options.quiet && ::isatty(STDERR_FILENO) == 1, passesPerOutput(options),
        [&](std::size_t i, ReusedPlayer& player) {
            plans[i] = planInput(options.inputs[i], options, player);
            return plans[i].frames;
        },
        findClashes,
        [&](std::size_t i, ReusedPlayer& player, std::atomic<std::uint64_t>& framesDone) {
            return renderInput(options.inputs[i], options, plans[i], clashes[i], player, framesDone);
        });
}

// The loudness of the render's first `frames` frames, as the player plays them.
Loudness measureLoudness(Player& player, std::uint64_t frames)
{
    PcmStream stream{player, frames, {FramesPerSecond, 16, FullSeparation, FullVolume}};
    LoudnessMeter meter{FramesPerSecond, 16, true};
    for (PcmBlock block = stream.next(); !block.empty(); block = stream.next()) {
        meter.add(block.samples());
    }
    return meter.result();
}

// The songs of the module loaded into `player`, when it can be played.
std::optional<std::vector<SongPart>> songsOf(const Player& player, const Prepared& loaded)
{
    if (!loaded.loaded || !loaded.report.playable) {
        return std::nullopt;
    }
    const SongParts parts = findSongParts(player, PassLimit);
    return std::vector<SongPart>(parts.parts.begin(), parts.parts.begin() + parts.count);
}

// What one input holds, for --info, read into `file` and loaded into
// `player`; `songs` are its songs where they are measured already.
InputReport inputInfo(const std::string& input, const ModuleFile& file, const Options& options, ReusedPlayer& reused,
                      const std::optional<std::vector<SongPart>>& songs)
{
    const Prepared prepared = load(reused, file);
    Player& player = reused.player;
    if (!prepared.loaded) {
        return {"qelmin-render: " + prepared.error + "\n", {}, 1};
    }
    ModuleFacts facts{input, readSongInfo(player.module), {0, true, 0}, {}, std::nullopt};
    if (std::optional<std::vector<SongPart>> measured = songs ? songs : songsOf(player, prepared)) {
        // The first song starts where a load does: its pass is the song's.
        facts.songs = std::move(*measured);
        facts.pass = facts.songs.front().pass;
        if (options.loudness) {
            facts.loudness = measureLoudness(player, facts.pass.frames);
        }
    }
    return {{}, options.json ? infoJson(facts) : infoTable(facts), 0};
}

int printInfo(const Options& options)
{
    // --loudness measures each input's songs first, for the longest pass to
    // be rendered first, and hands them to the report.
    std::vector<std::optional<std::vector<SongPart>>> songs(options.inputs.size());
    std::vector<std::optional<ModuleFile>> kept(options.inputs.size());
    const int status = forEachInput(
        options, false, 1,
        [&](std::size_t i, ReusedPlayer& player) -> std::uint64_t {
            if (!options.loudness) {
                return 0;
            }
            ModuleFile file = readModuleFile(options.inputs[i]);
            const Prepared loaded = load(player, file);
            songs[i] = songsOf(player.player, loaded);
            kept[i] = keptFor(std::move(file));
            return songs[i] ? songs[i]->front().pass.frames : 0;
        },
        [] {},
        [&](std::size_t i, ReusedPlayer& player, std::atomic<std::uint64_t>&) {
            return inputInfo(options.inputs[i], readAgain(options.inputs[i], kept[i]), options, player, songs[i]);
        });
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
