// The refill timer on Linux.

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/linux/console/console.h"
#include "platform/linux/refill_timer.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

constexpr long RefillPeriodNs = RefillPeriodMilliseconds * 1'000'000L;

int timerFd = -1;

} // namespace

bool startRefillTimer()
{
    const timespec period{0, RefillPeriodNs};
    const itimerspec periodic{period, period};
    timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    const bool started = timerFd >= 0 && ::timerfd_settime(timerFd, 0, &periodic, nullptr) == 0;
    linux_backend::setFailureReason(started ? "" : std::strerror(errno));
    return started;
}

int linux_backend::refillTimerDescriptor()
{
    return timerFd;
}

void linux_backend::onRefillTimerDue()
{
    // Periods missed while the loop was busy come as one: the refill takes
    // every finished buffer at once anyway.
    std::uint64_t periods = 0;
    if (::read(timerFd, &periods, sizeof periods) == sizeof periods) {
        hooks::onRefillTimer();
    }
}

} // namespace qelmin::platform
