// The refill timer on Linux.

#include <chrono>

#include "platform/linux/refill_timer.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

using Clock = std::chrono::steady_clock; // read in the vDSO: no system call
constexpr auto RefillPeriod = std::chrono::milliseconds(RefillPeriodMilliseconds);

// The next period's start. The periods are counted from the first, so that
// a wake-up rounded up to the millisecond does not put off the ones after.
Clock::time_point nextRefill;

} // namespace

bool startRefillTimer()
{
    nextRefill = Clock::now() + RefillPeriod;
    return true;
}

int linux_backend::refillTimeout()
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextRefill - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void linux_backend::onRefillTimerDue()
{
    const Clock::time_point now = Clock::now();
    if (now < nextRefill) {
        return;
    }
    // Periods missed while the loop was busy come as one: the refill takes
    // every finished buffer at once anyway.
    nextRefill += RefillPeriod * ((now - nextRefill) / RefillPeriod + 1);
    hooks::onRefillTimer();
}

} // namespace qelmin::platform
