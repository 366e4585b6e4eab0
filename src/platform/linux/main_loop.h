#pragma once

#include "platform/key_actions.h"

// The main loop's own services to the rest of the Linux backend.
namespace qelmin::platform::linux_backend {

// The main loop's start, before the window: the loop's wake-up and the exit
// signals.
void startEvents();

// The display connection the main loop watches besides its own messages.
void watchDisplay(int connection);

// The main loop's own messages, posted from any thread; an Act carries its
// action. Suspend: Ctrl-Z or a stop signal; Continued: SIGCONT.
enum class Message { Refill, Skip, Quit, Signal, Act, Suspend, Continued };
void postMessage(Message message, Action action = Action::Nothing);

} // namespace qelmin::platform::linux_backend
