#pragma once

// Waits that end with their owner. A coroutine that touches its owner after a
// wait awaits Wait(task) rather than the task: it resumes when the task
// completes, and when the owner closes its waits first (on disposal) it is
// destroyed there and then, unwinding its locals and abandoning its own task,
// instead of being resumed later inside an owner that is gone or left
// suspended for ever. Main thread of the owner.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi::Internal {

class OwnedWaits {
public:
    OwnedWaits() = default;
    OwnedWaits(const OwnedWaits&) = delete;
    OwnedWaits& operator=(const OwnedWaits&) = delete;
    ~OwnedWaits() { (void)Close(); }

    // Completes when `task` completes (its value or error is read from `task` itself), unless Close comes
    // first. Once closed, the wait never completes: a coroutine awaiting it is destroyed at once.
    // InvalidOperationError for an empty task.
    template <class T>
    Foundation::Threading::Task<void> Wait(const Foundation::Threading::Task<T>& task) {
        std::erase_if(_open, [](const Gate& gate) { return gate->GetTask().IsCompleted(); });
        auto gate = std::make_shared<Foundation::Threading::TaskCompletionSource<void>>();
        auto wait = gate->GetTask();
        if (_closed) return wait;  // abandoned when `gate` goes below
        // Only the owner holds the gate: the completion reaches it while it is open.
        task.OnCompleted([weak = std::weak_ptr(gate)] {
            if (auto open = weak.lock()) open->TrySetResult();
        });
        _open.push_back(std::move(gate));
        return wait;
    }

    // Abandons the waits still open (their coroutines are destroyed before this returns) and every later
    // one. True when one was still open, i.e. some work was cut short.
    bool Close() noexcept {
        _closed = true;
        auto open = std::exchange(_open, {});
        const bool cut = std::any_of(open.begin(), open.end(),
                                     [](const Gate& gate) { return !gate->GetTask().IsCompleted(); });
        open.clear();
        return cut;
    }

private:
    using Gate = std::shared_ptr<Foundation::Threading::TaskCompletionSource<void>>;
    std::vector<Gate> _open;
    bool _closed = false;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi::Internal
