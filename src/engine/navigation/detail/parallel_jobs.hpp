#pragma once

// Fork-join for one build step: jobs 0..count-1 run on `threads` threads (the
// calling one among them), each job writing only its own result slot, so the
// outcome never depends on the thread count or the order jobs finish in. The
// first failing job (lowest index) raises its error on the caller once every
// thread has stopped; jobs not yet started are skipped after a failure.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace Quorvane::Pellowick::Engine::Navigation::Detail {

// The threads a build uses: `requested`, or the machine's hardware threads (at
// most MaxBuildThreads) when it is 0.
inline constexpr int MaxBuildThreads = 8;
inline int BuildThreadCount(int requested) noexcept {
    if (requested > 0) {
        return requested;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(hardware), 1, MaxBuildThreads);
}

// Runs job(index, worker) for every index below `count`; `worker` (0 to
// threads - 1) names the thread, for per-thread scratch.
template <class Job>
void RunJobs(std::size_t count, int threads, Job&& job) {
    const std::size_t workers = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1)));
    if (workers <= 1) {
        for (std::size_t index = 0; index < count; ++index) {
            job(index, 0);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors(count);
    const auto run = [&](int worker) {
        for (std::size_t index = next.fetch_add(1); index < count && !failed.load(); index = next.fetch_add(1)) {
            try {
                job(index, worker);
            } catch (...) {
                errors[index] = std::current_exception();
                failed.store(true);
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
            pool.emplace_back(run, static_cast<int>(worker));
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running take the jobs
        }
    }
    run(0);
    for (std::thread& thread : pool) {
        thread.join();
    }
    for (const std::exception_ptr& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
}

}  // namespace Quorvane::Pellowick::Engine::Navigation::Detail
