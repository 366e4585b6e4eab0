#include "encoders/song_notes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>

#include "output/note_events.h"

namespace qelmin::render {
namespace {


// How many frames are walked between the hand-outs of finished events.
constexpr std::uint64_t WalkChunk = 10 * FramesPerSecond;

// The core's facts, as walkNotes tells them, into whole events: a note
// waits for its end, and what follows it waits for it.
class EventQueue {
public:
    explicit EventQueue(ChannelMask left) : muted(left) {}

    void row(const RowStart& row)
    {
        SongEvent event;
        event.kind = SongEvent::Row;
        event.frame = base + row.frame;
        event.order = row.orderIndex;
        event.pattern = row.pattern;
        event.row = row.row;
        pending.push_back(event);
    }

    void start(const NoteStart& start)
    {
        if (inMask(muted, start.channel)) {
            return;
        }
        end(start.channel, base + start.frame);
        SongEvent event;
        event.frame = base + start.frame;
        event.channel = start.channel + 1u;
        event.sample = start.sample;
        event.period16 = start.period16;
        event.volume = start.volume;
        open[start.channel] = handedOut + pending.size();
        pending.push_back(event);
    }

    void stop(const NoteStop& stop) { end(stop.channel, base + stop.frame); }

    // Ends every note still sounding at `frame`.
    void endAll(std::uint64_t frame)
    {
        for (unsigned c = 0; c < open.size(); ++c) {
            end(c, frame);
        }
    }

    // Hands out the events from the first up to the first unfinished note.
    std::string handOut(const std::function<std::string(const SongEvent&)>& take)
    {
        while (!pending.empty() && (pending.front().kind == SongEvent::Row || !isOpen(handedOut))) {
            if (std::string error = take(pending.front()); !error.empty()) {
                return error;
            }
            pending.pop_front();
            ++handedOut;
        }
        return {};
    }

    std::uint64_t base = 0; // the frame walkNotes counts from

private:
    [[nodiscard]] bool isOpen(std::uint64_t index) const
    {
        return std::find(open.begin(), open.end(), index) != open.end();
    }

    void end(unsigned channel, std::uint64_t frame)
    {
        if (open[channel]) {
            pending[*open[channel] - handedOut].end = frame;
            open[channel].reset();
        }
    }

    ChannelMask muted;
    std::deque<SongEvent> pending;
    std::uint64_t handedOut = 0; // events handed out so far: the index of pending's first
    std::array<std::optional<std::uint64_t>, MaxChannelCount> open{}; // each channel's sounding note
};

} // namespace

std::string walkSongEvents(Player& player, std::uint64_t frames, ChannelMask muted,
                           std::atomic<std::uint64_t>& framesDone,
                           const std::function<std::string(const SongEvent&)>& take)
{
    EventQueue queue{muted};
    while (queue.base < frames) {
        const std::uint64_t walked = walkNotes(player.replay, player.module, std::min(WalkChunk, frames - queue.base), queue);
        queue.base += walked;
        framesDone += walked;
        if (std::string error = queue.handOut(take); !error.empty()) {
            return error;
        }
    }
    queue.endAll(frames);
    return queue.handOut(take);
}

} // namespace qelmin::render
