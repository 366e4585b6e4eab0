// Frames per second of the renderer on busy modules, and the same as a
// multiple of real time (counter "realtime"); "sounding" is the average
// number of channels heard at the end of a buffer. And the time an exact seek
// takes to land ten minutes into a busy module, from load.
#include <benchmark/benchmark.h>

#include <array>

#include "output/player.h"
#include "output/render_buffer.h"
#include "output/seek_ahead.h"
#include "testing/busy_module.h"
#include "testing/player_fixture.h"

namespace qelmin::bench {
namespace {

void renderBusyModule(benchmark::State& state, const char* tag)
{
    const std::vector<std::uint8_t> file = testing::busyModule(tag);
    const auto player = testing::playerWithImage(file);
    if (!loadSong(*player).playable) {
        state.SkipWithError("the busy module has no song");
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

BENCHMARK_CAPTURE(renderBusyModule, 4_channels, "M.K.");
BENCHMARK_CAPTURE(renderBusyModule, 8_channels, "8CHN");
BENCHMARK_CAPTURE(renderBusyModule, 12_channels, "12CH");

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

} // namespace
} // namespace qelmin::bench

BENCHMARK_MAIN();
