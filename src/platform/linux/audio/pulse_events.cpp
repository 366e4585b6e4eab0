// libpulse's events served from the main loop's poll (pulse_events.h).
//
// An event freed is only marked so, and goes (its destroy callback called)
// once the events due have run, as one of them may free another, or itself.

#include "platform/linux/audio/pulse_events.h"

#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <list>
#include <optional>
#include <vector>

// Keeps io, time and deferred events in three lists and hands libpulse a table of functions that
// add, change and free entries in them. A serving call runs the enabled deferred events, erases
// the freed ones, gathers the descriptors still wanted, sleeps in poll, then runs the time events
// due and the io events whose descriptors reported something. Its two forms differ in whether the
// server's descriptors share that sleep or are looked at just after it. All of this works on one
// shared state without a lock, so it must stay on one thread.
struct pa_io_event {
    int fd;
    pa_io_event_flags_t events;
    pa_io_event_cb_t callback;
    void* userdata;
    pa_io_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

struct pa_time_event {
    // Has a meaning only while armed is set.
    std::chrono::steady_clock::time_point due;
    bool armed;
    pa_time_event_cb_t callback;
    void* userdata;
    pa_time_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

struct pa_defer_event {
    bool enabled;
    pa_defer_event_cb_t callback;
    void* userdata;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

namespace qelmin::platform::linux_backend {
namespace {

using Clock = std::chrono::steady_clock;

// libpulse marks the times of its own monotonic clock (which is the steady
// clock's) so, in tv_usec; the others are wall-clock times.
constexpr long MonotonicTime = 1L << 30;

// libpulse's events, what is polled for them, and the table it calls.
struct ServerEvents {
    // Lists, not vectors: libpulse holds pointers to the entries, and callbacks add entries while
    // a loop runs over them. Neither may move an entry.
    std::list<pa_io_event> ioEvents;
    std::list<pa_time_event> timeEvents;
    std::list<pa_defer_event> deferEvents;
    std::vector<pollfd> polled;
    std::vector<pa_io_event*> polledEvents; // the io event of each of the first polled
    pa_mainloop_api api{};
};
ServerEvents serverEvents;

Clock::time_point dueOf(const timeval& time)
{
    // The mark is bit 30, far above the 999,999 a microsecond count reaches, so masking it off
    // leaves the count intact.
    const auto offset = std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec & ~MonotonicTime);
    if ((time.tv_usec & MonotonicTime) != 0) {
        return Clock::time_point{std::chrono::duration_cast<Clock::duration>(offset)};
    }
    // A wall-clock time is turned into a distance from now and laid on the steady clock: one 2 s
    // ahead falls due 2 s from this call, even if the wall clock is set meanwhile.
    const auto fromNow = offset - std::chrono::system_clock::now().time_since_epoch();
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(fromNow);
}

timeval timevalOf(Clock::time_point due)
{
    // The inverse of dueOf for marked times: 12.345678 s becomes 12 and 345678 with the mark set.
    const auto sinceStart = std::chrono::duration_cast<std::chrono::microseconds>(due.time_since_epoch());
    return {static_cast<time_t>(sinceStart.count() / 1'000'000),
            static_cast<suseconds_t>(sinceStart.count() % 1'000'000 | MonotonicTime)};
}

short pollEventsOf(pa_io_event_flags_t flags)
{
    return static_cast<short>(((flags & PA_IO_EVENT_INPUT) != 0 ? POLLIN : 0)
                              | ((flags & PA_IO_EVENT_OUTPUT) != 0 ? POLLOUT : 0));
}

pa_io_event_flags_t flagsOf(short revents)
{
    // poll reports hang-ups and errors unasked, so these flags can reach a callback that only
    // wanted input or output.
    return static_cast<pa_io_event_flags_t>(((revents & POLLIN) != 0 ? PA_IO_EVENT_INPUT : 0)
                                            | ((revents & POLLOUT) != 0 ? PA_IO_EVENT_OUTPUT : 0)
                                            | ((revents & POLLHUP) != 0 ? PA_IO_EVENT_HANGUP : 0)
                                            | ((revents & (POLLERR | POLLNVAL)) != 0 ? PA_IO_EVENT_ERROR : 0));
}

template <typename Event, typename Destroyed>
void removeDead(std::list<Event>& events, Destroyed destroyed)
{
    for (auto event = events.begin(); event != events.end();) {
        if (event->dead) {
            // Called while the entry is still in its list, as the callback gets its address. An
            // event freed by this callback goes in the same pass if it comes later, otherwise in
            // the next one.
            destroyed(*event);
            event = events.erase(event);
        } else {
            ++event;
        }
    }
}

void removeDeadEvents()
{
    removeDead(serverEvents.ioEvents, [](pa_io_event& event) {
        if (event.destroy != nullptr) {
            event.destroy(&serverEvents.api, &event, event.userdata);
        }
    });
    removeDead(serverEvents.timeEvents, [](pa_time_event& event) {
        if (event.destroy != nullptr) {
            event.destroy(&serverEvents.api, &event, event.userdata);
        }
    });
    removeDead(serverEvents.deferEvents, [](pa_defer_event& event) {
        if (event.destroy != nullptr) {
            event.destroy(&serverEvents.api, &event, event.userdata);
        }
    });
}

// The poll's timeout: none while a deferred event waits, else until the
// next time event at the latest.
int timeoutFor(int timeoutMs)
{
    if (std::any_of(serverEvents.deferEvents.begin(), serverEvents.deferEvents.end(),
                    [](const pa_defer_event& event) { return event.enabled && !event.dead; })) {
        return 0;
    }
    std::optional<Clock::time_point> now; // read only where a time is armed, not at every turn
    for (const pa_time_event& event : serverEvents.timeEvents) {
        if (event.armed && !event.dead) {
            now = now.value_or(Clock::now());
            // Rounded up, so that 0.4 ms left sleeps 1 ms; rounded down it would be 0, and the
            // loop would spin until the time came. A time already past gives 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(event.due - *now, Clock::duration{}));
            const int leftMs = static_cast<int>(left.count());
            // A negative timeout means no limit, so the first armed time replaces it: -1 with 250
            // ms left gives 250, while 100 stays 100.
            timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
        }
    }
    return timeoutMs;
}

void runDeferred()
{
    // An event stays enabled until libpulse disables it, so it runs once in every turn. One added
    // by a callback lands at the end of the list and still runs in this loop.
    for (pa_defer_event& event : serverEvents.deferEvents) {
        if (event.enabled && !event.dead) {
            event.callback(&serverEvents.api, &event, event.userdata);
        }
    }
}

void runTimedAndPolled()
{
    std::optional<Clock::time_point> now;
    for (pa_time_event& event : serverEvents.timeEvents) {
        if (event.armed && !event.dead && event.due <= (now = now.value_or(Clock::now()))) {
            // Disarmed before the call, so that a callback which restarts its own event leaves it
            // armed.
            event.armed = false;
            const timeval due = timevalOf(event.due);
            event.callback(&serverEvents.api, &event, &due, event.userdata);
        }
    }
    // Bounded by polledEvents, as polled may go on with the caller's sources, which have no io
    // event.
    for (std::size_t i = 0; i < serverEvents.polledEvents.size(); ++i) {
        pa_io_event& event = *serverEvents.polledEvents[i];
        const short revents = serverEvents.polled[i].revents;
        // A callback earlier in this turn may have freed the event after it was polled.
        if (revents != 0 && !event.dead) {
            event.callback(&serverEvents.api, &event, event.fd, flagsOf(revents), event.userdata);
        }
    }
}

pa_io_event* newIo(pa_mainloop_api*, int fd, pa_io_event_flags_t events, pa_io_event_cb_t callback, void* userdata)
{
    return &serverEvents.ioEvents.emplace_back(pa_io_event{fd, events, callback, userdata});
}

pa_time_event* newTime(pa_mainloop_api*, const timeval* time, pa_time_event_cb_t callback, void* userdata)
{
    // Without a time the event is kept unarmed until restartTime gives it one.
    return &serverEvents.timeEvents.emplace_back(
        pa_time_event{time != nullptr ? dueOf(*time) : Clock::time_point{}, time != nullptr, callback, userdata});
}

void restartTime(pa_time_event* event, const timeval* time)
{
    event->armed = time != nullptr;
    if (time != nullptr) {
        event->due = dueOf(*time);
    }
}

pa_defer_event* newDefer(pa_mainloop_api*, pa_defer_event_cb_t callback, void* userdata)
{
    return &serverEvents.deferEvents.emplace_back(pa_defer_event{true, callback, userdata});
}

// The server's descriptors, as libpulse wants them now, into `polled`.
void pollServer()
{
    serverEvents.polled.clear();
    serverEvents.polledEvents.clear();
    for (pa_io_event& event : serverEvents.ioEvents) {
        // An event that wants nothing is left out altogether, since poll would still wake for a
        // hang-up or error on its descriptor.
        if (!event.dead && event.events != PA_IO_EVENT_NULL) {
            serverEvents.polled.push_back({event.fd, pollEventsOf(event.events), 0});
            serverEvents.polledEvents.push_back(&event);
        }
    }
}

void pollAll(std::span<pollfd> descriptors, int timeoutMs)
{
    if (::poll(descriptors.data(), descriptors.size(), timeoutMs) < 0) {
        for (pollfd& descriptor : descriptors) {
            descriptor.revents = 0; // interrupted: nothing came
        }
    }
}

} // namespace

pa_mainloop_api* pulseEvents()
{
    // The table is part of the static state, so each call returns the same pointer, and it stays
    // valid for libpulse to keep.
    pa_mainloop_api& api = serverEvents.api;
    api.io_new = newIo;
    api.io_enable = [](pa_io_event* event, pa_io_event_flags_t events) { event->events = events; };
    api.io_free = [](pa_io_event* event) { event->dead = true; };
    api.io_set_destroy = [](pa_io_event* event, pa_io_event_destroy_cb_t destroy) { event->destroy = destroy; };
    api.time_new = newTime;
    api.time_restart = restartTime;
    api.time_free = [](pa_time_event* event) { event->dead = true; };
    api.time_set_destroy = [](pa_time_event* event, pa_time_event_destroy_cb_t destroy) { event->destroy = destroy; };
    api.defer_new = newDefer;
    api.defer_enable = [](pa_defer_event* event, int enabled) { event->enabled = enabled != 0; };
    api.defer_free = [](pa_defer_event* event) { event->dead = true; };
    api.defer_set_destroy = [](pa_defer_event* event, pa_defer_event_destroy_cb_t destroy) {
        event->destroy = destroy;
    };
    api.quit = [](pa_mainloop_api*, int) {}; // the player's loop ends on its own
    return &api;
}

void servePulseEvents(std::span<pollfd> sources, int timeoutMs)
{
    runDeferred();
    // Must come before pollServer, which stores plain pointers to the events: nothing may be
    // erased between there and the end of runTimedAndPolled.
    removeDeadEvents();
    pollServer();
    std::vector<pollfd>& polled = serverEvents.polled;
    // Added after the server's descriptors, so that index i means the same in polled and
    // polledEvents.
    polled.insert(polled.end(), sources.begin(), sources.end());
    pollAll(polled, timeoutFor(timeoutMs));
    // Hands the results back, as poll wrote them into the copies.
    std::copy(polled.end() - static_cast<std::ptrdiff_t>(sources.size()), polled.end(), sources.begin());
    runTimedAndPolled();
}

void servePulseEventsAfter(std::span<pollfd> sources, int timeoutMs)
{
    runDeferred();
    removeDeadEvents();
    pollAll(sources, timeoutFor(timeoutMs));
    pollServer();
    // A look without waiting, since the sleep is already over.
    pollAll(serverEvents.polled, 0);
    runTimedAndPolled();
}

} // namespace qelmin::platform::linux_backend
