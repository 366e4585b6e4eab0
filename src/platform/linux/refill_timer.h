#pragma once

// The refill timer is a timerfd that the main loop polls: no thread of its
// own, and no wake-up besides the main loop's own, once a period.
namespace qelmin::platform::linux_backend {

// The timer's descriptor, which the main loop polls; once it is readable,
// onRefillTimerDue calls the player's onRefillTimer.
int refillTimerDescriptor();
void onRefillTimerDue();

} // namespace qelmin::platform::linux_backend
