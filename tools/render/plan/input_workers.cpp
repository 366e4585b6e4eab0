/*
 * Sizes the pool of threads and sorts the inputs by length for it.
 */
#include "plan/input_workers.h"

#include <unistd.h>

#include <algorithm>
#include <numeric>

#include "command_line/options.h"

namespace qelmin::render {

std::size_t workerCount(const Options& options, std::size_t count)
{
    // sysconf gives -1 on failure; raised to 1 before the cast, it cannot become a huge unsigned
    // count.
    const unsigned processors = static_cast<unsigned>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    return std::min<std::size_t>(options.jobs.value_or(std::min(processors, MaxJobs)), count);
}

std::vector<std::size_t> longestFirst(const std::vector<std::uint64_t>& frames)
{
    std::vector<std::size_t> order(frames.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Frames of 5, 9 and 9 give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&frames](std::size_t a, std::size_t b) { return frames[a] > frames[b]; });
    return order;
}

} // namespace qelmin::render
