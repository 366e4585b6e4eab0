#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "plan/module_input.h"

namespace qelmin::render {

struct Options;

// The threads -j asks for over `count` inputs: the online processors by
// default, and never more than the inputs.
[[nodiscard]] std::size_t workerCount(const Options& options, std::size_t count);

// The inputs' indices, those that take the most frames first (in their
// order where they take the same): started first, the longest do not
// leave one thread working alone at the end.
[[nodiscard]] std::vector<std::size_t> longestFirst(const std::vector<std::uint64_t>& frames);

// One pool of threads for two rounds over `count` inputs, each thread with
// one player for all it does: fresh ones for each input would have their
// pages faulted in anew, which with every core busy costs more than
// clearing one. First each thread plans the next input not yet planned,
// `plan(i, player)`, in the inputs' order; the thread that makes the last
// plan asks `choose()` for the order to render them in, and then each
// thread renders the next input of that order, `render(i, player)`: a
// thread started late (starting threads takes a while) holds up no render.
// Joined when it ends.
template <class Plan, class Choose, class Render>
class InputWorkers {
public:
    InputWorkers(std::size_t threads, std::size_t count, Plan planTask, Choose chooseOrder, Render renderTask)
        : inputs(count), plan(std::move(planTask)), choose(std::move(chooseOrder)), render(std::move(renderTask)),
          ordered(count == 0)
    {
        for (std::size_t t = 0; t < threads; ++t) {
            workers.emplace_back([this] { work(); });
        }
    }
    InputWorkers(const InputWorkers&) = delete;
    InputWorkers& operator=(const InputWorkers&) = delete;
    ~InputWorkers() { join(); }

    // Returns once every input is planned and the order chosen.
    void waitForOrder()
    {
        std::unique_lock<std::mutex> locked{lock};
        changed.wait(locked, [this] { return ordered; });
    }

    void join()
    {
        for (std::thread& worker : workers) {
            if (worker.joinable()) {
                worker.join();
            }
        }
    }

private:
    void work()
    {
        const auto player = makeReusedPlayer();
        for (std::size_t i = nextPlan++; i < inputs; i = nextPlan++) {
            plan(i, *player);
            if (++plansMade == inputs) {
                std::vector<std::size_t> chosen = choose();
                {
                    const std::lock_guard<std::mutex> locked{lock};
                    order = std::move(chosen);
                    ordered = true;
                }
                changed.notify_all();
            }
        }
        waitForOrder();
        for (std::size_t at = nextRender++; at < order.size(); at = nextRender++) {
            render(order[at], *player);
        }
    }

    const std::size_t inputs;
    Plan plan;
    Choose choose;
    Render render;
    std::atomic<std::size_t> nextPlan{0};
    std::atomic<std::size_t> plansMade{0}; // acquire-release: the last sees every plan
    std::atomic<std::size_t> nextRender{0};
    // The order, which the threads read only once it is chosen.
    std::mutex lock;
    std::condition_variable changed;
    bool ordered;
    std::vector<std::size_t> order;
    std::vector<std::thread> workers; // last: started once all above is made
};

} // namespace qelmin::render
