#include "output/note_events.h"

#include <algorithm>
#include <cmath>

namespace qelmin {
namespace {

constexpr double MiddleCPeriod16 = 428 * 16;
constexpr double MiddleC = 60;

// Passes the first `frames` frames of the span.
void passSpanStart(ChannelState& channel, const Module& module, TickSpan span, std::uint64_t frames)
{
    const std::uint64_t ramping = std::min(frames, span.ramping);
    passUnheard(channel, module, ramping, frames - ramping);
}

} // namespace

std::uint64_t passSpanUnheard(ChannelState& channel, const Module& module, TickSpan span)
{
    const ChannelState before = channel;
    passSpanStart(channel, module, span, span.frames);
    if (before.playState == Stopped || channel.playState != Stopped) {
        return NoSampleEnd;
    }
    // The sample ended within the span: the fewest frames that end it,
    // found by passing beginnings of the span on copies, is the frame
    // after the last that sounded.
    std::uint64_t low = 1;
    std::uint64_t high = span.frames;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        ChannelState trial = before;
        passSpanStart(trial, module, span, middle);
        if (trial.playState == Stopped) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

unsigned midiNoteOf(std::uint16_t period16)
{
    if (period16 == 0) {
        return 127; // no period is no pitch; reachable only through damaged data
    }
    const double note = std::round(MiddleC + 12 * std::log2(MiddleCPeriod16 / period16));
    return static_cast<unsigned>(std::clamp(note, 0.0, 127.0));
}

} // namespace qelmin
