/*
 * Puts an interface between the scene binding and the inventory client, with an adapter that
 * forwards to the client runtime or its replica. Lookups of boxes, lanes, carryables and carry
 * slots go to the replica, as do the commit and snapshot events. Readiness, predictions, stocking
 * and carry requests go to the runtime itself. The adapter stores no inventory state, so there is
 * nothing in it to refresh after a commit.
 */
#pragma once

// What the scene binding reads of the device's inventory: the replica's
// mirror and events, and the client runtime's readiness, stocking prediction
// and carry requests. InventoryClientSceneSource adapts the real client
// runtime; it is also the IInventoryCarryRequests handed to boxes and tools.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.hpp"
#include "core/foundation/event.hpp"
#include "features/inventory/client/inventory_client_runtime.hpp"
#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/shelves/shelf_lane_adapters.hpp"
#include "features/inventory/storage/storage_inventory_ports.hpp"
#include "features/inventory/view/boxes/inventory_carry_requests.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace InventoryShared = Features::Inventory::Shared;
using Features::Inventory::Client::InventoryRestockPrediction;

class IInventorySceneSource : public Features::Inventory::Client::IInventoryCarryRequests {
public:
    using PredictionChangedEvent = Foundation::Event<const std::optional<InventoryRestockPrediction>&>;

    virtual std::string LocalPlayerId() const = 0;
    virtual bool IsReady() const = 0;
    // Returned by value, so the result stays usable after the mirror changes, at the price of a
    // copy.
    virtual InventoryShared::InventorySnapshotDto Capture() const = 0;
    // The mirrored inventory read in place: valid until the mirror next changes (the next applied commit or
    // snapshot).
    virtual const InventoryShared::InventorySnapshotDto& State() const = 0;
    // The Try lookups report a miss through the return value; use the output only after true.
    virtual bool TryGetBox(std::string_view boxEntityId, InventoryShared::ProductBoxStateDto& box) const = 0;
    virtual bool TryGetLane(std::string_view shelfEntityId, std::string_view laneId,
                            InventoryShared::ShelfLaneStateDto& lane) const = 0;
    virtual bool TryGetWorldCarryable(std::string_view entityId,
                                      InventoryShared::NetworkCarryableStateDto& carryable) const = 0;
    // Has no way to report a miss, so an implementation must return some record for an unknown
    // player too.
    virtual InventoryShared::PlayerCarryStateDto GetCarry(std::string_view playerId) const = 0;
    // Request and actor together identify a prediction; the request id alone is not enough.
    virtual bool TryGetStockingPrediction(std::string_view requestId, std::string_view actorPlayerId,
                                          InventoryRestockPrediction& prediction) const = 0;
    // Needs no ids, unlike the lookup above. An empty result means that nothing is pending.
    virtual std::optional<InventoryRestockPrediction> PendingStockingPrediction() const = 0;
    // Both the product and the result may be absent, so implementations and callers have to test
    // the optional before reading it.
    virtual std::optional<std::string> FindDrivenCartBox(std::optional<std::string_view> productId) const = 0;
    virtual void TickStocking() = 0;
    virtual void ResetStocking() = 0;

    // Handlers receive the commit by reference and must copy what they want to keep after the
    // call.
    virtual Foundation::Event<const InventoryShared::InventoryCommitDto&>& CommitApplied() = 0;
    virtual Foundation::Event<>& SnapshotApplied() = 0;
    // The argument can be an empty optional, so a handler must also cope with there being no
    // prediction.
    virtual PredictionChangedEvent& RestockPredictionChanged() = 0;
    // The runtime shelf lanes send their restocks through; none without a client runtime.
    virtual Features::Inventory::Client::IInventoryClientRuntime* ShelfRuntime() { return nullptr; }
    // The runtime rack slots and trash bins send through; none without a client runtime.
    virtual std::shared_ptr<Features::Inventory::Client::IStorageInventoryRuntime> StorageRuntime() { return nullptr; }
};

class InventoryClientSceneSource final : public IInventorySceneSource {
public:
    // Raises ArgumentNullError "runtime".
    explicit InventoryClientSceneSource(std::shared_ptr<Features::Inventory::Client::InventoryClientRuntime> runtime);

    // Refers to the member itself; copy the pointer to keep the runtime alive beyond this source.
    const std::shared_ptr<Features::Inventory::Client::InventoryClientRuntime>& Runtime() const noexcept {
        return _runtime;
    }

    // The constructor rejects a null runtime, so the forwarding calls use it without a test. The
    // result of Replica() is dereferenced directly too, so the runtime must have a replica
    // whenever one of those calls is made.
    std::string LocalPlayerId() const override { return _runtime->LocalPlayerId(); }
    bool IsReady() const override { return _runtime->IsReady(); }
    InventoryShared::InventorySnapshotDto Capture() const override { return _runtime->Replica()->Capture(); }
    const InventoryShared::InventorySnapshotDto& State() const override { return _runtime->Replica()->State(); }
    bool TryGetBox(std::string_view boxEntityId, InventoryShared::ProductBoxStateDto& box) const override {
        return _runtime->Replica()->TryGetBox(boxEntityId, box);
    }
    bool TryGetLane(std::string_view shelfEntityId, std::string_view laneId,
                    InventoryShared::ShelfLaneStateDto& lane) const override {
        return _runtime->Replica()->TryGetLane(shelfEntityId, laneId, lane);
    }
    bool TryGetWorldCarryable(std::string_view entityId,
                              InventoryShared::NetworkCarryableStateDto& carryable) const override {
        return _runtime->Replica()->TryGetWorldCarryable(entityId, carryable);
    }
    InventoryShared::PlayerCarryStateDto GetCarry(std::string_view playerId) const override {
        return _runtime->Replica()->GetCarry(playerId);
    }
    bool TryGetStockingPrediction(std::string_view requestId, std::string_view actorPlayerId,
                                  InventoryRestockPrediction& prediction) const override {
        return _runtime->TryGetStockingPrediction(requestId, actorPlayerId, prediction);
    }
    std::optional<InventoryRestockPrediction> PendingStockingPrediction() const override {
        return _runtime->PendingStockingPrediction();
    }
    std::optional<std::string> FindDrivenCartBox(std::optional<std::string_view> productId) const override {
        return _runtime->FindDrivenCartBox(productId);
    }
    void TickStocking() override { _runtime->TickStocking(); }
    void ResetStocking() override { _runtime->ResetStocking(); }
    Foundation::Event<const InventoryShared::InventoryCommitDto&>& CommitApplied() override {
        return _runtime->Replica()->CommitApplied();
    }
    Foundation::Event<>& SnapshotApplied() override { return _runtime->Replica()->SnapshotApplied(); }
    PredictionChangedEvent& RestockPredictionChanged() override { return _runtime->RestockPredictionChanged(); }
    // Borrowed: the adapter belongs to this source and the pointer ends with it. StorageRuntime
    // below shares ownership instead, so its caller may hold on to the result.
    Features::Inventory::Client::IInventoryClientRuntime* ShelfRuntime() override { return _shelfRuntime.get(); }
    std::shared_ptr<Features::Inventory::Client::IStorageInventoryRuntime> StorageRuntime() override {
        return _storageRuntime;
    }

    // Carry requests of boxes and tools (commands 210 and 211).
    bool TryPickup(const std::string& requestId, const std::string& entityId) override;
    bool TryDrop(const std::string& requestId, const std::string& entityId, Engine::Vec3 position,
                 Engine::Quat rotation, bool returnToStorage) override;

private:
    // Declared before the adapters so that it is destroyed after them. The shelf adapter is built
    // from a plain reference to the runtime, which must not go first.
    std::shared_ptr<Features::Inventory::Client::InventoryClientRuntime> _runtime;
    std::unique_ptr<Features::Inventory::Client::InventoryClientRuntimeShelfAdapter> _shelfRuntime;
    std::shared_ptr<Features::Inventory::Client::IStorageInventoryRuntime> _storageRuntime;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
