/*
 * These helpers are small predicates that commit and snapshot checks combine: id and text tests,
 * one-step revision and epoch tests, tests that a carry slot and a box agree, and physics pose
 * tests. All of them are pure and answer true or false; Fail is the exception, as it throws and
 * never returns. Absent wraps one commit so that a check can read as a list of parts that must be
 * missing.
 */
#pragma once

// Terms shared by the inventory commit and snapshot checks.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/inventory/client/inventory_replica_validation.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::Detail {

using namespace Shared;

inline constexpr std::uint32_t MaxRevision = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::int32_t CartCapacity = InventoryWireContract::CartSlotCount;

[[noreturn]] inline void Fail(const char* message) { throw Foundation::InvalidOperationError(message); }

inline bool Valid(std::string_view id) noexcept { return InventoryWireContract::IsValidStableId(id); }
// A missing id fails here, so this is not the opposite of Empty: an id that is present but
// malformed is neither ValidOptional nor Empty.
inline bool ValidOptional(const std::optional<std::string>& id) noexcept { return id && Valid(*id); }
inline bool Empty(const std::optional<std::string>& id) noexcept { return !id || id->empty(); }
inline bool Blank(std::string_view text) noexcept { return Foundation::Text::IsNullOrWhiteSpace(text); }
inline bool RevisionStep(std::uint32_t before, std::uint32_t after) noexcept {
    // Revision 7 to 8 passes and 7 to 9 fails. The maximum is refused first because unsigned
    // addition wraps: 4294967295 + 1 is 0, and a fall back to 0 would otherwise count as a step.
    return before != MaxRevision && after == before + 1;
}
inline bool EpochStep(const ProductBoxStateDto& before, const ProductBoxStateDto& after) noexcept {
    return RevisionStep(before.PhysicsOwnershipEpoch(), after.PhysicsOwnershipEpoch());
}
inline bool HoldsBox(const PlayerCarryStateDto* carry, const ProductBoxStateDto& box) noexcept {
    return carry != nullptr && carry->HeldEntityId == box.BoxEntityId &&
           carry->HeldKind == NetworkCarryableKind::ProductBox && carry->HeldContentId == box.ProductId;
}
inline bool ValidPhysicsPosition(const std::optional<PhysicsStateDto>& physics) noexcept {
    // The order matters: each && guards the dereference after it, so a missing record or a missing
    // position gives false.
    return physics && physics->Position &&
           InventoryReplicaValidation::ValidPosition(physics->Position->X, physics->Position->Y, physics->Position->Z);
}
inline bool ValidPhysicsRotation(const std::optional<PhysicsStateDto>& physics) noexcept {
    return physics && physics->Rotation &&
           InventoryReplicaValidation::ValidRotation(physics->Rotation->X, physics->Rotation->Y, physics->Rotation->Z,
                                                     physics->Rotation->W);
}

// The "no X" of a commit: absent records, empty ids, zero numbers.
struct Absent {
    // Held by reference, so an Absent must not outlive its commit, and it sees later changes to
    // that commit.
    const InventoryCommitDto& C;
    bool Carry() const { return !C.CarrySlot; }
    bool Box() const { return !C.Box; }
    bool Tool() const { return !C.WorldCarryable; }
    bool Lane() const { return !C.Lane; }
    bool Shelf() const { return !C.Shelf; }
    bool Transfer() const { return C.TransferredQuantity == 0; }
    bool Percent() const { return C.ShelfCapacityPercent == 0; }
    bool RemovedBox() const { return Empty(C.RemovedBoxEntityId); }
    bool ShelfId() const { return C.ShelfEntityId.empty(); }
    bool RemovedShelf() const { return C.RemovedShelfEntityId.empty(); }
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::Detail
