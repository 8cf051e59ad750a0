#pragma once

// What the door panel, its actions and the small store-day HUD read and send
// of the store-day client runtime: readiness, the mirrored state, the open and
// close intents, the replica's change notices and the client's command
// results. StoreDayClientRuntimeSurface (store_day_runtime_surface.hpp) serves
// it from the real runtime; tests use a fake.

#include <string_view>

#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

class IStoreDayClientSurface {
public:
    using CommandCompletedEvent = Foundation::Event<const Pellowick::Client::Entry::ClientCommandResultNotification&>;

    virtual ~IStoreDayClientSurface() = default;

    // The client's replication state is Ready.
    virtual bool IsReady() const = 0;
    // A fresh copy of the mirrored store-day state.
    virtual Shared::StoreDaySnapshotDto CaptureSnapshot() const = 0;
    // The open (230) and close (231) intents; true when submitted.
    virtual bool TryOpenStoreDay(std::string_view requestId) = 0;
    virtual bool TryCloseStoreDay(std::string_view requestId) = 0;

    // After a snapshot (or a next-day change) replaced the state, and after an opened or closed commit.
    virtual Foundation::Event<>& SnapshotApplied() = 0;
    virtual Foundation::Event<>& StoreDayOpened() = 0;
    virtual Foundation::Event<>& StoreDayClosed() = 0;
    // Every command result of this client.
    virtual CommandCompletedEvent& CommandCompleted() = 0;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
