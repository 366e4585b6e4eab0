#pragma once

#include <poll.h>
#include <pulse/mainloop-api.h>

#include <span>

// libpulse's events (its main loop API) kept here and served from the
// player's main loop's own poll: the server's descriptors are polled with
// the loop's, with no loop of libpulse's own and its wake-up pipe between.
namespace qelmin::platform::linux_backend {

pa_mainloop_api* pulseEvents();

// Both run first what the last events (and the player's calls since) left
// to do, before a poll rather than after one that would not wait.
//
// Sleeps in one poll over the server's descriptors and `sources`, at most
// `timeoutMs` (-1: until something comes), then runs the events due.
void servePulseEvents(std::span<pollfd> sources, int timeoutMs);

// Sleeps in one poll over `sources` alone, for at most `timeoutMs` (-1: no
// limit) and until the next time libpulse set, if any, then runs whatever
// the server has sent meanwhile, without waiting for it: the server's
// messages wait for the caller's next wake-up.
void servePulseEventsAfter(std::span<pollfd> sources, int timeoutMs);

} // namespace qelmin::platform::linux_backend
