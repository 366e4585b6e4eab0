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
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "info_report.h"
#include "module_input.h"
#include "options.h"
#include "output/player.h"
#include "output/song_pass.h"
#include "progress.h"
#include "render_job.h"

namespace qelmin::render {
namespace {

void printMessage(const std::string& message)
{
    std::fprintf(stderr, "qelmin-render: %s\n", message.c_str());
}

// The inputs rendered by `jobs` threads at once. The main thread keeps the
// progress bar and prints each input's messages once it and every input
// before it are done, so they come whole and in the inputs' order.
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

    const std::size_t count = options.inputs.size();
    // What each input will take, and the outputs it claims: an input whose
    // output an earlier one claimed fails rather than replace it.
    std::vector<std::uint64_t> planned(count);
    std::vector<std::string> clashes(count);
    std::set<std::string> claimed;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const InputPlan plan = planInput(options.inputs[i], options);
        planned[i] = plan.frames;
        total += plan.frames;
        for (const std::string& output : plan.outputs) {
            const std::string path = std::filesystem::path{output}.lexically_normal().string();
            if (output != "-" && !claimed.insert(path).second && clashes[i].empty()) {
                clashes[i] = "'" + options.inputs[i] + "' would go to '" + output + "', written already for another input";
            }
        }
    }

    std::vector<std::atomic<std::uint64_t>> framesDone(count);
    std::vector<std::optional<InputReport>> reports(count);
    std::mutex reported;
    std::condition_variable oneDone;
    std::atomic<std::size_t> nextInput{0};
    const auto work = [&] {
        for (std::size_t i = nextInput++; i < count; i = nextInput++) {
            InputReport report = renderInput(options.inputs[i], options, clashes[i], framesDone[i]);
            const std::lock_guard lock{reported};
            reports[i] = std::move(report);
            oneDone.notify_one();
        }
    };
    const unsigned processors = static_cast<unsigned>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    const std::size_t jobs = std::min<std::size_t>(options.jobs.value_or(std::min(processors, MaxJobs)), count);
    std::vector<std::thread> workers;
    for (std::size_t j = 0; j < jobs; ++j) {
        workers.emplace_back(work);
    }

    Progress progress{!options.quiet && ::isatty(STDERR_FILENO) == 1, total};
    int status = 0;
    std::uint64_t printedFrames = 0; // of the inputs printed: all they planned, failed or not
    progress.reach(0);
    for (std::size_t printed = 0; printed < count;) {
        std::unique_lock lock{reported};
        oneDone.wait_for(lock, std::chrono::milliseconds(100), [&] { return reports[printed].has_value(); });
        for (; printed < count && reports[printed]; ++printed) {
            if (!reports[printed]->messages.empty()) {
                progress.clear();
                std::fputs(reports[printed]->messages.c_str(), stderr);
            }
            status = std::max(status, reports[printed]->status);
            printedFrames += planned[printed];
        }
        lock.unlock();
        std::uint64_t shown = printedFrames;
        for (std::size_t i = printed; i < count; ++i) {
            shown += framesDone[i];
        }
        // Full only once every input is done and told.
        progress.reach(printed == count ? total : std::min(shown, total - 1));
    }
    for (std::thread& worker : workers) {
        worker.join();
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
