// The floor of the player's cost: a loop that does nothing but wait on a
// periodic timer at the refill period, as the player's refill timer wakes it, until it is
// ended. bench/player-cost runs it beside the player.

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

int main()
{
    const int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    constexpr long PeriodNanoseconds = qelmin::platform::RefillPeriodMilliseconds * 1'000'000L;
    const itimerspec period{{0, PeriodNanoseconds}, {0, PeriodNanoseconds}};
    if (timer < 0 || ::timerfd_settime(timer, 0, &period, nullptr) != 0) {
        std::perror("refill-timer-floor: timerfd");
        return 1;
    }
    for (;;) {
        std::uint64_t expirations = 0;
        if (::read(timer, &expirations, sizeof expirations) < 0) {
            return 1;
        }
    }
}
