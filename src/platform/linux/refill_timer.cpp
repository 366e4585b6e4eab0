// The 17 ms refill timer as a timerfd that the main loop polls: no thread
// of its own, and no wake-up besides the main loop's own, once a period.

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/linux/linux_platform.h"
#include "platform/platform.h"

namespace qelmin::platform {
namespace {

constexpr long RefillPeriodNs = 17'000'000;

int timerFd = -1;

} // namespace

bool startRefillTimer()
{
    const timespec period{0, RefillPeriodNs};
    const itimerspec periodic{period, period};
    timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    const bool started = timerFd >= 0 && ::timerfd_settime(timerFd, 0, &periodic, nullptr) == 0;
    sdl::setFailureReason(started ? "" : std::strerror(errno));
    return started;
}

int sdl::refillTimerDescriptor()
{
    return timerFd;
}

void sdl::onRefillTimerDue()
{
    // Periods missed while the loop was busy come as one: the refill takes
    // every finished buffer at once anyway.
    std::uint64_t periods = 0;
    if (::read(timerFd, &periods, sizeof periods) == sizeof periods) {
        hooks::onRefillTimer();
    }
}

} // namespace qelmin::platform
