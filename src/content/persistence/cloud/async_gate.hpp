#pragma once

// A one-permit asynchronous gate that serves its waiters first come, first
// served, with an optional time-out (on a dispatcher's clock) and cancellation.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Persistence::Cloud {

class AsyncGate : public std::enable_shared_from_this<AsyncGate> {
public:
    // True once the permit is held; false when `timeoutSeconds` passed first;
    // Canceled when `token` is cancelled first. The dispatcher runs the time-out
    // and owns the wait: a wait whose dispatcher is gone is abandoned.
    Foundation::Threading::Task<bool> WaitAsync(Foundation::Threading::Dispatcher& dispatcher, double timeoutSeconds,
                                                Foundation::Threading::CancellationToken token = {});
    // Hands the permit to the first waiter, or frees it.
    void Release();

    bool IsHeld() const;
    std::size_t WaiterCount() const;

private:
    struct Waiter {
        std::uint64_t Id = 0;
        Foundation::Threading::TaskCompletionSource<bool> Completion;
        Foundation::Threading::CancellationRegistration Registration;
    };

    struct Entry {
        std::uint64_t Id = 0;
        std::weak_ptr<Waiter> Held;
    };

    // Removes the waiter if it still waits; true when it did.
    bool TryRemove(std::uint64_t id);

    mutable std::mutex _mutex;
    bool _held = false;
    std::uint64_t _nextId = 0;
    std::deque<Entry> _waiters;  // weak: the time-out owns each waiter
};

}  // namespace Quorvane::Pellowick::Persistence::Cloud
