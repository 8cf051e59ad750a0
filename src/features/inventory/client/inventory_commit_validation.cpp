/*
 * Checks one inventory commit against the mirrored products, boxes, shelves, lanes and carry
 * slots, and calls Fail with a message when they disagree. ValidateCommit is the entry point: it
 * tests what operations share, then hands the commit to a method chosen by operation, which
 * compares the mirrored state before the change with the state the commit carries. Returning
 * normally means the commit passed. Code after a Fail call reads the pointers and optionals that
 * the failed test guarded, so Fail must not return. The mirror must still hold the old state at
 * this point, because revisions and quantities are compared as one step from it.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "features/inventory/client/inventory_replica_validation.hpp"
#include "features/inventory/client/inventory_validation_terms.hpp"
#include "features/inventory/shared/inventory_capacity_rules.hpp"
#include "features/inventory/shared/inventory_stocking_profile.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

using namespace Shared;
using namespace Detail;
using Kind = InventoryOperationKind;

// ---- Commits ----

void InventoryReplicaValidation::ValidateCommit(InventoryCommitDto* commitPointer) const {
    // The null test comes first because the other tests read through the pointer. The stages below
    // are ordered too: operations that may carry a given field leave before the check that refuses
    // that field for the rest.
    if (commitPointer == nullptr || Blank(commitPointer->RequestId) || !Valid(commitPointer->ActorPlayerId)) {
        Fail("Inventory commit is incomplete.");
    }
    InventoryCommitDto& commit = *commitPointer;
    const Kind op = commit.Operation;
    // Cart disposal is the operation that carries the batch list RemovedBoxEntityIds, so it must
    // leave before the next check rejects that list.
    if (op == Kind::CartEmptyBoxesDisposed) {
        ValidateCartDisposal(commit);
        return;
    }
    if (commit.RemovedBoxEntityIds) {
        Fail("Unexpected batch box removal.");
    }
    // _slots maps a storage slot to the box reserved in it. A box may name the slot it already
    // has, or one without an entry. If slot s holds box a, a commit that puts box b in s fails,
    // while one that keeps a in s passes.
    if (commit.Box && !commit.Box->BoxStorageSlotId.empty()) {
        const auto indexed = _slots.find(commit.Box->BoxStorageSlotId);
        if (indexed != _slots.end() && indexed->second != commit.Box->BoxEntityId) {
            Fail("Storage slot already reserved.");
        }
    }
    // The two disposals here carry RemovedBoxEntityId, so this switch has to run before removed
    // boxes are refused below.
    switch (op) {
        case Kind::BoxCreated:
            ValidateBoxCreated(commit);
            return;
        case Kind::BoxDisposed:
            ValidateBoxDisposed(commit);
            return;
        case Kind::EmployeeBoxDisposed:
            ValidateEmployeeBoxDisposed(commit);
            return;
        case Kind::ShelfCapacityUpgraded:
            ValidateShelfUpgrade(commit);
            return;
        case Kind::StorageBoxMoved:
        case Kind::CartBoxLoaded:
        case Kind::CartBoxStored:
            ValidateStoredBoxMove(commit);
            return;
        default:
            break;
    }
    if (!Absent{commit}.RemovedBox()) {
        Fail("Unexpected box removal.");
    }
    // Lifecycle operations branch off here because they may carry Shelf or RemovedShelfEntityId,
    // which the next check forbids for the operations that remain.
    if (op == Kind::ShelfCreated || op == Kind::ShelfMoved || op == Kind::ShelfDestroyed) {
        ValidateShelfLifecycleCommit(commit);
        return;
    }
    if (commit.Shelf || !commit.RemovedShelfEntityId.empty()) {
        Fail("Non-lifecycle inventory commit contains shelf lifecycle state.");
    }
    // A new Kind needs a case in one of these switches. Choose the stage by the fields it carries:
    // one that brings a shelf or a removed box would already have failed before reaching this
    // point.
    switch (op) {
        case Kind::CustomerTake:
        case Kind::TheftReturned:
            ValidateCustomerLaneCommit(commit);
            return;
        case Kind::LaneLabelCleared:
            ValidateLaneLabelCleared(commit);
            return;
        case Kind::Pickup:
        case Kind::Drop:
        case Kind::Restock:
        case Kind::PhysicsSettled:
        case Kind::PhysicsOwnerRecovered:
        case Kind::EmployeePickup:
        case Kind::EmployeeDrop:
        case Kind::EmployeeRestock:
        case Kind::ReturnToBox:
        case Kind::DronePickup:
        case Kind::DroneDrop:
            ValidateCarryFamily(commit);
            return;
        default:
            // An operation this build does not know changes nothing it could check.
            Fail("Inventory commit is incomplete.");
    }
}

// Accepts a list of 1 to CartCapacity box ids together with a valid disposal bin id. The Absent
// helper confirms that unrelated parts of the commit are not filled in.
void InventoryReplicaValidation::ValidateCartDisposal(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const auto& ids = commit.RemovedBoxEntityIds;
    if (!ids || ids->empty() || ids->size() > static_cast<std::size_t>(CartCapacity) ||
        !ValidOptional(commit.DisposalBinEntityId) || !no.Carry() || !no.Box() || !no.Tool() || !no.Lane() ||
        !no.Shelf() || !no.Transfer() || !no.Percent() || !no.RemovedBox() || !no.ShelfId() || !no.RemovedShelf()) {
        Fail("Invalid cart disposal commit.");
    }
    // A repeated id makes insert return false, which skips the lookup, leaves box null and fails
    // the commit. With the ids a, b, a the third entry is refused, so one box cannot be counted
    // twice.
    std::set<std::string, std::less<>> seen;
    for (const auto& id : *ids) {
        const auto* box = Valid(id) && seen.insert(id).second ? FindBox(id) : nullptr;
        // Units still in a box would vanish with it, so a box with even one unit left is refused,
        // as is a box that is not on the cart.
        if (box == nullptr || !box->IsOnPlayerCart(CartCapacity) || box->RemainingQuantity != 0) {
            Fail("Cart disposal must only remove existing empty cargo.");
        }
    }
}

// A new box must start from a fixed state: revision 1, ownership epoch 1, closed, not held by a
// player, and filled with 1 to Capacity units. Later commits are checked as steps from these
// starting values.
void InventoryReplicaValidation::ValidateBoxCreated(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const auto& box = commit.Box;
    // The optional box is tested first and Physics before Sleeping, so short-circuiting protects
    // the reads that follow. Sleeping must equal having no simulation owner: a box is asleep
    // without an owner or awake with one. The new id must be unknown among boxes, world carryables
    // and shelves alike.
    const bool valid = box && no.Carry() && no.Tool() && no.Lane() && no.Shelf() && no.Transfer() && no.ShelfId() &&
                       no.RemovedShelf() && box->Revision == 1 && box->RemainingQuantity >= 1 &&
                       box->RemainingQuantity <= box->Capacity && !box->IsOpen && box->HeldByPlayerId.empty() &&
                       box->PhysicsOwnershipEpoch() == 1 && box->Physics &&
                       box->Physics->Sleeping == box->Physics->SimulationOwnerPeerId.empty() &&
                       FindBox(box->BoxEntityId) == nullptr && FindWorldCarryable(box->BoxEntityId) == nullptr &&
                       FindShelf(box->BoxEntityId) == nullptr;
    if (!valid) {
        Fail("Inventory delivery commit is invalid or duplicates an entity.");
    }
    // This runs after the uniqueness test, so a box reaching it is known to be new. The product
    // rules are built from the mirror, not taken from the commit.
    ValidateBox(*box, BuildProductRules(_mirror.Products, _mirror.Boxes));
}

// A player can dispose of a box only while holding it. The box has to name the actor as its
// holder, and the carry slots checked further down have to tell the same story.
void InventoryReplicaValidation::ValidateBoxDisposed(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const ProductBoxStateDto* box =
        ValidOptional(commit.RemovedBoxEntityId) ? FindBox(*commit.RemovedBoxEntityId) : nullptr;
    if (box == nullptr || box->HeldByPlayerId != commit.ActorPlayerId || !no.Box() || !no.Tool() || !no.Shelf() ||
        !no.Lane() || !no.Transfer() || !no.ShelfId() || !no.RemovedShelf()) {
        Fail("Invalid box disposal commit.");
    }
    // The mirrored slot must hold this very box, and the slot in the commit must belong to the
    // same player, one revision on, with both held ids empty. HeldKind must still be ProductBox
    // even though the hand is now empty, so do not judge an empty hand by its kind.
    const auto* mirrored = FindCarry(commit.ActorPlayerId);
    const auto& slot = commit.CarrySlot;
    if (!HoldsBox(mirrored, *box) || !slot || slot->PlayerId != commit.ActorPlayerId ||
        !RevisionStep(mirrored->Revision, slot->Revision) || !slot->HeldEntityId.empty() ||
        !slot->HeldContentId.empty() || slot->HeldKind != NetworkCarryableKind::ProductBox) {
        Fail("Invalid carry slot in box disposal commit.");
    }
}

// This differs from the player's disposal in three ways: the box must have no units left, a
// disposal bin id is required, and no carry slot may be present, since the hold is recorded on the
// box in HeldByEmployeeId.
void InventoryReplicaValidation::ValidateEmployeeBoxDisposed(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const ProductBoxStateDto* box =
        ValidOptional(commit.RemovedBoxEntityId) ? FindBox(*commit.RemovedBoxEntityId) : nullptr;
    if (box == nullptr || box->HeldByEmployeeId != commit.ActorPlayerId || box->RemainingQuantity != 0 || !no.Carry() ||
        !no.Box() || !no.Lane() || !no.Shelf() || !no.Tool() || !no.Transfer() ||
        !ValidOptional(commit.DisposalBinEntityId)) {
        Fail("Invalid employee box disposal.");
    }
}

// The percentage has to rise: a value equal to the mirrored one is refused just like a lower one.
// Boxes, lanes and shelves may not come along with it.
void InventoryReplicaValidation::ValidateShelfUpgrade(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const std::int32_t percent = commit.ShelfCapacityPercent;
    if (!InventoryCapacityRules::ValidPercent(percent) || percent <= _mirror.ShelfCapacityPercent || !no.Box() ||
        !no.Lane() || !no.Shelf() || !no.Carry()) {
        Fail("Invalid shelf upgrade.");
    }
    // The upgrade is tried on a copy, so the mirror keeps its capacities, and the result is
    // dropped. The run still matters, because the callback fails the commit when it is asked for a
    // product that has no rule.
    auto shelves = _mirror.Shelves;
    const auto rules = BuildProductRules(_mirror.Products, _mirror.Boxes);
    InventoryCapacityRules::Apply(
        shelves,
        [&rules](std::string_view productId) {
            const auto rule = rules.find(productId);
            if (rule == rules.end()) {
                Fail("Invalid shelf upgrade.");
            }
            return rule->second.ShelfCapacity;
        },
        percent);
}

// Decides which change of slot each operation permits. A negative CartIndex is treated as a slot
// off the cart, so loading must go from off the cart onto it, and storing must go the other way.
bool InventoryReplicaValidation::ValidStorageMove(Kind operation, const ProductBoxStateDto& before,
                                                  const ProductBoxStateDto& after) const {
    switch (operation) {
        case Kind::CartBoxLoaded:
            return after.IsOnPlayerCart(CartCapacity) && InventoryWireContract::CartIndex(before.BoxStorageSlotId) < 0;
        case Kind::CartBoxStored:
            return before.IsOnPlayerCart(CartCapacity) && InventoryWireContract::CartIndex(after.BoxStorageSlotId) < 0;
        // A plain storage move either keeps the slot it had or slides to a lower cart slot. Any
        // other change of storage slot is refused here.
        case Kind::StorageBoxMoved:
            return before.IsInBoxStorage() &&
                   (before.BoxStorageSlotId == after.BoxStorageSlotId || IsLowerCartSlot(before, after));
        default:
            return false;
    }
}

// Both slots must be cart slots and the index must fall by an even number, which keeps it odd or
// even as before. From index 5 a box may go to 3 or 1, but not to 4 or 7. The target must also
// have no entry in _slots, so a box cannot land on another.
bool InventoryReplicaValidation::IsLowerCartSlot(const ProductBoxStateDto& before,
                                                 const ProductBoxStateDto& after) const {
    const std::int32_t from = InventoryWireContract::CartIndex(before.BoxStorageSlotId);
    const std::int32_t to = InventoryWireContract::CartIndex(after.BoxStorageSlotId);
    const std::int32_t drop = from - to;
    return from >= 0 && to >= 0 && drop > 0 && drop % 2 == 0 && !_slots.contains(after.BoxStorageSlotId);
}

// Moves a whole box between slots. Product, capacity, open state, quantity and holders must match
// the mirrored box, while slot, revision, epoch and physics may differ within the rules tested
// here. The box must end up asleep with no physics owner.
void InventoryReplicaValidation::ValidateStoredBoxMove(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const auto& after = commit.Box;
    // The lookup happens only if the commit has a box, so a non-null before also proves that after
    // can be read. The condition below relies on this by testing before first.
    const ProductBoxStateDto* before = after ? FindBox(after->BoxEntityId) : nullptr;
    const bool valid =
        before != nullptr && no.Carry() && no.Tool() && no.Lane() && no.Shelf() && no.Transfer() && no.RemovedBox() &&
        no.RemovedShelf() && no.ShelfId() && after->IsInBoxStorage() &&
        ValidStorageMove(commit.Operation, *before, *after) && after->ProductId == before->ProductId &&
        after->StorageType == before->StorageType && after->Capacity == before->Capacity &&
        after->IsOpen == before->IsOpen && after->CareerNatural == before->CareerNatural &&
        after->RemainingQuantity == before->RemainingQuantity && after->HeldByPlayerId == before->HeldByPlayerId &&
        after->HeldByEmployeeId == before->HeldByEmployeeId && after->HeldByDroneId == before->HeldByDroneId &&
        RevisionStep(before->Revision, after->Revision) && EpochStep(*before, *after) &&
        after->PhysicsOwnerPlayerId().empty() && after->Physics && after->Physics->Sleeping;
    if (!valid) {
        Fail("Invalid stored box move.");
    }
    ValidateBox(*after, BuildProductRules(_mirror.Products, _mirror.Boxes));
}

void InventoryReplicaValidation::ValidateCustomerLaneCommit(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const bool theft = commit.Operation == Kind::TheftReturned;
    const std::int32_t quantity = commit.TransferredQuantity;
    // A customer takes exactly one unit at a time. A theft return may bring back several at once,
    // from 1 up to MaximumUnitsPerClick.
    if (!no.Box() || !no.Tool() || !no.Carry() || !commit.Lane || !Valid(commit.ShelfEntityId) ||
        (theft ? quantity < 1 || quantity > InventoryStockingProfile::MaximumUnitsPerClick : quantity != 1)) {
        Fail("Customer inventory take commit is invalid.");
    }
    const auto* shelf = FindShelf(commit.ShelfEntityId);
    if (shelf == nullptr) {
        Fail("Customer take targets an unknown shelf.");
    }
    // A product without a rule reaches ValidateLane as a null pointer. The new lane is judged on
    // its own first, and compared with the mirrored lane afterwards.
    const auto rule = FindProductRule(_mirror.Products, _mirror.Boxes, commit.Lane->ProductId);
    ValidateLane(*commit.Lane, shelf->StorageType, rule ? &*rule : nullptr, _mirror.ShelfCapacityPercent);
    // The mirrored lane with its label and capacity, one revision on, by exactly the units moved.
    const auto* before = FindLane(commit.ShelfEntityId, commit.Lane->LaneId);
    // A take from a missing lane gets its own message. A theft return to a missing lane passes
    // this test and fails in the next one, where null is tested before the lane is read.
    if (before == nullptr && !theft) {
        Fail("Inventory commit targets an unknown shelf lane.");
    }
    // The sign gives the direction. A take turns a lane of 7 into 6, and a theft return of 3 turns
    // 7 into 10. The sum is done in 64 bits so that it cannot overflow before it is compared.
    const std::int64_t change = theft ? quantity : -1;
    if (before == nullptr || before->ProductId != commit.Lane->ProductId || before->Capacity != commit.Lane->Capacity ||
        !RevisionStep(before->Revision, commit.Lane->Revision) ||
        static_cast<std::int64_t>(before->Quantity) + change != commit.Lane->Quantity) {
        Fail(theft ? "Stolen goods return changed the label or quantity incorrectly."
                   : "Customer take changed the label or quantity incorrectly.");
    }
}

// A label can be cleared only from a lane that has one and holds no units. The new lane must have
// no product, quantity 0 and capacity 0. ValidatePlayerTransfer has to allow for that zero
// capacity when the lane is stocked again.
void InventoryReplicaValidation::ValidateLaneLabelCleared(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const auto* before = commit.Lane ? FindLane(commit.ShelfEntityId, commit.Lane->LaneId) : nullptr;
    if (!no.Box() || !no.Carry() || !no.Tool() || !no.Shelf() || !no.Transfer() || !no.RemovedShelf() ||
        before == nullptr || before->Quantity != 0 || before->ProductId.empty() ||
        !RevisionStep(before->Revision, commit.Lane->Revision) || commit.Lane->Quantity != 0 ||
        !commit.Lane->ProductId.empty() || commit.Lane->Capacity != 0) {
        Fail("Invalid empty lane label removal.");
    }
}

// Runs the checks shared by pickups, drops, restocks and physics updates. Pickup, Drop,
// PhysicsSettled and PhysicsOwnerRecovered stop at these, while employee, drone and player shelf
// transfers go on to stricter methods.
void InventoryReplicaValidation::ValidateCarryFamily(InventoryCommitDto& commit) const {
    if (!commit.Box && !commit.WorldCarryable) {
        Fail("Inventory commit is incomplete.");
    }
    if (commit.Box) {
        ValidateBox(*commit.Box, BuildProductRules(_mirror.Products, _mirror.Boxes));
        // The box must already be mirrored, so this group cannot bring in a new one, and
        // CareerNatural must stay as it was.
        const auto* before = FindBox(commit.Box->BoxEntityId);
        if (before == nullptr || before->CareerNatural != commit.Box->CareerNatural) {
            Fail("Inventory transfer changed box provenance.");
        }
    }
    if (commit.WorldCarryable) {
        ValidateWorldCarryable(*commit.WorldCarryable);
    }
    if (commit.Box && commit.WorldCarryable) {
        Fail("A carry commit cannot identify two world entities.");
    }
    if (commit.CarrySlot) {
        ValidateCarry(*commit.CarrySlot);
        const auto& slot = *commit.CarrySlot;
        // A full hand must name the box or carryable in this same commit, and that entity must
        // name the slot's player as its holder, so both ends of the hold agree. An empty hand has
        // nothing to match and skips this.
        if (!slot.HeldEntityId.empty()) {
            const bool box = commit.Box && slot.HeldEntityId == commit.Box->BoxEntityId &&
                             slot.PlayerId == commit.Box->HeldByPlayerId;
            const bool tool = commit.WorldCarryable && slot.HeldEntityId == commit.WorldCarryable->EntityId &&
                              slot.PlayerId == commit.WorldCarryable->HeldByPlayerId;
            if (!box && !tool) {
                Fail("Inventory commit has mismatched carry ownership.");
            }
        }
    }
    const Kind op = commit.Operation;
    if (op == Kind::EmployeePickup || op == Kind::EmployeeDrop || op == Kind::EmployeeRestock) {
        ValidateEmployeeTransfer(commit);
    } else if (op == Kind::DronePickup || op == Kind::DroneDrop) {
        ValidateDroneTransfer(commit);
    } else if (op == Kind::Restock || op == Kind::ReturnToBox) {
        ValidatePlayerTransfer(commit);
    }
    // The transfer methods above compared before and after. This step checks the resulting lane
    // itself against the shelf's storage type, the product rule and the mirrored capacity
    // percentage.
    if (op == Kind::Restock || op == Kind::EmployeeRestock || op == Kind::ReturnToBox) {
        if (!commit.Box || !commit.Lane || !Valid(commit.ShelfEntityId) || commit.TransferredQuantity < 1) {
            Fail("Inventory restock commit is invalid.");
        }
        const auto* shelf = FindShelf(commit.ShelfEntityId);
        if (shelf == nullptr) {
            Fail("Inventory restock commit targets an unknown shelf.");
        }
        const auto rule = FindProductRule(_mirror.Products, _mirror.Boxes, commit.Lane->ProductId);
        ValidateLane(*commit.Lane, shelf->StorageType, rule ? &*rule : nullptr, _mirror.ShelfCapacityPercent);
    }
}

// Creating and moving a shelf use Shelf and ShelfEntityId, which must agree. Destroying uses
// RemovedShelfEntityId and must not carry a Shelf.
void InventoryReplicaValidation::ValidateShelfLifecycleCommit(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    if (!no.Carry() || !no.Box() || !no.Tool() || !no.Lane() || !no.Transfer()) {
        Fail("Inventory shelf lifecycle commit contains unrelated state.");
    }
    if (commit.Operation == Kind::ShelfDestroyed) {
        if (commit.Shelf || !Valid(commit.RemovedShelfEntityId) || FindShelf(commit.RemovedShelfEntityId) == nullptr) {
            Fail("Inventory shelf destroy commit is invalid.");
        }
        return;
    }
    if (!commit.Shelf || !no.RemovedShelf() || !Valid(commit.ShelfEntityId) ||
        commit.ShelfEntityId != commit.Shelf->ShelfEntityId) {
        Fail("Inventory shelf lifecycle commit is invalid.");
    }
    ValidateShelf(*commit.Shelf, BuildProductRules(_mirror.Products, _mirror.Boxes), true,
                  _mirror.ShelfCapacityPercent);
    // The same lookup is read in opposite ways: a created shelf must not be known yet, while a
    // moved one must be known and keep its contents, so a move cannot slip in a stock change.
    const auto* existing = FindShelf(commit.ShelfEntityId);
    if (commit.Operation == Kind::ShelfCreated) {
        if (existing != nullptr) {
            Fail("Inventory shelf create commit repeats an existing shelf.");
        }
    } else if (existing == nullptr || !ShelfContentsEqual(*existing, *commit.Shelf)) {
        Fail("Inventory shelf move commit changes inventory contents.");
    }
}

// The tests up to the switch hold for pickup, drop and restock: a known box, one revision on, with
// the same product, capacity and storage type, and no player holding it afterwards.
void InventoryReplicaValidation::ValidateEmployeeTransfer(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const std::string& actor = commit.ActorPlayerId;
    const auto& after = commit.Box;
    const ProductBoxStateDto* before = after ? FindBox(after->BoxEntityId) : nullptr;
    if (before == nullptr || !no.Carry() || !no.Tool() || !RevisionStep(before->Revision, after->Revision) ||
        after->ProductId != before->ProductId || after->Capacity != before->Capacity ||
        after->StorageType != before->StorageType || !after->HeldByPlayerId.empty()) {
        Fail("Invalid employee inventory transition.");
    }
    // Before the change the box must be in this employee's hands. Afterwards it must still be
    // there for a restock, or have no employee holder for a drop.
    const auto ownership = [&](bool stillHeld) {
        if (before->HeldByEmployeeId != actor || !before->HeldByPlayerId.empty() ||
            after->HeldByEmployeeId != (stillHeld ? actor : std::string())) {
            Fail("Employee does not own the box.");
        }
    };
    // For pickup and drop the box travels whole: quantity and open state stay, and no lane, shelf
    // or transfer data may appear. A pickup must also leave the box without a physics owner.
    const auto unchangedBox = [&](bool pickup) {
        if (after->RemainingQuantity != before->RemainingQuantity || after->IsOpen != before->IsOpen || !no.Lane() ||
            !no.Transfer() || !no.ShelfId() || !EpochStep(*before, *after) ||
            (pickup && !after->PhysicsOwnerPlayerId().empty())) {
            Fail("Invalid employee box transfer.");
        }
    };
    switch (commit.Operation) {
        case Kind::EmployeePickup:
            if (!after->BoxStorageSlotId.empty()) {
                Fail("Invalid employee storage transition.");
            }
            // The box has to come out of storage, free of player and employee holders, with at
            // least one unit. Its slot must already be cleared in the new state.
            if (!before->IsInBoxStorage() || !before->HeldByPlayerId.empty() || !before->HeldByEmployeeId.empty() ||
                before->RemainingQuantity < 1 || after->HeldByEmployeeId != actor) {
                Fail("Employee cannot take an occupied or empty box.");
            }
            unchangedBox(true);
            return;
        case Kind::EmployeeDrop:
            if (!after->IsInBoxStorage()) {
                Fail("Invalid employee storage transition.");
            }
            ownership(false);
            unchangedBox(false);
            return;
        default:
            break;
    }
    // EmployeeRestock
    if (after->BoxStorageSlotId != before->BoxStorageSlotId) {
        Fail("Invalid employee storage transition.");
    }
    ownership(true);
    const auto* shelf = FindShelf(commit.ShelfEntityId);
    if (!commit.Lane || shelf == nullptr) {
        Fail("Missing employee shelf target.");
    }
    const auto* lane = FindLane(commit.ShelfEntityId, commit.Lane->LaneId);
    // What leaves the box must arrive in the lane. Moving 3 units from a box of 10 to a lane of 4
    // must give 7 and 7. The lane must already carry the box's product and keep its capacity, so
    // an employee cannot label a lane.
    const std::int64_t moved = commit.TransferredQuantity;
    if (lane == nullptr || lane->ProductId != before->ProductId || commit.Lane->ProductId != lane->ProductId ||
        commit.Lane->Capacity != lane->Capacity || !RevisionStep(lane->Revision, commit.Lane->Revision) || moved < 1 ||
        static_cast<std::int64_t>(before->RemainingQuantity) - moved != after->RemainingQuantity ||
        static_cast<std::int64_t>(lane->Quantity) + moved != commit.Lane->Quantity ||
        after->PhysicsOwnershipEpoch() != before->PhysicsOwnershipEpoch()) {
        Fail("Employee restock must conserve stock and retain shelf labels.");
    }
}

// A drone carries a box as a unit: quantity, product and open state must be unchanged, and neither
// a player nor an employee may hold it afterwards.
void InventoryReplicaValidation::ValidateDroneTransfer(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const std::string& actor = commit.ActorPlayerId;
    const auto& after = commit.Box;
    const ProductBoxStateDto* before = after ? FindBox(after->BoxEntityId) : nullptr;
    if (before == nullptr || !no.Carry() || !no.Tool() || !no.Shelf() || !no.Lane() || !no.Transfer() ||
        !no.ShelfId() || !RevisionStep(before->Revision, after->Revision) || after->ProductId != before->ProductId ||
        after->Capacity != before->Capacity || after->StorageType != before->StorageType ||
        after->IsOpen != before->IsOpen || after->RemainingQuantity != before->RemainingQuantity ||
        !after->HeldByPlayerId.empty() || !after->HeldByEmployeeId.empty() || !EpochStep(*before, *after)) {
        Fail("Drone transfer must conserve the entire box.");
    }
    // Unlike an employee, a drone takes boxes that are not in storage. The box must have no holder
    // of any kind and contain at least one unit.
    if (commit.Operation == Kind::DronePickup) {
        if (before->IsInBoxStorage() || !before->HeldByPlayerId.empty() || !before->HeldByEmployeeId.empty() ||
            !before->HeldByDroneId.empty() || before->RemainingQuantity < 1 || after->HeldByDroneId != actor ||
            !after->BoxStorageSlotId.empty() || !after->PhysicsOwnerPlayerId().empty()) {
            Fail("Drone cannot take occupied stock.");
        }
        return;
    }
    // On a drop the actor must have been the carrier and must let go. The box then needs a place:
    // either a storage slot or a player who owns its physics.
    if (before->HeldByDroneId != actor || !after->HeldByDroneId.empty() ||
        !(after->IsInBoxStorage() || !after->PhysicsOwnerPlayerId().empty())) {
        Fail("Drone does not own this cargo.");
    }
}

// Covers stocking a shelf from a box and returning a unit to the box. The box must be open and
// stay where it is, with the same slot, player and epoch, so just its quantity and revision move
// along with the lane.
void InventoryReplicaValidation::ValidatePlayerTransfer(const InventoryCommitDto& commit) const {
    const Absent no{commit};
    const std::string& actor = commit.ActorPlayerId;
    const auto& after = commit.Box;
    const auto& newLane = commit.Lane;
    const ProductBoxStateDto* before = after ? FindBox(after->BoxEntityId) : nullptr;
    const ShelfLaneStateDto* lane = newLane ? FindLane(commit.ShelfEntityId, newLane->LaneId) : nullptr;
    const std::int64_t q = commit.TransferredQuantity;
    if (before == nullptr || lane == nullptr || !no.Tool() || !no.Shelf() ||
        !RevisionStep(before->Revision, after->Revision) || !RevisionStep(lane->Revision, newLane->Revision) || q < 1 ||
        after->ProductId != before->ProductId || after->Capacity != before->Capacity ||
        after->StorageType != before->StorageType || after->BoxStorageSlotId != before->BoxStorageSlotId ||
        after->HeldByPlayerId != before->HeldByPlayerId || !after->HeldByEmployeeId.empty() ||
        !after->HeldByDroneId.empty() || !after->PhysicsOwnerPlayerId().empty() ||
        after->PhysicsOwnershipEpoch() != before->PhysicsOwnershipEpoch() || !after->IsOpen) {
        Fail("Invalid player shelf transfer.");
    }
    const bool restock = commit.Operation == Kind::Restock;
    const auto* hand = FindCarry(actor);
    // With a carry slot present, the actor works from a box in hand. The slot must repeat the
    // mirrored one exactly, including its revision, because changing the quantity inside a box
    // does not change what the hand holds.
    if (commit.CarrySlot) {
        const auto& slot = *commit.CarrySlot;
        if (before->HeldByPlayerId != actor || !HoldsBox(hand, *before) || slot.PlayerId != hand->PlayerId ||
            slot.Revision != hand->Revision || slot.HeldEntityId != hand->HeldEntityId ||
            slot.HeldContentId != hand->HeldContentId || slot.HeldKind != hand->HeldKind) {
            Fail("Invalid player shelf transfer.");
        }
    } else if (!restock || !before->IsOnPlayerCart(CartCapacity) || (hand != nullptr && !hand->HeldEntityId.empty()) ||
               lane->ProductId != before->ProductId) {
        Fail("Invalid cart stocking source.");
    }
    // Both directions must leave the lane labelled with the box's product. The mirrored lane's
    // label is tested separately, because a restock may start from a lane without one.
    bool conserved = newLane->ProductId == before->ProductId;
    if (restock) {
        // Room uses the new lane's capacity because a cleared lane is mirrored with capacity 0.
        // With a new capacity of 12 and 9 units present, room is 3: moving 4 fails, while moving 3
        // from a box of 5 must give a box of 2 and a lane of 12, if the click limit allows 3.
        const std::int64_t room = static_cast<std::int64_t>(newLane->Capacity) - lane->Quantity;
        conserved = conserved && (lane->ProductId.empty() || lane->ProductId == before->ProductId) &&
                    q <= InventoryStockingProfile::MaximumUnitsPerClick && q <= before->RemainingQuantity &&
                    q <= room && static_cast<std::int64_t>(before->RemainingQuantity) - q == after->RemainingQuantity &&
                    static_cast<std::int64_t>(lane->Quantity) + q == newLane->Quantity;
    } else {
        // A return moves exactly one unit back and may not alter the lane's label or capacity. A
        // lane of 6 and a box of 3 must become 5 and 4.
        conserved = conserved && lane->ProductId == before->ProductId && newLane->Capacity == lane->Capacity &&
                    q == 1 && static_cast<std::int64_t>(before->RemainingQuantity) + q == after->RemainingQuantity &&
                    static_cast<std::int64_t>(lane->Quantity) - q == newLane->Quantity;
    }
    if (!conserved) {
        Fail("Player shelf transfer must conserve stock, respect the batch limit, and return one unit.");
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
