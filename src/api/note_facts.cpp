// The C API's notes: the facts of the frames a render hands out.

#include "qelmin.h"

#include <algorithm>

#include "api/player_block.h"
#include "output/note_events.h"

namespace {

// Puts each fact into its array while there is room and counts the rest.
struct NoteSink {
    qelmin_notes& notes;
    std::uint64_t base; // the frame walkNotes counts from

    template <class Fact>
    static void put(Fact* array, std::size_t capacity, std::size_t& count, std::size_t& missed, const Fact& fact)
    {
        if (array != nullptr && count < capacity) {
            array[count++] = fact;
        } else {
            ++missed;
        }
    }

    void row(const qelmin::RowStart& row)
    {
        put(notes.rows, notes.row_capacity, notes.row_count, notes.rows_missed,
            qelmin_row_start{base + row.frame, row.orderIndex, row.pattern, row.row});
    }

    void start(const qelmin::NoteStart& start)
    {
        put(notes.starts, notes.start_capacity, notes.start_count, notes.starts_missed,
            qelmin_note_start{base + start.frame, start.channel, start.sample, start.period16, start.volume});
    }

    void stop(const qelmin::NoteStop& stop)
    {
        put(notes.stops, notes.stop_capacity, notes.stop_count, notes.stops_missed,
            qelmin_note_stop{base + stop.frame, stop.channel});
    }
};

// For the frames walked only to reach those a call hands out.
struct Unheeded {
    void row(const qelmin::RowStart&) {}
    void start(const qelmin::NoteStart&) {}
    void stop(const qelmin::NoteStop&) {}
};

} // namespace

void qelmin_render_noting(qelmin_player* player, int16_t* frames, size_t frame_count, qelmin_notes* notes)
{
    if (notes != nullptr) {
        notes->start_count = notes->starts_missed = 0;
        notes->stop_count = notes->stops_missed = 0;
        notes->row_count = notes->rows_missed = 0;
    }
    if (player == nullptr || frames == nullptr || notes == nullptr || !player->playable) {
        qelmin_render(player, frames, frame_count);
        return;
    }
    // A copy of the replay, with its mixing state, as the render left it at
    // the next frame handed out walks the frames this call hands out: the
    // block they come from is walked from its start up to them first, and
    // the skips made since it was rendered are made where the render made
    // them, at its end.
    const qelmin::Module& module = player->player.module;
    const std::uint64_t first = player->position;
    qelmin::ReplayState walker = player->player.replay;
    std::uint64_t skipFrame = ~std::uint64_t{0};
    unsigned skips = 0;
    if (player->unreadBytes != 0) { // a block is waiting, so the transport keeps the state before it
        const qelmin::KeptBuffer& block = qelmin::newestKept(player->transport);
        walker = block.replay;
        skipFrame = first + player->unreadBytes / qelmin::BytesPerFrame;
        skips = block.skipsAfter;
        Unheeded unheeded;
        (void)qelmin::walkNotes(walker, module, first - (skipFrame - qelmin::FramesPerBuffer), unheeded);
    }
    qelmin_render(player, frames, frame_count);
    const std::uint64_t end = first + frame_count;
    NoteSink sink{*notes, first};
    while (sink.base < end) {
        const std::uint64_t until = std::min(end, skipFrame);
        sink.base += qelmin::walkNotes(walker, module, until - sink.base, sink);
        if (sink.base == skipFrame) {
            for (; skips != 0; --skips) {
                (void)qelmin::skipToNextOrder(walker, module); // each has told its line already
            }
            skipFrame = ~std::uint64_t{0};
        }
    }
}

unsigned qelmin_midi_note(uint32_t period16)
{
    // Periods past 16 bits are no period a channel plays: the lowest note.
    return period16 > UINT16_MAX ? 0 : qelmin::midiNoteOf(static_cast<std::uint16_t>(period16));
}
