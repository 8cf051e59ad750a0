/*
 * Keeps a cancelled flag and a list of callbacks in one state that sources and tokens share and
 * that registrations reach only weakly. Registering stores a callback under an id, and the
 * registration uses that id to take it out again. Cancelling sets the flag and takes the whole
 * list in one locked step, then runs the callbacks unlocked. Linked sources and delayed
 * cancellation reuse this: a registration on a parent token, or a dispatcher timer, calls Cancel
 * on the state if it still exists.
 */
#include "core/foundation/threading/cancellation.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/dispatcher.hpp"

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Threading {
namespace detail {

class CancellationState {
public:
    bool IsCancelled() const { return _cancelled.load(std::memory_order_acquire); }

    // Returns 0 when already cancelled (the caller then runs the callback itself).
    std::uint64_t Add(std::function<void()> callback) {
        std::lock_guard lock(_mutex);
        if (_cancelled.load(std::memory_order_relaxed)) {
            return 0;
        }
        // Ids start at 1, which leaves 0 free to mean that nothing is registered.
        const auto id = ++_nextId;
        _callbacks.push_back({id, std::move(callback)});
        return id;
    }

    void Remove(std::uint64_t id) {
        // Declared before the lock so that it is destroyed after the unlock; destroying captured
        // objects may run code that enters this state again.
        std::function<void()> dropped;  // destroyed outside the lock
        std::lock_guard lock(_mutex);
        for (auto it = _callbacks.begin(); it != _callbacks.end(); ++it) {
            if (it->Id == id) {
                dropped = std::move(it->Callback);
                _callbacks.erase(it);
                return;
            }
        }
    }

    void Cancel() {
        std::vector<Entry> callbacks;
        {
            std::lock_guard lock(_mutex);
            if (_cancelled.load(std::memory_order_relaxed)) {
                return;
            }
            // Setting the flag and emptying the list under one lock means a concurrent Add either
            // gets its callback into this batch or returns 0, so none falls between the two.
            _cancelled.store(true, std::memory_order_release);
            callbacks.swap(_callbacks);
        }
        std::vector<std::exception_ptr> errors;
        // The lock is free here, so a callback may register, reset or cancel on this state: Add
        // returns 0, Remove finds nothing and Cancel returns early.
        for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) {
            try {
                it->Callback();
            } catch (...) {
                errors.push_back(std::current_exception());
            }
        }
        if (!errors.empty()) {
            throw AggregateError("One or more errors occurred.", std::move(errors));
        }
    }

private:
    struct Entry {
        std::uint64_t Id;
        std::function<void()> Callback;
    };
    std::atomic<bool> _cancelled{false};
    std::mutex _mutex;
    std::uint64_t _nextId = 0;
    std::vector<Entry> _callbacks;
};

}  // namespace detail

CancellationRegistration::CancellationRegistration(std::weak_ptr<detail::CancellationState> state,
                                                   std::uint64_t id)
    : _state(std::move(state)), _id(id) {}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : _state(std::move(other._state)), _id(std::exchange(other._id, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    if (this != &other) {
        // Unregisters the callback held so far, which would otherwise stay in the list with no id
        // left to remove it.
        Reset();
        _state = std::move(other._state);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration() { Reset(); }

void CancellationRegistration::Reset() {
    if (_id != 0) {
        if (auto state = _state.lock()) {
            state->Remove(_id);
        }
    }
    _state.reset();
    _id = 0;
}

bool CancellationToken::IsCancellationRequested() const { return _state && _state->IsCancelled(); }

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) {
        throw OperationCanceledError();
    }
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!callback) {
        throw ArgumentNullError("callback");
    }
    if (!_state) {
        return {};
    }
    // Passes a copy, because the callback is still needed here when Add returns 0.
    const auto id = _state->Add(callback);
    if (id == 0) {
        callback();
        return {};
    }
    return CancellationRegistration(_state, id);
}

CancellationTokenSource::CancellationTokenSource() : _state(std::make_shared<detail::CancellationState>()) {}

CancellationTokenSource::~CancellationTokenSource() = default;

CancellationTokenSource CancellationTokenSource::CreateLinked(std::initializer_list<CancellationToken> tokens) {
    CancellationTokenSource source;
    auto links = std::make_shared<std::vector<CancellationRegistration>>();
    // The callbacks hold the linked state weakly, so a long-lived parent token does not keep it
    // alive.
    std::weak_ptr<detail::CancellationState> weak = source._state;
    for (const auto& token : tokens) {
        // A token without state gives an empty registration, and one already cancelled runs the
        // lambda at once, so the new source is returned cancelled.
        links->push_back(token.Register([weak] {
            if (auto state = weak.lock()) {
                state->Cancel();
            }
        }));
    }
    // The links live as long as the source; destroying it unregisters the callbacks from the
    // parent tokens.
    source._links = std::move(links);
    return source;
}

bool CancellationTokenSource::IsCancellationRequested() const { return _state && _state->IsCancelled(); }

void CancellationTokenSource::Cancel() {
    if (_state) {
        _state->Cancel();
    }
}

void CancellationTokenSource::CancelAfter(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        throw ArgumentOutOfRangeError("seconds", seconds, "The delay must be finite and non-negative.");
    }
    auto* dispatcher = Dispatcher::Current();
    if (dispatcher == nullptr) {
        throw InvalidOperationError("CancelAfter needs a dispatcher installed on the calling thread.");
    }
    // The timer does not extend the state's life; a token that still holds it is cancelled even
    // after the source is gone.
    std::weak_ptr<detail::CancellationState> weak = _state;
    dispatcher->PostAfter(seconds, [weak] {
        if (auto state = weak.lock()) {
            state->Cancel();
        }
    });
}

}  // namespace Quorvane::Pellowick::Foundation::Threading
