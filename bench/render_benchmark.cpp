// Frames per second of the renderer on busy modules, and the same as a
// multiple of real time (counter "realtime"); "sounding" is the average
// number of channels heard at the end of a buffer. The same for every
// channel rendered apart with the mix, in one pass (renderChannels), which
// should cost at most 1.5 times the mix alone, and, for comparison, each
// channel by a render of its own with every other one muted
// (renderChannelsByMuting). And the time an exact seek
// takes to land ten minutes into a busy module, from load; and the time
// finding the song parts of a module of 128 order entries takes.
//
// `--module FILE` (before Google Benchmark's own options) adds the same
// render of FILE, as renderModule/FILE, for comparing a whole program's
// speed on that module with its core's (bench/render-speed).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>

#include "output/channel_frames.h"
#include "output/player.h"
#include "output/render_buffer.h"
#include "output/seek_ahead.h"
#include "output/song_parts.h"
#include "testing/busy_module.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"

namespace qelmin::bench {
namespace {

void renderModule(benchmark::State& state, const std::vector<std::uint8_t>& file)
{
    const auto player = testing::playerWithImage(file);
    if (!loadSong(*player).playable) {
        state.SkipWithError("the module has no song");
        return;
    }
    std::array<std::uint8_t, BufferBytes> buffer{};
    const unsigned channelCount = player->module.song.channelCount;
    std::int64_t soundingChannels = 0; // summed over the buffers, to show the module is busy
    for (auto _ : state) {
        renderBuffer(*player, buffer);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        for (unsigned c = 0; c < channelCount; ++c) {
            soundingChannels += player->replay.channels[c].mixCurrent != 0;
        }
    }
    state.SetLabel(mixPathName(chosenMixPath())); // QELMIN_NO_SIMD=1 picks the scalar path
    const auto frames = static_cast<double>(state.iterations()) * FramesPerBuffer;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.counters["realtime"] = benchmark::Counter(frames / FramesPerSecond, benchmark::Counter::kIsRate);
    state.counters["sounding"] = benchmark::Counter(static_cast<double>(soundingChannels),
                                                    benchmark::Counter::kAvgIterations);
}

void renderBusyModule(benchmark::State& state, const char* tag)
{
    renderModule(state, testing::busyModule(tag));
}

BENCHMARK_CAPTURE(renderBusyModule, 4_channels, "M.K.");
BENCHMARK_CAPTURE(renderBusyModule, 8_channels, "8CHN");
BENCHMARK_CAPTURE(renderBusyModule, 12_channels, "12CH");

void renderChannels(benchmark::State& state, const char* tag)
{
    const auto player = testing::playerWithImage(testing::busyModule(tag));
    if (!loadSong(*player).playable) {
        state.SkipWithError("the busy module has no song");
        return;
    }
    std::vector<std::array<std::uint8_t, BufferBytes>> channels(player->module.song.channelCount);
    std::array<std::uint8_t*, MaxChannelCount> outputs{};
    for (std::size_t c = 0; c < channels.size(); ++c) {
        outputs[c] = channels[c].data();
    }
    std::array<std::uint8_t, BufferBytes> mix{};
    ChannelRenderMemory memory{};
    for (auto _ : state) {
        renderChannelFrames(*player, memory, outputs.data(), mix.data(), FramesPerBuffer);
        benchmark::DoNotOptimize(mix.data());
        benchmark::DoNotOptimize(channels.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(mixPathName(chosenMixPath()));
    const auto frames = static_cast<double>(state.iterations()) * FramesPerBuffer;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.counters["realtime"] = benchmark::Counter(frames / FramesPerSecond, benchmark::Counter::kIsRate);
}

// A player for each channel, every other channel muted: what rendering the
// channels apart would cost without the one pass.
void renderChannelsByMuting(benchmark::State& state, const char* tag)
{
    const std::vector<std::uint8_t> file = testing::busyModule(tag);
    std::vector<std::unique_ptr<Player>> players;
    for (unsigned c = 0; c < testing::ModuleBuilder{tag}.channelCount(); ++c) {
        players.push_back(testing::playerWithImage(file));
        if (!loadSong(*players.back()).playable) {
            state.SkipWithError("the busy module has no song");
            return;
        }
        players.back()->muted = static_cast<ChannelMask>(~(1u << c));
    }
    std::array<std::uint8_t, BufferBytes> buffer{};
    for (auto _ : state) {
        for (const auto& player : players) {
            renderBuffer(*player, buffer);
            benchmark::DoNotOptimize(buffer.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetLabel(mixPathName(chosenMixPath()));
    const auto frames = static_cast<double>(state.iterations()) * FramesPerBuffer;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.counters["realtime"] = benchmark::Counter(frames / FramesPerSecond, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(renderChannelsByMuting, 4_channels, "M.K.");
BENCHMARK_CAPTURE(renderChannelsByMuting, 8_channels, "8CHN");
BENCHMARK_CAPTURE(renderChannelsByMuting, 12_channels, "12CH");

BENCHMARK_CAPTURE(renderChannels, 4_channels, "M.K.");
BENCHMARK_CAPTURE(renderChannels, 8_channels, "8CHN");
BENCHMARK_CAPTURE(renderChannels, 12_channels, "12CH");

void seekTenMinutes(benchmark::State& state, const char* tag)
{
    constexpr std::uint64_t TenMinutes = 600ull * FramesPerSecond;
    const auto player = testing::playerWithImage(testing::busyModule(tag));
    if (!loadSong(*player).playable) {
        state.SkipWithError("the busy module has no song");
        return;
    }
    const ReplayState loaded = player->replay;
    for (auto _ : state) {
        player->replay = loaded;
        player->render = {};
        seekAhead(*player, TenMinutes);
        benchmark::DoNotOptimize(player->render);
    }
    state.counters["realtime"] = benchmark::Counter(600.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(seekTenMinutes, 12_channels, "12CH")->Unit(benchmark::kMillisecond);

// The song parts of a module of 128 order entries and patterns in 64 songs,
// each two entries long and jumping back to its first: every part's pass is
// walked.
void findPartsOf128Entries(benchmark::State& state)
{
    testing::ModuleBuilder mod{"M.K."};
    std::vector<std::uint8_t> order;
    for (unsigned entry = 0; entry < 128; ++entry) {
        order.push_back(static_cast<std::uint8_t>(entry));
        if (entry % 2 == 1) {
            mod.cell(entry, 63, 0, {.effect = 0xB, .param = static_cast<std::uint8_t>(entry - 1)});
        }
    }
    mod.order(order);
    const auto player = testing::playerWithImage(mod.build());
    if (!loadSong(*player).playable) {
        state.SkipWithError("the module has no song");
        return;
    }
    unsigned parts = 0;
    for (auto _ : state) {
        parts = findSongParts(*player, PassLimit).count;
        benchmark::DoNotOptimize(parts);
    }
    state.counters["parts"] = parts;
}

BENCHMARK(findPartsOf128Entries)->Unit(benchmark::kMillisecond);

// Registers the render of the module file `name`; false when it cannot be read.
bool registerModule(const std::string& name)
{
    std::ifstream in{name, std::ios::binary};
    std::vector<std::uint8_t> file{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    if (!in.is_open() || file.empty()) {
        std::fprintf(stderr, "qelmin_render_benchmark: cannot read '%s'\n", name.c_str());
        return false;
    }
    benchmark::RegisterBenchmark(("renderModule/" + name).c_str(),
                                 [file = std::move(file)](benchmark::State& state) { renderModule(state, file); });
    return true;
}

} // namespace
} // namespace qelmin::bench

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--module") == 0) {
        if (!qelmin::bench::registerModule(argv[2])) {
            return 1;
        }
        // Google Benchmark reads the rest, after the program's name.
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
