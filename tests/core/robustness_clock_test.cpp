// Play past 2^32 output bytes (about 6.8 hours): ticks keep their spacing.
#include <gtest/gtest.h>

#include "output/render_buffer.h"
#include "testing/checked_play.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"

namespace qelmin::testing {
namespace {

TEST(LongPlay, TicksKeepTheirSpacingAcrossTwoToThe32Bytes)
{
    struct Case {
        std::uint8_t tempo;
        std::uint32_t tickLength;
    };
    for (const Case c : {Case{125, 3528}, Case{255, 1729}}) {
        SCOPED_TRACE(c.tempo);
        ModuleBuilder mod{"M.K."};
        mod.sample(1, {.length = 1000, .repeatStart = 0, .repeatLength = 1000, .data = std::vector<std::int8_t>(1000, 50)});
        mod.order({0});
        mod.cell(0, 0, 0, {.sample = 1, .period = 428, .effect = 0xF, .param = c.tempo});

        // The clock stands 20 buffers short of 2^32 when the song starts.
        constexpr std::uint64_t Start = (std::uint64_t{1} << 32) - 20 * BufferBytes;
        auto player = playerWithImage(mod.build());
        player->replay.clock.outputClock = Start;
        ASSERT_TRUE(loadSong(*player).playable);
        const std::uint64_t firstTick = Start + 3528; // the row tick that sets the tempo

        std::array<std::uint8_t, BufferBytes> buffer;
        std::uint64_t ticks = 0;
        std::uint8_t phase = player->replay.clock.vibratoPhase;
        for (unsigned b = 1; b <= 40; ++b) {
            renderBuffer(*player, buffer);
            const ReplayClock& clock = player->replay.clock;
            ticks += (clock.vibratoPhase - phase) & 63; // at most 5 ticks per buffer
            phase = clock.vibratoPhase;

            // A tick runs on the first frame whose clock has reached its time.
            const std::uint64_t now = Start + std::uint64_t{b} * BufferBytes;
            const std::uint64_t expected = now < firstTick ? 0 : (now - firstTick) / c.tickLength + 1;
            ASSERT_EQ(clock.outputClock, now);
            ASSERT_EQ(ticks, expected) << "after buffer " << b;
            ASSERT_GT(clock.nextTickTime, now);
            ASSERT_LE(clock.nextTickTime - now, c.tickLength);
            ASSERT_EQ(testing::checkInvariants(*player, b), "");
        }
    }
}

} // namespace
} // namespace qelmin::testing
