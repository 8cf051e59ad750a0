/*
 * Keeps a single permit and a line of waiters, each ended by one of three events: Release grants
 * it, its time-out passes, or its token is cancelled. Whichever takes the entry out of the line
 * under the mutex decides the outcome, and the others then find nothing to remove. Completions are
 * set after the mutex is let go, since code resumed by them may call the gate again.
 */
#include "content/persistence/cloud/async_gate.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Cloud {

using Foundation::Threading::Task;

Task<bool> AsyncGate::WaitAsync(Foundation::Threading::Dispatcher& dispatcher, double timeoutSeconds,
                                Foundation::Threading::CancellationToken token) {
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds < 0) {
        return Task<bool>::FromException(Foundation::ArgumentOutOfRangeError(
            "timeoutSeconds", timeoutSeconds, "The time-out must be finite and non-negative."));
    }
    // Checked before the free permit is tried, so a cancelled caller never takes it.
    if (token.IsCancellationRequested()) {
        return Task<bool>::FromCanceled();
    }
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(_mutex);
        if (!_held && _waiters.empty()) {
            _held = true;
            return Foundation::Threading::FromResult(true);
        }
        waiter->Id = ++_nextId;
        _waiters.push_back({waiter->Id, waiter});
    }
    auto task = waiter->Completion.GetTask();
    // Needs the gate to be owned by a shared_ptr; otherwise this is empty and neither time-out nor
    // cancellation can end a wait.
    std::weak_ptr<AsyncGate> weakGate = weak_from_this();
    const auto id = waiter->Id;
    // Registered after the entry is in line and outside the mutex, because the callback looks for
    // the entry and locks the mutex itself.
    if (token.CanBeCanceled()) {
        // Weak because the waiter owns the registration; a strong pointer in the callback could
        // keep the waiter alive through it.
        std::weak_ptr<Waiter> weakWaiter = waiter;
        waiter->Registration = token.Register([weakGate, weakWaiter, id] {
            auto gate = weakGate.lock();
            auto cancelled = weakWaiter.lock();
            if (gate && cancelled && gate->TryRemove(id)) {
                cancelled->Completion.TrySetCanceled();
            }
        });
    }
    // The time-out holds the waiter; once it has run (or its dispatcher is
    // gone) a waiter nobody granted can never complete.
    dispatcher.PostAfter(timeoutSeconds, [weakGate, waiter] {
        if (auto gate = weakGate.lock(); gate && gate->TryRemove(waiter->Id)) {
            waiter->Completion.TrySetResult(false);
        }
    });
    return task;
}

bool AsyncGate::TryRemove(std::uint64_t id) {
    std::lock_guard lock(_mutex);
    auto found = std::find_if(_waiters.begin(), _waiters.end(), [id](const Entry& entry) { return entry.Id == id; });
    if (found == _waiters.end()) {
        return false;
    }
    _waiters.erase(found);
    return true;
}

void AsyncGate::Release() {
    for (;;) {
        std::shared_ptr<Waiter> next;
        {
            std::lock_guard lock(_mutex);
            if (_waiters.empty()) {
                _held = false;
                return;
            }
            // An empty pointer means the waiter is gone, and the loop tries the next one.
            next = _waiters.front().Held.lock();
            _waiters.pop_front();
        }
        // On a handover `_held` stays true, so no newcomer can take the permit in between.
        if (next && next->Completion.TrySetResult(true)) {
            return;
        }
    }
}

bool AsyncGate::IsHeld() const {
    std::lock_guard lock(_mutex);
    return _held;
}

std::size_t AsyncGate::WaiterCount() const {
    std::lock_guard lock(_mutex);
    // May include entries whose waiter is already gone, until Release reaches them.
    return _waiters.size();
}

}  // namespace Quorvane::Pellowick::Persistence::Cloud
