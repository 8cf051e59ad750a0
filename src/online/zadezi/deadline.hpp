#pragma once

// Bounded waits on kit tasks. The deadline runs on the calling thread's
// dispatcher; a task that loses its race keeps running and its late outcome is
// ignored. A wait whose task and timer are both dropped unfinished (the
// dispatcher gone) is destroyed with them rather than left suspended.

#include <string>
#include <type_traits>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi::Internal {

// The calling thread's dispatcher; InvalidOperationError without one.
Foundation::Threading::Dispatcher& RequireDispatcher();

// True when `task` completed first, false when `seconds` ran out first.
Foundation::Threading::Task<bool> FinishesWithin(Foundation::Threading::Task<void> task, double seconds);

// True when `task` completes first, false when `delay` does. Only the two callbacks hold the race, never
// the caller: when both are dropped unfinished (their dispatcher gone), the race is abandoned and a
// coroutine awaiting it is destroyed with it rather than left suspended for ever.
template <class T>
Foundation::Threading::Task<bool> CompletesBefore(const Foundation::Threading::Task<T>& task,
                                                  const Foundation::Threading::Task<void>& delay) {
    Foundation::Threading::TaskCompletionSource<bool> first;
    task.OnCompleted([first]() mutable { first.TrySetResult(true); });
    delay.OnCompleted([first]() mutable { first.TrySetResult(false); });
    return first.GetTask();
}

// Completes as `task`, or fails with TimeoutError(message) when it has not completed after `seconds`.
template <class T>
Foundation::Threading::Task<T> WithDeadline(Foundation::Threading::Task<T> task, double seconds, std::string message) {
    if (!task.IsCompleted()) {
        auto& dispatcher = RequireDispatcher();
        Foundation::Threading::CancellationTokenSource stop;
        auto delay = dispatcher.DelayAsync(seconds, stop.Token());
        auto race = CompletesBefore(task, delay);
        if (!co_await race) {
            throw Foundation::TimeoutError(std::move(message));
        }
        stop.Cancel();
    }
    if constexpr (std::is_void_v<T>) {
        co_await task;
    } else {
        co_return co_await std::move(task);
    }
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi::Internal
