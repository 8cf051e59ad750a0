#pragma once

// Every device's mirror of the store's inventory (the host's own client keeps
// one too): carry slots, boxes, loose tools, product rules and shelves with
// their lanes. It consumes snapshot section 410 and applies event 310, and
// re-validates every commit and snapshot against the mirror before taking it.
//
// Queries hand out copies, never references into the mirror. Hold the replica
// in a std::shared_ptr: Register hands the registry shared references to it.
// Runtime thread only; events are raised synchronously.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "features/inventory/client/inventory_replica_validation.hpp"
#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

class InventoryReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                               public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                               public std::enable_shared_from_this<InventoryReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    // Percent 100 and empty lists.
    InventoryReplica() = default;
    InventoryReplica(const InventoryReplica&) = delete;
    InventoryReplica& operator=(const InventoryReplica&) = delete;

    // Registers the replica as applier of event 310 and consumer of section 410. Raises ArgumentNullError naming
    // "registry", InvalidOperationError when the replica is not held by a std::shared_ptr, and the registry's own
    // failures.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override;    // 310
    std::uint16_t SectionTypeId() const override;  // 410
    std::uint16_t SchemaVersion() const override;  // 31

    // Validates and applies one commit and returns its undo. Raises InvalidDataError for text that is not a commit
    // record, and InvalidOperationError for a commit the mirror refuses or a failing CommitApplied subscriber; the
    // mirror is then as it was.
    UndoAction Apply(std::string_view payload) override;
    // Validates, normalises and stages a snapshot; raises as Apply does.
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

    Shared::InventorySnapshotDto Capture() const { return _state; }
    // The mirror read in place, valid until it next changes (a caller each frame).
    const Shared::InventorySnapshotDto& State() const noexcept { return _state; }
    bool TryGetBox(std::string_view boxEntityId, Shared::ProductBoxStateDto& box) const;
    bool TryGetLane(std::string_view shelfEntityId, std::string_view laneId, Shared::ShelfLaneStateDto& lane) const;
    bool TryGetWorldCarryable(std::string_view entityId, Shared::NetworkCarryableStateDto& carryable) const;
    // A world carryable, or else a box presented as a carryable record.
    bool TryGetCarryable(std::string_view entityId, Shared::NetworkCarryableStateDto& carryable) const;
    // TryGetCarryable's holder and physics record read in place (valid until the mirror next changes), for a
    // caller each frame; `World` is the world carryable's own record, null for a box.
    struct CarryableInPlace {
        const Shared::NetworkCarryableStateDto* World = nullptr;
        const std::string* HeldByPlayerId = nullptr;
        const std::optional<Shared::PhysicsStateDto>* Physics = nullptr;
    };
    std::optional<CarryableInPlace> FindCarryable(std::string_view entityId) const;
    // The player's carry slot, or an empty one with revision 0 for a player without.
    Shared::PlayerCarryStateDto GetCarry(std::string_view playerId) const;
    // The player's carry slot read in place (valid until the mirror next changes); null for a player without.
    const Shared::PlayerCarryStateDto* FindCarry(std::string_view playerId) const;
    std::optional<Shared::ProductBoxStateDto> GetBoxInStorageSlot(std::string_view slotId) const;

    // The box in the highest occupied slot of a cart with `cartCapacity` slots (at most 6 are visited) that is in
    // box storage. With a product id, only boxes of that product with at least one unit count; units of
    // `predictedBox` stand in for its mirrored box's, and `availableUnits` sums the units of every match.
    std::optional<std::string> FindCartBox(std::int32_t cartCapacity, std::optional<std::string_view> productId,
                                           const Shared::ProductBoxStateDto* predictedBox,
                                           std::int32_t& availableUnits) const;
    // True when a box on the player's cart has no units left.
    bool HasEmptyCartBox(std::int32_t cartCapacity) const;
    // The base capacity at the mirrored capacity tier; raises InventoryCapacityRules::Effective's errors.
    std::int32_t EffectiveShelfCapacity(std::int32_t baseCapacity) const;

    // Raised once per applied commit with a copy of it, its lowered delivery boxes filled in.
    Foundation::Event<const Shared::InventoryCommitDto&>& CommitApplied() noexcept { return _commitApplied; }
    // Raised when the state was replaced without a commit to describe it: a snapshot committed or rolled back, or
    // a commit undone. Subscribers re-read what they show.
    Foundation::Event<>& SnapshotApplied() noexcept { return _snapshotApplied; }

private:
    class SnapshotStage;

    UndoAction PrepareUndo(const Shared::InventoryCommitDto& commit);
    void ApplyChange(Shared::InventoryCommitDto& commit);
    void ApplyEntityChange(Shared::InventoryCommitDto& commit);
    void ApplyBox(Shared::InventoryCommitDto& commit);
    void UpsertCarry(const Shared::PlayerCarryStateDto& carry);
    void RemoveBox(std::string_view boxEntityId);
    void IndexBox(const Shared::ProductBoxStateDto& box);
    // Rebuilds the slot index from the boxes and raises SnapshotApplied.
    void Restore();

    Shared::ProductBoxStateDto* FindBox(std::string_view boxEntityId);
    const Shared::ProductBoxStateDto* FindBox(std::string_view boxEntityId) const;
    Shared::ShelfLaneStateDto* FindLane(std::string_view shelfEntityId, std::string_view laneId);
    const Shared::ShelfLaneStateDto* FindLane(std::string_view shelfEntityId, std::string_view laneId) const;

    Shared::InventorySnapshotDto _state;
    InventoryStorageSlotIndex _boxesByStorageSlot;
    Foundation::Event<const Shared::InventoryCommitDto&> _commitApplied;
    Foundation::Event<> _snapshotApplied;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
