#pragma once

// Background threads for work that must not run on the runtime thread (file
// hashing, encoding). Run returns a task completed on a worker; a coroutine that
// awaits it on the runtime thread resumes there, through that thread's dispatcher.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Engine {

class WorkerPool {
public:
    // Threads start with the first work item. Raises ArgumentOutOfRangeError
    // naming "threadCount" below 1.
    explicit WorkerPool(int threadCount);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    int ThreadCount() const noexcept { return _threadCount; }

    // Runs `work` on a worker. The task is Canceled when `token` is cancelled
    // before the work starts, Faulted with the work's error, and never completes
    // when the pool shuts down first (waiting coroutines are destroyed).
    template <class F>
    auto Run(F work, Foundation::Threading::CancellationToken token = {})
        -> Foundation::Threading::Task<std::invoke_result_t<F&>>;

    // Waiting work is dropped, running work finishes, the threads are joined.
    // Later Run calls return a task faulted with ObjectDisposedError.
    void Shutdown();

private:
    bool Enqueue(std::function<void()> item);
    void WorkerMain();

    const int _threadCount;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    std::vector<std::thread> _threads;
    bool _stopping = false;
};

template <class F>
auto WorkerPool::Run(F work, Foundation::Threading::CancellationToken token)
    -> Foundation::Threading::Task<std::invoke_result_t<F&>> {
    using Result = std::invoke_result_t<F&>;
    Foundation::Threading::TaskCompletionSource<Result> completion;
    auto task = completion.GetTask();
    const bool queued = Enqueue([completion, work = std::move(work), token]() mutable {
        if (token.IsCancellationRequested()) {
            completion.TrySetCanceled();
            return;
        }
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                completion.TrySetResult();
            } else {
                completion.TrySetResult(work());
            }
        } catch (...) {
            completion.TrySetException(std::current_exception());
        }
    });
    if (!queued) {
        return Foundation::Threading::Task<Result>::FromException(Foundation::ObjectDisposedError("WorkerPool"));
    }
    return task;
}

}  // namespace Quorvane::Pellowick::Engine
