#pragma once

// Eager (hot) tasks on C++20 coroutines.
//
// - A coroutine returning Task<T> runs at the call up to its first real
//   suspension; every error thrown in its body, argument and state checks
//   included, ends up in the task, never at the call.
// - Awaiting a completed task continues at once. Awaiting a pending task
//   resumes the awaiting coroutine on the dispatcher that was current when it
//   awaited: inline when the task completes on that dispatcher's thread,
//   otherwise posted to it. Without a current dispatcher it resumes inline on
//   the completing thread.
// - A task whose producer (its coroutine or its completion source) is gone
//   without completing can never complete; coroutines waiting on it are
//   destroyed then, unwinding their locals, so abandoned chains do not leak.
// - A task that ends with OperationCanceledError is Canceled, with any other
//   error Faulted; awaiting either rethrows that very error object.

#include "core/foundation/errors.hpp"

#include <atomic>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Threading {

template <class T = void>
class Task;
template <class T = void>
class TaskCompletionSource;

enum class TaskStatus { Pending, RanToCompletion, Faulted, Canceled };

namespace detail {

class DispatchQueue;

// The queue of the dispatcher installed on the calling thread, if any.
std::weak_ptr<DispatchQueue> CurrentQueue() noexcept;

struct Continuation {
    std::coroutine_handle<> Handle;
    std::function<void()> Callback;
    std::weak_ptr<DispatchQueue> Target;
    bool HasTarget = false;
};

// Resumes on its target: inline when the target is current (or there is none),
// posted otherwise; dropped (frame destroyed) when the target is gone.
void RunContinuation(Continuation continuation) noexcept;

Continuation MakeContinuation(std::coroutine_handle<> handle, std::function<void()> callback);

enum class AddResult { Added, Completed, Abandoned };

class TaskStateBase {
public:
    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;
    virtual ~TaskStateBase() = default;

    TaskStatus Status() const noexcept { return _status.load(std::memory_order_acquire); }
    bool IsCompleted() const noexcept { return Status() != TaskStatus::Pending; }
    std::exception_ptr Error() const;

    AddResult TryAddContinuation(Continuation continuation);
    bool TrySetError(std::exception_ptr error);
    // The producer is gone: waiting coroutines are destroyed, callbacks dropped.
    void Abandon() noexcept;

    void RethrowIfFailed() const;

protected:
    // Completes under the lock after `store` ran; false when already completed.
    template <class Store>
    bool TryComplete(TaskStatus status, Store&& store) {
        std::vector<Continuation> continuations;
        {
            std::lock_guard lock(_mutex);
            if (Status() != TaskStatus::Pending) {
                return false;
            }
            store();
            _status.store(status, std::memory_order_release);
            continuations.swap(_continuations);
        }
        for (auto& continuation : continuations) {
            RunContinuation(std::move(continuation));
        }
        return true;
    }

private:
    mutable std::mutex _mutex;
    std::atomic<TaskStatus> _status{TaskStatus::Pending};
    bool _abandoned = false;
    std::exception_ptr _error;
    std::vector<Continuation> _continuations;
};

template <class T>
class TaskState final : public TaskStateBase {
public:
    template <class U>
    bool TrySetResult(U&& value) {
        return TryComplete(TaskStatus::RanToCompletion, [&] { _value.emplace(std::forward<U>(value)); });
    }
    const T& Result() const {
        RethrowIfFailed();
        return *_value;
    }
    T TakeResult() {
        RethrowIfFailed();
        return std::move(*_value);
    }

private:
    std::optional<T> _value;
};

template <>
class TaskState<void> final : public TaskStateBase {
public:
    bool TrySetResult() {
        return TryComplete(TaskStatus::RanToCompletion, [] {});
    }
    void Result() const { RethrowIfFailed(); }
    void TakeResult() const { RethrowIfFailed(); }
};

// Abandons its state when the last copy is destroyed.
class Producer {
public:
    explicit Producer(std::shared_ptr<TaskStateBase> state) : _state(std::move(state)) {}
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;
    ~Producer() { _state->Abandon(); }

private:
    std::shared_ptr<TaskStateBase> _state;
};

template <class T, bool Take>
struct TaskAwaiter {
    std::shared_ptr<TaskState<T>> State;

    bool await_ready() const {
        if (!State) {
            throw InvalidOperationError("Cannot await an empty task.");
        }
        return State->IsCompleted();
    }
    bool await_suspend(std::coroutine_handle<> handle) {
        auto state = State;  // the awaiter lives in the frame that may be destroyed below
        switch (state->TryAddContinuation(MakeContinuation(handle, {}))) {
        case AddResult::Added:
            return true;
        case AddResult::Completed:
            return false;
        case AddResult::Abandoned:
            handle.destroy();
            return true;
        }
        return false;
    }
    decltype(auto) await_resume() {
        if constexpr (Take) {
            return State->TakeResult();
        } else if constexpr (std::is_void_v<T>) {
            State->Result();
        } else {
            return T(State->Result());
        }
    }
};

template <class Promise>
struct FinalAwaiter {
    Promise* Owner;
    bool await_ready() noexcept {
        Owner->Finish();
        return true;
    }
    void await_suspend(std::coroutine_handle<>) noexcept {}
    void await_resume() noexcept {}
};

template <class T>
class TaskPromiseBase {
public:
    TaskPromiseBase() : _state(std::make_shared<TaskState<T>>()) {}
    TaskPromiseBase(const TaskPromiseBase&) = delete;
    TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;
    ~TaskPromiseBase() { _state->Abandon(); }

    Task<T> get_return_object() noexcept;
    std::suspend_never initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { _error = std::current_exception(); }

protected:
    std::shared_ptr<TaskState<T>> _state;
    std::exception_ptr _error;
};

template <class T>
class TaskPromise final : public TaskPromiseBase<T> {
public:
    template <class U = T>
    void return_value(U&& value) {
        _result.emplace(std::forward<U>(value));
    }
    FinalAwaiter<TaskPromise> final_suspend() noexcept { return {this}; }
    void Finish() noexcept {
        if (this->_error) {
            this->_state->TrySetError(this->_error);
        } else {
            this->_state->TrySetResult(std::move(*_result));
        }
    }

private:
    std::optional<T> _result;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase<void> {
public:
    void return_void() noexcept {}
    FinalAwaiter<TaskPromise> final_suspend() noexcept { return {this}; }
    void Finish() noexcept {
        if (_error) {
            _state->TrySetError(_error);
        } else {
            _state->TrySetResult();
        }
    }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using ValueType = T;

    // An empty task; awaiting it raises InvalidOperationError.
    Task() = default;

    static Task FromError(std::exception_ptr error) {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetError(std::move(error));
        return Task(std::move(state));
    }
    template <class E>
    static Task FromException(E error) {
        return FromError(std::make_exception_ptr(std::move(error)));
    }
    static Task FromCanceled() { return FromException(OperationCanceledError()); }

    bool IsValid() const noexcept { return _state != nullptr; }
    TaskStatus Status() const noexcept { return _state ? _state->Status() : TaskStatus::Pending; }
    bool IsCompleted() const noexcept { return Status() != TaskStatus::Pending; }
    bool IsCompletedSuccessfully() const noexcept { return Status() == TaskStatus::RanToCompletion; }
    bool IsFaulted() const noexcept { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const noexcept { return Status() == TaskStatus::Canceled; }
    // The error of a faulted or cancelled task; null otherwise.
    std::exception_ptr Error() const { return _state ? _state->Error() : nullptr; }

    // The value of a completed task; rethrows its error; InvalidOperationError when pending.
    decltype(auto) Result() const {
        RequireCompleted();
        return _state->Result();
    }

    // Runs `callback` when the task completes (at once when it has), on the
    // dispatcher current now. The callback must not throw.
    void OnCompleted(std::function<void()> callback) const {
        if (!_state) {
            throw InvalidOperationError("Cannot observe an empty task.");
        }
        auto continuation = detail::MakeContinuation({}, std::move(callback));
        if (_state->TryAddContinuation(continuation) == detail::AddResult::Completed) {
            continuation.Callback();
        }
    }

    auto operator co_await() const& noexcept { return detail::TaskAwaiter<T, false>{_state}; }
    auto operator co_await() && noexcept { return detail::TaskAwaiter<T, !std::is_void_v<T>>{std::move(_state)}; }

private:
    template <class>
    friend class detail::TaskPromiseBase;
    template <class>
    friend class TaskCompletionSource;
    friend Task<void> CompletedTask();
    template <class U>
    friend Task<std::decay_t<U>> FromResult(U&& value);

    explicit Task(std::shared_ptr<detail::TaskState<T>> state) noexcept : _state(std::move(state)) {}

    void RequireCompleted() const {
        if (!_state || !_state->IsCompleted()) {
            throw InvalidOperationError("The task has not completed.");
        }
    }

    std::shared_ptr<detail::TaskState<T>> _state;
};

inline Task<void> CompletedTask() {
    auto state = std::make_shared<detail::TaskState<void>>();
    state->TrySetResult();
    return Task<void>(std::move(state));
}

template <class U>
Task<std::decay_t<U>> FromResult(U&& value) {
    auto state = std::make_shared<detail::TaskState<std::decay_t<U>>>();
    state->TrySetResult(std::forward<U>(value));
    return Task<std::decay_t<U>>(std::move(state));
}

// The producer side of a task completed by hand. Copies share one task; when the
// last copy is destroyed before completing, the task is abandoned.
template <class T>
class TaskCompletionSource {
public:
    TaskCompletionSource()
        : _state(std::make_shared<detail::TaskState<T>>()), _producer(std::make_shared<detail::Producer>(_state)) {}

    Task<T> GetTask() const { return Task<T>(_state); }

    template <class... U>
    bool TrySetResult(U&&... value) {
        return _state->TrySetResult(std::forward<U>(value)...);
    }
    template <class... U>
    void SetResult(U&&... value) {
        if (!TrySetResult(std::forward<U>(value)...)) {
            ThrowAlreadyCompleted();
        }
    }
    bool TrySetException(std::exception_ptr error) { return _state->TrySetError(std::move(error)); }
    void SetException(std::exception_ptr error) {
        if (!TrySetException(std::move(error))) {
            ThrowAlreadyCompleted();
        }
    }
    bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(OperationCanceledError())); }

private:
    [[noreturn]] static void ThrowAlreadyCompleted() {
        throw InvalidOperationError(
            "An attempt was made to transition a task to a final state when it had already completed.");
    }

    std::shared_ptr<detail::TaskState<T>> _state;
    std::shared_ptr<detail::Producer> _producer;
};

template <class T>
Task<T> detail::TaskPromiseBase<T>::get_return_object() noexcept {
    return Task<T>(_state);
}

// Completes when every task has; fails with the first failed task's error
// (in list order) once all are done.
template <class T>
Task<void> WhenAll(std::vector<Task<T>> tasks) {
    for (auto& task : tasks) {
        try {
            co_await task;
        } catch (...) {
        }
    }
    for (auto& task : tasks) {
        if (auto error = task.Error()) {
            std::rethrow_exception(error);
        }
    }
}

// Completes with the index of the first task to complete. The others keep
// running; their later results and errors are dropped.
template <class T>
Task<std::size_t> WhenAny(std::vector<Task<T>> tasks) {
    if (tasks.empty()) {
        return Task<std::size_t>::FromException(ArgumentError("At least one task is required.", "tasks"));
    }
    TaskCompletionSource<std::size_t> winner;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        tasks[i].OnCompleted([winner, i]() mutable { winner.TrySetResult(i); });
    }
    return winner.GetTask();
}

}  // namespace Quorvane::Pellowick::Foundation::Threading
