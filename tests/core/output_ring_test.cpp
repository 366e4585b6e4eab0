/*
 * Checks how finished audio buffers are counted, refilled and queued again, with a fake device in
 * place of a real one. The fixture primes the ring, finish advances the done count as the device
 * would, and refillPump renders into the finished buffers and hands their indexes to FakeOutput.
 * The recorded indexes show the order, and the recorded bytes are compared with a second player
 * rendering the same song straight through. Everything runs on one thread; onWrite puts a done
 * report or a timer tick in the middle of a write.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "output/output_ring.h"
#include "output/render_buffer.h"
#include "testing/module_builder.h"
#include "testing/player_fixture.h"

namespace qelmin {
namespace {

using testing::loadedPlayer;
using testing::ModuleBuilder;

// A device that records the buffers queued on it, with what they held, and
// a main loop that counts the refill messages the timer posts to it.
// `onWrite` plays the device's or the timer's thread acting while a buffer is
// being queued.
struct FakeOutput {
    explicit FakeOutput(OutputRing& deviceRing) : ring(deviceRing) {}

    void operator()(unsigned index)
    {
        written.push_back(index);
        // Copied at once, because the ring reuses this storage when the buffer is refilled a lap
        // later.
        contents.emplace_back(ring.buffers[index].begin(), ring.buffers[index].end());
        if (onWrite) {
            onWrite();
        }
    }
    void timerFired()
    {
        if (refillWanted(ring)) {
            ++posted;
        }
    }

    OutputRing& ring;
    std::vector<unsigned> written;
    std::vector<std::vector<std::uint8_t>> contents;
    int posted = 0;
    std::function<void()> onWrite;
};

// Each row has its own period, from 200 on row 0 to 830 on row 63, on the four channels in turn,
// so that a skipped or swapped buffer shows in the bytes. The cast makes the sample a ramp: 0 to
// 127, then −128 to −1.
std::vector<std::uint8_t> soundingModule()
{
    ModuleBuilder mod;
    std::vector<std::int8_t> saw(256);
    for (std::size_t i = 0; i < saw.size(); ++i) {
        saw[i] = static_cast<std::int8_t>(i);
    }
    mod.sample(1, {.length = 256, .repeatStart = 0, .repeatLength = 256, .data = saw});
    mod.order({0});
    for (unsigned row = 0; row < 64; ++row) {
        mod.cell(0, row, row % 4, {.sample = 1, .period = static_cast<std::uint16_t>(200 + 10 * row)});
    }
    return mod.build();
}

// The song as rendered buffer after buffer, straight from the renderer.
std::vector<std::vector<std::uint8_t>> renderedBuffers(std::size_t count)
{
    auto player = loadedPlayer(soundingModule());
    std::vector<std::vector<std::uint8_t>> buffers;
    std::array<std::uint8_t, BufferBytes> buffer{};
    for (std::size_t i = 0; i < count; ++i) {
        renderBuffer(*player, buffer);
        buffers.emplace_back(buffer.begin(), buffer.end());
    }
    return buffers;
}

class OutputRingTest : public ::testing::Test {
protected:
    // The start-up: the device opened with `doneAtOpen` buffers reported
    // already (the count wraps), then the four buffers primed.
    void primeWith(std::uint8_t doneAtOpen)
    {
        ring->doneCount = doneAtOpen;
        startOutput(*ring);
        primeOutput(*ring, *player, output);
    }

    void finish(unsigned buffers)
    {
        for (unsigned i = 0; i < buffers; ++i) {
            // The report names no buffer: the ring learns only how many are done, and relies on
            // them finishing in the order they were queued.
            onWaveDone(*ring);
        }
    }

    std::unique_ptr<Player> player = loadedPlayer(soundingModule());
    // Declared before output, which binds a reference to it: members are initialised in this
    // order.
    std::unique_ptr<OutputRing> ring = std::make_unique<OutputRing>();
    FakeOutput output{*ring};
};

TEST_F(OutputRingTest, PrimingQueuesTheFirstFourBuffersAsOneTwoThreeZero)
{
    primeWith(0);
    EXPECT_EQ(output.written, (std::vector<unsigned>{1, 2, 3, 0}));
    EXPECT_EQ(output.contents, renderedBuffers(4));
    EXPECT_EQ(ring->refillCount, ring->doneCount.load());
    EXPECT_EQ(output.posted, 0);
}

TEST_F(OutputRingTest, RefillMessagesBeforeTheDeviceIsReadyDoNothing)
{
    finish(2);
    refillPump(*ring, *player, output);
    EXPECT_TRUE(output.written.empty());
}

TEST_F(OutputRingTest, PumpWithNothingFinishedDoesNothing)
{
    primeWith(0);
    output.written.clear();
    for (int message = 0; message < 3; ++message) {
        refillPump(*ring, *player, output);
    }
    EXPECT_TRUE(output.written.empty());
    EXPECT_EQ(ring->pumpBusy.load(), 0);
}

TEST_F(OutputRingTest, EachFinishedBufferIsRefilledOnceInOrderAcrossTheCountersWrap)
{
    primeWith(250); // the counters wrap at 256 during the run
    for (unsigned turn = 0; turn < 12; ++turn) {
        finish(1 + turn % 2);
        refillPump(*ring, *player, output);
        refillPump(*ring, *player, output); // a second message finds nothing left
    }
    std::vector<unsigned> expected;
    for (std::size_t i = 0; i < output.written.size(); ++i) {
        expected.push_back((i + 1) % RingBufferCount);
    }
    // Six turns finish one buffer and six finish two, 18 in all, so the done count goes from 250
    // through 0 to 12.
    EXPECT_EQ(output.written.size(), 4u + 18u);
    EXPECT_EQ(output.written, expected);
    EXPECT_EQ(output.contents, renderedBuffers(output.written.size()));
}

TEST_F(OutputRingTest, BuffersFinishedWhileThePumpRunsAreRefilledInTheSameRun)
{
    primeWith(0);
    output.written.clear();
    int finishedDuringPump = 0;
    output.onWrite = [&] {
        // The limit ends the run after three writes: one for the buffer finished beforehand and
        // two for these. Without it every write would finish another buffer and the pump would
        // never catch up.
        if (finishedDuringPump < 2) {
            ++finishedDuringPump;
            onWaveDone(*ring);
        }
    };
    finish(1);
    refillPump(*ring, *player, output);
    EXPECT_EQ(output.written, (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(ring->refillCount, ring->doneCount.load());
}

TEST_F(OutputRingTest, TimerPostsARefillExceptWhileThePumpRuns)
{
    primeWith(0);
    output.timerFired();
    EXPECT_EQ(output.posted, 1);

    output.onWrite = [&] { output.timerFired(); };
    finish(2);
    refillPump(*ring, *player, output);
    EXPECT_EQ(output.written.size(), 4u + 2u);
    // Both writes fired the timer from inside the pump, and neither posted.
    EXPECT_EQ(output.posted, 1);

    output.timerFired();
    EXPECT_EQ(output.posted, 2);
}

TEST_F(OutputRingTest, AfterAnUnderrunThePumpRefillsEveryFinishedBufferInTurn)
{
    primeWith(0);
    finish(RingBufferCount); // the device ran dry: every buffer finished
    // Done is now a full lap ahead, which modulo four looks the same as nothing finished, so the
    // whole counts have to be compared.
    refillPump(*ring, *player, output);
    EXPECT_EQ(output.written, (std::vector<unsigned>{1, 2, 3, 0, 1, 2, 3, 0}));
    EXPECT_EQ(output.contents, renderedBuffers(8));
}

} // namespace
} // namespace qelmin
