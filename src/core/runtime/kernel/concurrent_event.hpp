#pragma once

// An observer event whose subscribe and unsubscribe are safe from any thread.
//
// The handler list is an immutable copy replaced on every change, so raising
// takes no lock and allocates nothing. Otherwise it behaves as Foundation::Event:
// handlers run in subscription order on the raising thread; a handler
// unsubscribed during a raise is not called again; a throwing handler stops the
// raise and the error goes to the raiser.

#include "core/foundation/errors.hpp"
#include "core/foundation/event.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Runtime {

template <class... Args>
class ConcurrentEvent final {
public:
    using Handler = std::function<void(Args...)>;

    ConcurrentEvent() = default;
    ConcurrentEvent(const ConcurrentEvent&) = delete;
    ConcurrentEvent& operator=(const ConcurrentEvent&) = delete;

    [[nodiscard]] Foundation::Subscription Subscribe(Handler handler) {
        if (!handler) {
            throw Foundation::ArgumentNullError("handler");
        }
        auto slot = std::make_shared<Slot>(std::move(handler));
        Update([&](List& list) { list.push_back(slot); });
        std::weak_ptr<Shared> weakShared = _shared;
        std::weak_ptr<Slot> weakSlot = slot;
        return Foundation::Subscription([weakShared, weakSlot] {
            auto removed = weakSlot.lock();
            if (!removed) {
                return;
            }
            removed->Active.store(false, std::memory_order_release);
            if (auto shared = weakShared.lock()) {
                Update(*shared, [&](List& list) { std::erase(list, removed); });
            }
        });
    }

    bool HasSubscribers() const { return !_shared->Handlers.load(std::memory_order_acquire)->empty(); }

    // Drops every subscriber; their subscriptions become inert.
    void Clear() {
        auto previous = _shared->Handlers.exchange(std::make_shared<const List>(), std::memory_order_acq_rel);
        for (const auto& slot : *previous) {
            slot->Active.store(false, std::memory_order_release);
        }
    }

    void Raise(Args... args) const {
        const auto handlers = _shared->Handlers.load(std::memory_order_acquire);
        for (const auto& slot : *handlers) {
            if (slot->Active.load(std::memory_order_acquire)) {
                slot->Invoke(args...);
            }
        }
    }

private:
    struct Slot {
        explicit Slot(Handler handler) : Invoke(std::move(handler)) {}
        Handler Invoke;
        std::atomic<bool> Active{true};
    };
    using List = std::vector<std::shared_ptr<Slot>>;
    struct Shared {
        std::atomic<std::shared_ptr<const List>> Handlers{std::make_shared<const List>()};
    };

    template <class Change>
    static void Update(Shared& shared, Change change) {
        auto current = shared.Handlers.load(std::memory_order_acquire);
        while (true) {
            auto next = std::make_shared<List>(*current);
            change(*next);
            if (shared.Handlers.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)),
                                                      std::memory_order_acq_rel, std::memory_order_acquire)) {
                return;
            }
        }
    }
    template <class Change>
    void Update(Change change) {
        Update(*_shared, std::move(change));
    }

    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
};

}  // namespace Quorvane::Pellowick::Runtime
