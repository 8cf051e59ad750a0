#pragma once

// Observer events with RAII subscriptions.
//
// Handlers run synchronously in subscription order. The handler list is taken
// when the event is raised: a handler subscribed during a raise is called from
// the next raise on; a handler unsubscribed during a raise is not called again,
// not even later in the same raise. A throwing handler stops the raise and the
// error goes on to the raiser; RaiseEach instead hands each handler's error to
// a callback and goes on with the next handler. A subscription may outlive its
// event.

#include "core/foundation/errors.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Foundation {

// Unsubscribes when destroyed or reset; move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> unsubscribe) : _unsubscribe(std::move(unsubscribe)) {}
    Subscription(Subscription&& other) noexcept : _unsubscribe(std::exchange(other._unsubscribe, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            _unsubscribe = std::exchange(other._unsubscribe, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    bool IsActive() const noexcept { return static_cast<bool>(_unsubscribe); }
    void Reset() noexcept {
        if (auto unsubscribe = std::exchange(_unsubscribe, nullptr)) {
            unsubscribe();
        }
    }

private:
    std::function<void()> _unsubscribe;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription Subscribe(Handler handler) {
        if (!handler) {
            throw ArgumentNullError("handler");
        }
        auto slot = std::make_shared<Slot>(Slot{std::move(handler), true});
        _state->Slots.push_back(slot);
        std::weak_ptr<State> weakState = _state;
        std::weak_ptr<Slot> weakSlot = slot;
        return Subscription([weakState, weakSlot] {
            auto removed = weakSlot.lock();
            if (!removed) {
                return;
            }
            removed->Active = false;
            if (auto state = weakState.lock()) {
                std::erase(state->Slots, removed);
            }
        });
    }

    bool HasSubscribers() const noexcept { return !_state->Slots.empty(); }
    std::size_t SubscriberCount() const noexcept { return _state->Slots.size(); }

    // Calls every handler; the first error stops the raise and goes on to the raiser.
    void Raise(Args... args) {
        ForEachActive([&](Slot& slot) { slot.Invoke(args...); });
    }

    // Calls every handler even when some throw: each error goes to onError (a callable taking the
    // std::exception_ptr) and the raise goes on with the next handler. For events whose handlers are independent
    // of each other, such as a frame's presenters; an error that onError throws stops the raise.
    template <class OnError>
    void RaiseEach(OnError&& onError, Args... args) {
        ForEachActive([&](Slot& slot) {
            try {
                slot.Invoke(args...);
            } catch (...) {
                onError(std::current_exception());
            }
        });
    }

private:
    static constexpr std::size_t InlineSnapshotSlots = 8;

    struct Slot {
        Handler Invoke;
        bool Active;
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> Slots;
        std::vector<std::shared_ptr<Slot>> Spare;  // a long raise's snapshot storage, empty while one uses it
    };
    // The handler list copied into the state's spare storage, which goes back (emptied) when the raise ends.
    struct SpareSnapshot {
        explicit SpareSnapshot(State& state) : Owner(state), Slots(std::exchange(state.Spare, {})) {
            Slots.assign(state.Slots.begin(), state.Slots.end());
        }
        SpareSnapshot(const SpareSnapshot&) = delete;
        SpareSnapshot& operator=(const SpareSnapshot&) = delete;
        ~SpareSnapshot() {
            Slots.clear();
            if (Owner.Spare.capacity() < Slots.capacity()) {
                Owner.Spare = std::move(Slots);
            }
        }

        State& Owner;
        std::vector<std::shared_ptr<Slot>> Slots;
    };

    // Calls call(slot) for each handler of the list taken at the start that is still subscribed.
    template <class Call>
    void ForEachActive(Call&& call) {
        const std::size_t count = _state->Slots.size();
        if (count == 0) {
            return;
        }
        if (count <= InlineSnapshotSlots) {
            // A few handlers, the common case: the list is taken on the stack, without an allocation.
            std::array<std::shared_ptr<Slot>, InlineSnapshotSlots> snapshot;
            std::copy(_state->Slots.begin(), _state->Slots.end(), snapshot.begin());
            for (std::size_t i = 0; i < count; ++i) {
                if (snapshot[i]->Active) {
                    call(*snapshot[i]);
                }
            }
            return;
        }
        // A long list is taken into the spare list of the last raise (a raise within a handler finds none and
        // takes its own); the state is held, so a handler may destroy the event.
        const auto state = _state;
        SpareSnapshot snapshot(*state);
        for (const auto& slot : snapshot.Slots) {
            if (slot->Active) {
                call(*slot);
            }
        }
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace Quorvane::Pellowick::Foundation
