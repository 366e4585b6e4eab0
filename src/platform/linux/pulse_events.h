#pragma once

#include <poll.h>
#include <pulse/mainloop-api.h>

#include <span>

// libpulse's events (its main loop API) kept here and served from the
// player's main loop's own poll: the server's descriptors are polled with
// the loop's, with no loop of libpulse's own and its wake-up pipe between.
namespace qelmin::platform::sdl {

pa_mainloop_api* pulseEvents();

// Sleeps in one poll over the server's descriptors and `sources`, at most
// `timeoutMs` (-1: until something comes), then runs the events due.
void servePulseEvents(std::span<pollfd> sources, int timeoutMs);

} // namespace qelmin::platform::sdl
