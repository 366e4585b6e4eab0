#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace qelmin::render {

struct Options;

// The threads -j asks for over `count` inputs: the online processors by
// default, and never more than the inputs.
[[nodiscard]] std::size_t workerCount(const Options& options, std::size_t count);

// The inputs' indices, those that take the most frames first (in their
// order where they take the same): started first, the longest do not
// leave one thread working alone at the end.
[[nodiscard]] std::vector<std::size_t> longestFirst(const std::vector<std::uint64_t>& frames);

// 0, 1, … count − 1.
[[nodiscard]] std::vector<std::size_t> inInputOrder(std::size_t count);

// Threads that call a task for each index of an order, each taking the
// next as it finishes one; joined when it ends.
class InputWorkers {
public:
    template <class Task>
    InputWorkers(std::size_t threads, std::vector<std::size_t> indices, Task task) : order(std::move(indices))
    {
        for (std::size_t t = 0; t < threads; ++t) {
            workers.emplace_back([this, task] {
                for (std::size_t at = next++; at < order.size(); at = next++) {
                    task(order[at]);
                }
            });
        }
    }
    InputWorkers(const InputWorkers&) = delete;
    InputWorkers& operator=(const InputWorkers&) = delete;
    ~InputWorkers() { join(); }

    void join()
    {
        for (std::thread& worker : workers) {
            if (worker.joinable()) {
                worker.join();
            }
        }
    }

private:
    std::vector<std::size_t> order;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
};

// Calls `task(i)` for every i below `count` on `threads` threads, and
// returns once every call has.
template <class Task>
void onThreads(std::size_t threads, std::size_t count, Task task)
{
    const InputWorkers workers{threads, inInputOrder(count), task};
}

} // namespace qelmin::render
