/*
 * Adapts the client runtime to the interface the store-day HUD uses. Requests, readiness and
 * snapshots go straight to the runtime or its replica, with nothing cached, while the three
 * store-day events are raised again by the surface itself.
 */
#pragma once

// The store-day client surface served by the real client runtime and its replica.

#include <memory>

#include "features/store_day/client/store_day_client_runtime.hpp"
#include "features/store_day/hud/door/store_day_client_surface.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

class StoreDayClientRuntimeSurface final : public IStoreDayClientSurface {
public:
    // Raises ArgumentNullError naming "runtime".
    explicit StoreDayClientRuntimeSurface(std::shared_ptr<StoreDayClientRuntime> runtime);

    bool IsReady() const override { return _runtime->IsReady(); }
    Shared::StoreDaySnapshotDto CaptureSnapshot() const override { return _runtime->Replica()->Capture(); }
    bool TryOpenStoreDay(std::string_view requestId) override { return _runtime->TryOpenStoreDay(requestId); }
    bool TryCloseStoreDay(std::string_view requestId) override { return _runtime->TryCloseStoreDay(requestId); }
    Foundation::Event<>& SnapshotApplied() override { return _snapshotApplied; }
    Foundation::Event<>& StoreDayOpened() override { return _opened; }
    Foundation::Event<>& StoreDayClosed() override { return _closed; }
    // This event is the runtime's own, not a relayed copy, so its listeners are attached to the
    // runtime directly.
    CommandCompletedEvent& CommandCompleted() override { return _runtime->ReliableCommandCompleted(); }

private:
    std::shared_ptr<StoreDayClientRuntime> _runtime;
    Foundation::Event<> _snapshotApplied;
    Foundation::Event<> _opened;
    Foundation::Event<> _closed;
    // Declared after the events and the runtime on purpose: members are destroyed in reverse
    // order, so the subscriptions end before the events their handlers raise.
    Foundation::Subscription _snapshotSubscription;
    Foundation::Subscription _openedSubscription;
    Foundation::Subscription _closedSubscription;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
