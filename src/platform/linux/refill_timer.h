#pragma once

// The refill timer is a deadline that the main loop's one poll ends at: no
// thread of its own, no wake-up besides the main loop's own once a period,
// and no timer descriptor to read at each tick besides the poll.
namespace qelmin::platform::linux_backend {

// The milliseconds until the next period starts, rounded up (never early);
// the main loop's poll timeout. Once it has woken, onRefillTimerDue calls the
// player's onRefillTimer if a period has started.
int refillTimeout();
void onRefillTimerDue();

} // namespace qelmin::platform::linux_backend
