#pragma once

// Bounded waits on kit tasks. The deadline runs on the calling thread's
// dispatcher; a task that loses its race keeps running and its late outcome is
// ignored.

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

// Completes as `task`, or fails with TimeoutError(message) when it has not completed after `seconds`.
template <class T>
Foundation::Threading::Task<T> WithDeadline(Foundation::Threading::Task<T> task, double seconds, std::string message) {
    if (!task.IsCompleted()) {
        auto& dispatcher = RequireDispatcher();
        Foundation::Threading::CancellationTokenSource stop;
        auto delay = dispatcher.DelayAsync(seconds, stop.Token());
        Foundation::Threading::TaskCompletionSource<bool> first;
        task.OnCompleted([first]() mutable { first.TrySetResult(true); });
        delay.OnCompleted([first]() mutable { first.TrySetResult(false); });
        if (!co_await first.GetTask()) {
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
