#pragma once

// The one gate every cloud request of the application passes: one request at
// a time, at most 8 waiting, a time-out for the wait and one for the request
// (20 s each by default), and write requests started at least 1.1 s apart.
//
// An operation receives a cancellation token that the queue cancels when the
// request times out. A timed-out operation keeps the gate until it really
// ends; its later result is dropped and its later failure ignored. Running
// requests own the queue's state, so they may outlive the queue object. Timers
// and the clock are the dispatcher's, which must outlive every request.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "core/foundation/threading/task.hpp"
#include "content/persistence/cloud/async_gate.hpp"

namespace Quorvane::Pellowick::Persistence::Cloud {

class AccountCloudRequestQueue {
public:
    static constexpr int MaxWaiting = 8;
    static constexpr double DefaultTimeoutSeconds = 20.0;
    static constexpr double DefaultWriteIntervalSeconds = 1.1;

    template <class T>
    using Operation = std::function<Foundation::Threading::Task<T>(Foundation::Threading::CancellationToken)>;

    // Absent values take the defaults. ArgumentOutOfRangeError for a time-out
    // that is not finite and positive or an interval that is not finite and
    // non-negative.
    explicit AccountCloudRequestQueue(Foundation::Threading::Dispatcher& dispatcher,
                                      std::optional<double> timeoutSeconds = {},
                                      std::optional<double> writeIntervalSeconds = {});

    // Runs the operation once the gate is free. Fails with InvalidOperationError
    // "Cloud queue is full." when 8 requests already wait, TimeoutError "Cloud
    // queue timed out." when the gate stays taken for the time-out, TimeoutError
    // "Cloud request timed out." when the operation runs longer than the
    // time-out; otherwise with the operation's own result or error.
    template <class T>
    Foundation::Threading::Task<T> RunAsync(Operation<T> operation, bool write) {
        return RunCore<T>(_state, std::move(operation), write);
    }

    // Completes once the running request and every request already waiting have
    // ended. Canceled when `token` is; TimeoutError "Cloud queue drain timed
    // out." after the deadline (default: twice the time-out, the longest a
    // waiting request plus a request that honours its cancellation can take).
    Foundation::Threading::Task<void> DrainAsync(Foundation::Threading::CancellationToken token = {},
                                                 std::optional<double> deadlineSeconds = {});

    int WaitingCount() const noexcept { return _state->Waiting.load(); }

private:
    struct State {
        Foundation::Threading::Dispatcher* Dispatcher = nullptr;
        double TimeoutSeconds = DefaultTimeoutSeconds;
        double WriteIntervalSeconds = DefaultWriteIntervalSeconds;
        double Origin = 0;     // dispatcher time at construction
        double NextWrite = 0;  // seconds since Origin; read and written only under the gate
        std::atomic<int> Waiting{0};
        std::shared_ptr<AsyncGate> Gate = std::make_shared<AsyncGate>();

        double Elapsed() const { return Dispatcher->Now() - Origin; }
    };

    // Releases the gate when the held step ends, however it ends.
    struct GateRelease {
        std::shared_ptr<AsyncGate> Gate;
        explicit GateRelease(std::shared_ptr<AsyncGate> gate) : Gate(std::move(gate)) {}
        GateRelease(const GateRelease&) = delete;
        GateRelease& operator=(const GateRelease&) = delete;
        ~GateRelease() { Gate->Release(); }
    };

    template <class T>
    static Foundation::Threading::Task<T> RunCore(std::shared_ptr<State> state, Operation<T> operation, bool write);
    template <class T>
    static Foundation::Threading::Task<T> RunHeldAsync(std::shared_ptr<State> state, Operation<T> operation, bool write,
                                                       Foundation::Threading::CancellationToken token);
    static Foundation::Threading::Task<void> DrainCore(std::shared_ptr<State> state,
                                                       Foundation::Threading::CancellationToken token,
                                                       double deadlineSeconds);

    std::shared_ptr<State> _state;
};

template <class T>
Foundation::Threading::Task<T> AccountCloudRequestQueue::RunCore(std::shared_ptr<State> state, Operation<T> operation,
                                                                 bool write) {
    using namespace Foundation::Threading;
    if (!operation) {
        throw Foundation::ArgumentNullError("operation");
    }
    if (state->Waiting.fetch_add(1) + 1 > MaxWaiting) {
        state->Waiting.fetch_sub(1);
        throw Foundation::InvalidOperationError("Cloud queue is full.");
    }
    bool entered = false;
    try {
        entered = co_await state->Gate->WaitAsync(*state->Dispatcher, state->TimeoutSeconds);
    } catch (...) {
        state->Waiting.fetch_sub(1);
        throw;
    }
    state->Waiting.fetch_sub(1);
    if (!entered) {
        throw Foundation::TimeoutError("Cloud queue timed out.");
    }

    auto cancellation = std::make_shared<CancellationTokenSource>();
    Task<T> held = RunHeldAsync<T>(state, std::move(operation), write, cancellation->Token());
    if (!held.IsCompleted()) {
        CancellationTokenSource timerCancellation;
        Task<void> timer = state->Dispatcher->DelayAsync(state->TimeoutSeconds, timerCancellation.Token());
        Task<bool> first;
        {
            // Only the two callbacks may produce the race: a copy kept in this
            // frame would keep the frame waiting forever once both are dropped.
            TaskCompletionSource<bool> race;
            held.OnCompleted([race]() mutable { race.TrySetResult(true); });
            timer.OnCompleted([race]() mutable { race.TrySetResult(false); });
            first = race.GetTask();
        }
        const bool finished = co_await first;
        if (!finished) {
            try {
                cancellation->Cancel();
            } catch (...) {
                // Errors of the operation's own cancellation callbacks do not change the outcome.
            }
            throw Foundation::TimeoutError("Cloud request timed out.");
        }
        try {
            timerCancellation.Cancel();
        } catch (...) {
        }
    }
    if constexpr (std::is_void_v<T>) {
        co_await std::move(held);
    } else {
        co_return co_await std::move(held);
    }
}

template <class T>
Foundation::Threading::Task<T> AccountCloudRequestQueue::RunHeldAsync(std::shared_ptr<State> state,
                                                                      Operation<T> operation, bool write,
                                                                      Foundation::Threading::CancellationToken token) {
    GateRelease release{state->Gate};
    if (write) {
        const double wait = state->NextWrite - state->Elapsed();
        if (wait > 0) {
            co_await state->Dispatcher->DelayAsync(wait);
        }
        state->NextWrite = state->Elapsed() + state->WriteIntervalSeconds;
    }
    // A request that timed out during the write spacing never starts its operation.
    token.ThrowIfCancellationRequested();
    auto task = operation(token);
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        co_return co_await std::move(task);
    }
}

}  // namespace Quorvane::Pellowick::Persistence::Cloud
