/*
 * Queues coroutine handles, callbacks and timers behind a mutex and runs them when RunPending is
 * called. Each pump first takes the posted items and the due timers out of the shared queue and
 * then runs them without the lock, so running work may post more. A thread-local pointer names the
 * current dispatcher. Continuations record its queue when they are made and use it at completion
 * to choose between running inline and posting.
 */
#include "core/foundation/threading/dispatcher.hpp"

#include "core/foundation/errors.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Threading {
namespace detail {

// Holds either a coroutine handle or a callback. An item with a handle must be run or discarded
// once, since destroying the handle object does not free the suspended frame.
struct QueueItem {
    std::coroutine_handle<> Handle;
    std::function<void()> Work;

    void Run() {
        if (Handle) {
            Handle.resume();
        } else if (Work) {
            Work();
        }
    }
    void Discard() noexcept {
        if (Handle) {
            Handle.destroy();
        }
    }
};

struct Timer {
    double Due;
    std::uint64_t Sequence;
    QueueItem Item;
};

class DispatchQueue {
public:
    ~DispatchQueue() {
        for (auto& item : _items) {
            item.Discard();
        }
        for (auto& timer : _timers) {
            timer.Item.Discard();
        }
    }

    void Post(QueueItem item) {
        std::lock_guard lock(_mutex);
        _items.push_back(std::move(item));
    }
    void PostAt(double due, QueueItem item) {
        std::lock_guard lock(_mutex);
        _timers.push_back({due, ++_timerSequence, std::move(item)});
    }
    std::vector<QueueItem> TakeItems() {
        std::lock_guard lock(_mutex);
        return std::exchange(_items, {});
    }
    std::vector<QueueItem> TakeDueTimers(double now) {
        std::vector<Timer> due;
        {
            std::lock_guard lock(_mutex);
            // Timers not yet due move to the front and keep their order, leaving the due ones as a
            // tail to cut off. With now = 1.0, dues of 0.5, 2.0 and 1.0 leave only 2.0 queued,
            // because a timer due exactly now counts as due.
            auto split = std::stable_partition(_timers.begin(), _timers.end(),
                                               [now](const Timer& timer) { return timer.Due > now; });
            due.assign(std::make_move_iterator(split), std::make_move_iterator(_timers.end()));
            _timers.erase(split, _timers.end());
        }
        // Timers with the same due time run in the order they were posted, by sequence number.
        std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
            return a.Due != b.Due ? a.Due < b.Due : a.Sequence < b.Sequence;
        });
        std::vector<QueueItem> items;
        items.reserve(due.size());
        for (auto& timer : due) {
            items.push_back(std::move(timer.Item));
        }
        return items;
    }
    bool HasWork() const {
        std::lock_guard lock(_mutex);
        return !_items.empty() || !_timers.empty();
    }

private:
    mutable std::mutex _mutex;
    std::vector<QueueItem> _items;
    std::vector<Timer> _timers;
    std::uint64_t _timerSequence = 0;
};

}  // namespace detail

namespace {
thread_local Dispatcher* t_current = nullptr;

void CheckDelay(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        throw ArgumentOutOfRangeError("seconds", seconds, "The delay must be finite and non-negative.");
    }
}
}  // namespace

Dispatcher::Dispatcher(Clock clock) : _clock(std::move(clock)), _queue(std::make_shared<detail::DispatchQueue>()) {
    if (!_clock) {
        const auto origin = std::chrono::steady_clock::now();
        _clock = [origin] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
        };
    }
}

Dispatcher::~Dispatcher() {
    if (t_current == this) {
        t_current = nullptr;
    }
}

Dispatcher* Dispatcher::Current() noexcept { return t_current; }

Dispatcher::Scope::Scope(Dispatcher& dispatcher) noexcept : _previous(t_current) { t_current = &dispatcher; }

Dispatcher::Scope::~Scope() { t_current = _previous; }

double Dispatcher::Now() const { return _clock(); }

void Dispatcher::Post(std::function<void()> work) {
    if (!work) {
        throw ArgumentNullError("work");
    }
    _queue->Post({{}, std::move(work)});
}

void Dispatcher::PostAfter(double seconds, std::function<void()> work) {
    CheckDelay(seconds);
    if (!work) {
        throw ArgumentNullError("work");
    }
    _queue->PostAt(Now() + seconds, {{}, std::move(work)});
}

std::size_t Dispatcher::RunPending() {
    Scope scope(*this);
    // Both batches are taken before anything runs, so work posted by an item, even with a zero
    // delay, waits for the next call. Posted items go ahead of the timers.
    auto items = _queue->TakeItems();
    auto timers = _queue->TakeDueTimers(Now());
    items.insert(items.end(), std::make_move_iterator(timers.begin()), std::make_move_iterator(timers.end()));
    std::vector<std::exception_ptr> errors;
    for (auto& item : items) {
        try {
            item.Run();
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    }
    if (errors.size() == 1) {
        std::rethrow_exception(errors.front());
    }
    if (!errors.empty()) {
        throw AggregateError("One or more posted work items failed.", std::move(errors));
    }
    return items.size();
}

bool Dispatcher::HasPendingWork() const { return _queue->HasWork(); }

Task<void> Dispatcher::DelayAsync(double seconds, CancellationToken token) {
    // This is not a coroutine, so a bad delay has to be caught here to reach the caller through
    // the returned task.
    try {
        CheckDelay(seconds);
    } catch (...) {
        return Task<void>::FromError(std::current_exception());
    }
    if (token.IsCancellationRequested()) {
        return Task<void>::FromCanceled();
    }
    TaskCompletionSource<void> completion;
    std::weak_ptr<detail::DispatchQueue> queue = _queue;
    // Shared because std::function needs a copyable callable and a registration can only be moved.
    // If the token is cancelled after the check above, Register runs the callback at once.
    auto registration = std::make_shared<CancellationRegistration>(token.Register([completion, queue]() mutable {
        auto target = queue.lock();
        // Completes directly when cancelled on a thread where this dispatcher is current, or when
        // the queue is gone and nothing could run a posted item. Otherwise the completion is
        // posted and happens during a pump.
        if (!target || (t_current != nullptr && t_current->_queue == target)) {
            completion.TrySetCanceled();
        } else {
            target->Post({{}, [completion]() mutable { completion.TrySetCanceled(); }});
        }
    }));
    PostAfter(seconds, [completion, registration]() mutable {
        // Unregisters first, so a long-lived token does not keep the callback of a finished delay.
        // After a cancellation this timer still fires, but TrySetResult then returns false and
        // changes nothing.
        registration->Reset();
        completion.TrySetResult();
    });
    return completion.GetTask();
}

bool Dispatcher::YieldAwaiter::await_suspend(std::coroutine_handle<> handle) const {
    auto queue = Queue.lock();
    if (!queue) {
        // Returning false resumes the coroutine at once, since no pump will come.
        return false;
    }
    queue->Post({handle, {}});
    return true;
}

namespace detail {

std::weak_ptr<DispatchQueue> CurrentQueue() noexcept {
    return t_current != nullptr ? std::weak_ptr<DispatchQueue>(t_current->_queue) : std::weak_ptr<DispatchQueue>();
}

Continuation MakeContinuation(std::coroutine_handle<> handle, std::function<void()> callback) {
    Continuation continuation{handle, std::move(callback), {}, false};
    if (t_current != nullptr) {
        continuation.Target = t_current->_queue;
        // HasTarget tells a continuation made without a dispatcher from one whose dispatcher is
        // gone; the weak pointer locks to null in both cases.
        continuation.HasTarget = true;
    }
    return continuation;
}

void RunContinuation(Continuation continuation) noexcept {
    QueueItem item{continuation.Handle, std::move(continuation.Callback)};
    if (continuation.HasTarget) {
        auto target = continuation.Target.lock();
        if (!target) {
            item.Discard();
            return;
        }
        // A thread with no dispatcher posts as well: work made under a dispatcher runs only where
        // that one is current.
        if (t_current == nullptr || t_current->_queue != target) {
            target->Post(std::move(item));
            return;
        }
    }
    item.Run();
}

}  // namespace detail
}  // namespace Quorvane::Pellowick::Foundation::Threading
