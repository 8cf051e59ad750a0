#pragma once

// The checks by which a device's inventory mirror refuses a commit (event 310)
// or a snapshot section (410) that does not fit it. They read the mirror and
// change nothing but the incoming record where a check normalises it. Every
// refusal is an InvalidOperationError with one fixed message.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

// Product id to its rule, ordinal.
using InventoryProductRules = std::map<std::string, Shared::InventoryProductRuleDto, std::less<>>;
// Storage slot id to the id of the mirrored box indexed there.
using InventoryStorageSlotIndex = std::map<std::string, std::string, std::less<>>;

class InventoryReplicaValidation {
public:
    // `mirror` and `boxesByStorageSlot` must outlive the validation; neither is changed.
    InventoryReplicaValidation(const Shared::InventorySnapshotDto& mirror,
                               const InventoryStorageSlotIndex& boxesByStorageSlot) noexcept
        : _mirror(mirror), _slots(boxesByStorageSlot) {}

    // Returns when the commit may be applied; a carry slot that holds nothing is normalised in place.
    void ValidateCommit(Shared::InventoryCommitDto* commit) const;

    // Returns when the snapshot may be staged, normalised: product rules sorted (and derived from the boxes when
    // none are given), unlabelled lanes at capacity 0, carry slots filled in from the entities they hold.
    static void ValidateSnapshot(Shared::InventorySnapshotDto* snapshot);

    // The supplied rules, or for older records without any, the rules the boxes imply.
    static InventoryProductRules BuildProductRules(const std::vector<Shared::InventoryProductRuleDto>& rules,
                                                   const std::vector<Shared::ProductBoxStateDto>& boxes);
    // The one product's rule as BuildProductRules gives it, after the same checks of every rule and box, without
    // building the others; nullopt when the product has none.
    static std::optional<Shared::InventoryProductRuleDto> FindProductRule(
        const std::vector<Shared::InventoryProductRuleDto>& rules, const std::vector<Shared::ProductBoxStateDto>& boxes,
        std::string_view productId);

    // Each component finite and at most 10,000 in magnitude.
    static bool Finite(float value) noexcept;
    // Finite components within 10,000 m of the origin.
    static bool ValidPosition(float x, float y, float z) noexcept;
    // Finite components and a squared length of at least 0.000001.
    static bool ValidRotation(float x, float y, float z, float w) noexcept;
    // Same storage type and, lane by lane, the same id, label, quantity, capacity and revision.
    static bool ShelfContentsEqual(const Shared::ShelfFixtureStateDto& a, const Shared::ShelfFixtureStateDto& b);

private:
    void ValidateCartDisposal(const Shared::InventoryCommitDto& commit) const;
    void ValidateBoxCreated(const Shared::InventoryCommitDto& commit) const;
    void ValidateBoxDisposed(const Shared::InventoryCommitDto& commit) const;
    void ValidateEmployeeBoxDisposed(const Shared::InventoryCommitDto& commit) const;
    void ValidateShelfUpgrade(const Shared::InventoryCommitDto& commit) const;
    void ValidateStoredBoxMove(const Shared::InventoryCommitDto& commit) const;
    void ValidateCustomerLaneCommit(const Shared::InventoryCommitDto& commit) const;
    void ValidateLaneLabelCleared(const Shared::InventoryCommitDto& commit) const;
    void ValidateCarryFamily(Shared::InventoryCommitDto& commit) const;
    void ValidateShelfLifecycleCommit(const Shared::InventoryCommitDto& commit) const;
    void ValidateEmployeeTransfer(const Shared::InventoryCommitDto& commit) const;
    void ValidateDroneTransfer(const Shared::InventoryCommitDto& commit) const;
    void ValidatePlayerTransfer(const Shared::InventoryCommitDto& commit) const;
    bool ValidStorageMove(Shared::InventoryOperationKind operation, const Shared::ProductBoxStateDto& before,
                          const Shared::ProductBoxStateDto& after) const;
    bool IsLowerCartSlot(const Shared::ProductBoxStateDto& before, const Shared::ProductBoxStateDto& after) const;

    static void ValidateBox(const Shared::ProductBoxStateDto& box, const InventoryProductRules& rules);
    static void ValidateLane(const Shared::ShelfLaneStateDto& lane, Shared::InventoryStorageType storageType,
                             const InventoryProductRules& rules, std::int32_t percent);
    // As above with the lane product's rule, or null for none.
    static void ValidateLane(const Shared::ShelfLaneStateDto& lane, Shared::InventoryStorageType storageType,
                             const Shared::InventoryProductRuleDto* rule, std::int32_t percent);
    static void ValidateWorldCarryable(const Shared::NetworkCarryableStateDto& carryable);
    static void ValidateCarry(Shared::PlayerCarryStateDto& carry);
    static void ValidateShelf(const Shared::ShelfFixtureStateDto& shelf, const InventoryProductRules& rules,
                              bool lanesRequired, std::int32_t percent);

    const Shared::ProductBoxStateDto* FindBox(std::string_view id) const;
    const Shared::NetworkCarryableStateDto* FindWorldCarryable(std::string_view id) const;
    const Shared::ShelfFixtureStateDto* FindShelf(std::string_view id) const;
    const Shared::ShelfLaneStateDto* FindLane(std::string_view shelfId, std::string_view laneId) const;
    const Shared::PlayerCarryStateDto* FindCarry(std::string_view playerId) const;

    const Shared::InventorySnapshotDto& _mirror;
    const InventoryStorageSlotIndex& _slots;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
