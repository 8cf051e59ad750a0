#pragma once

// The runtime thread's work queue. Task continuations, posted work and timers
// run when the owner pumps it (the engine bridge once per frame, tests by hand).

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"

#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>

namespace Quorvane::Pellowick::Foundation::Threading {

class Dispatcher {
public:
    // Seconds on a monotonic time line; the default counts from construction.
    using Clock = std::function<double()>;

    explicit Dispatcher(Clock clock = {});
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;
    // Coroutines still queued here are destroyed; posted work is dropped.
    ~Dispatcher();

    // The dispatcher installed on the calling thread, or null.
    static Dispatcher* Current() noexcept;

    // Installs a dispatcher on the calling thread for the scope's lifetime.
    class Scope {
    public:
        explicit Scope(Dispatcher& dispatcher) noexcept;
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        Dispatcher* _previous;
    };

    double Now() const;

    // Thread-safe.
    void Post(std::function<void()> work);
    // Runs `work` on the first pump at or after Now() + seconds. Thread-safe.
    void PostAfter(double seconds, std::function<void()> work);

    // Runs, with this dispatcher current, the work posted before the call and
    // the timers due now, in order; work posted meanwhile waits for the next
    // call. Errors of work items are raised after all of them ran (one error as
    // itself, several as an AggregateError). Returns how many items ran.
    std::size_t RunPending();
    bool HasPendingWork() const;

    // Completes after `seconds` of dispatcher time; Canceled when `token` is.
    Task<void> DelayAsync(double seconds, CancellationToken token = {});

    struct YieldAwaiter {
        std::weak_ptr<detail::DispatchQueue> Queue;  // weak: the queue holds the frame
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle) const;
        void await_resume() const noexcept {}
    };
    // Resumes the awaiting coroutine on the next pump.
    YieldAwaiter Yield() const { return {_queue}; }

private:
    friend std::weak_ptr<detail::DispatchQueue> detail::CurrentQueue() noexcept;
    friend void detail::RunContinuation(detail::Continuation) noexcept;
    friend detail::Continuation detail::MakeContinuation(std::coroutine_handle<>, std::function<void()>);

    Clock _clock;
    std::shared_ptr<detail::DispatchQueue> _queue;
};

}  // namespace Quorvane::Pellowick::Foundation::Threading
