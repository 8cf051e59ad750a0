// Employee and drone box handling: employees take boxes from racks, restock lanes, return boxes to a rack slot
// and throw empty ones away; drones grab loose boxes and drop them into free rack slots or onto the ground.

#include <algorithm>
#include <set>

#include "core/crypto/random.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Commands::AuthorityCommandPlan;
using Shared::InventoryWireContract;
using Shared::PhysicsPositionDto;
using Shared::PhysicsRotationDto;

namespace {

// Used for picking up at a rack, restocking a shelf and reaching a bin. Returning a box uses the
// tighter ReturnSlotReach.
constexpr float EmployeeReach = 3.25f;
constexpr float ReturnSlotReach = 0.75f;
constexpr float DroneGrabReach = 0.35f;
constexpr float DroneSlotReach = 0.1f;
// A ceiling over the caller's boxLimit, which can lower the allowance but not raise it.
constexpr std::int32_t MaximumEmployeeBoxes = 3;

std::optional<InventoryPositionDto> ToInventory(const std::optional<PhysicsPositionDto>& position) {
    if (!position) {
        return std::nullopt;
    }
    return InventoryPositionDto{position->X, position->Y, position->Z};
}

PhysicsPositionDto ToPhysics(const InventoryPositionDto& position) {
    return PhysicsPositionDto{position.X, position.Y, position.Z};
}

}  // namespace

// A missing point counts as not near, so callers can pass optional positions directly. Squared
// lengths are compared to avoid a square root, and the limit itself is included. With a reach of
// 3.25 the limit is 10.5625: an offset of (3, 0, 1) gives 10 and passes, (3, 0, 2) gives 13 and
// fails.
bool InventoryAuthorityRuntime::Near(const std::optional<InventoryPositionDto>& a,
                                     const std::optional<InventoryPositionDto>& b, float distance) noexcept {
    if (!a || !b) {
        return false;
    }
    const float dx = a->X - b->X;
    const float dy = a->Y - b->Y;
    const float dz = a->Z - b->Z;
    return dx * dx + dy * dy + dz * dz <= distance * distance;
}

// The common gate for restocking, returning and disposing. It yields the box only if this employee
// holds it and no player holds it or owns its physics. The result points into _boxes, so it must
// not be used after that entry is erased; the staged actions capture copies for this reason.
const ProductBoxStateDto* InventoryAuthorityRuntime::TryEmployeeBox(
    std::string_view employeeId, std::string_view boxId, const std::optional<InventoryPositionDto>& position) const {
    if (!ValidStableId(employeeId) || !Finite(position)) {
        return nullptr;
    }
    const auto found = _boxes.find(boxId);
    if (found == _boxes.end() || found->second.HeldByEmployeeId != employeeId ||
        !found->second.HeldByPlayerId.empty() || !found->second.PhysicsOwnerPlayerId().empty()) {
        return nullptr;
    }
    return &found->second;
}

// Takes a settled, stocked box out of a rack slot and remembers that slot, so that
// PlanEmployeeReturnToStorage can prefer it later.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanEmployeePickup(std::string_view employeeId, std::string_view boxId,
                                                                   const std::optional<InventoryPositionDto>& position,
                                                                   std::int32_t boxLimit) {
    const auto found = _boxes.find(boxId);
    if (!ValidStableId(employeeId) || !Finite(position) || found == _boxes.end()) {
        return InvalidEntity();
    }
    const ProductBoxStateDto& box = found->second;
    // Cart slots also use BoxStorageSlotId, so they are ruled out by index first. Loose boxes,
    // cart boxes and boxes whose rack slot no longer resolves all end up without a slot and are
    // refused.
    const auto slot = InventoryWireContract::CartIndex(box.BoxStorageSlotId) < 0 && box.IsInBoxStorage()
                          ? TryStorageSlot(box.BoxStorageSlotId, true)
                          : std::nullopt;
    if (!slot) {
        return Conflict("补货员只能从货箱架取箱。");
    }
    const auto held = std::count_if(_boxes.begin(), _boxes.end(),
                                    [&](const auto& entry) { return entry.second.HeldByEmployeeId == employeeId; });
    // The held count comes from scanning the boxes, so there is no separate counter to keep in
    // step. A boxLimit of 2 refuses the third box, 5 still stops at three, and 0 refuses every
    // pickup.
    if (held >= std::min(MaximumEmployeeBoxes, boxLimit)) {
        return Conflict("推车已满。");
    }
    if (!box.HeldByPlayerId.empty() || !box.HeldByEmployeeId.empty() || box.RemainingQuantity < 1) {
        return Conflict("货箱已被占用。");
    }
    const auto live = LiveState(box.BoxEntityId);
    // The distance runs to the slot's access point, where an employee stands, not to the box
    // itself. The body must be asleep, so a box still settling cannot be taken.
    if (!live || !live->Sleeping || !Finite(slot->Access) || !Near(position, slot->Access, EmployeeReach)) {
        return Conflict("货箱未落稳或距离过远。");
    }
    std::optional<Shared::PhysicsStateDto> next;
    Multiplayer::Physics::NetworkPhysicsValidationError error{};
    // The pose is passed back unchanged; the transfer only leaves the body without a simulating
    // owner, under the epoch just read.
    if (!CanIncrement({box.Revision}) ||
        !_physics->TryPlanAuthorityTransfer(box.BoxEntityId, live->AuthorityEpoch, "", live->Position, live->Rotation,
                                            next, error)) {
        return Conflict("货箱状态已变化。");
    }
    ProductBoxStateDto taken = box;
    taken.HeldByEmployeeId = std::string(employeeId);
    // Clearing the slot id releases the rack slot while the box is carried.
    taken.BoxStorageSlotId.clear();
    taken.Physics = next;
    ++taken.Revision;
    auto commit = NewCommit(Crypto::NewRandomHexId128(), InventoryOperationKind::EmployeePickup,
                            std::string(employeeId), std::nullopt, taken);
    // formerSlot is copied from the untouched map entry when the plan is made; by the time the
    // action runs, taken no longer has the slot id.
    return Accept(std::move(commit),
                  Staged(BoxUnchanged(box.BoxEntityId, box.Revision), [this, taken, formerSlot = box.BoxStorageSlotId] {
                      _boxes.insert_or_assign(taken.BoxEntityId, taken);
                      _physics->ApplyReliableState(*taken.Physics);
                      SetEmployeeReturnPreference(taken.BoxEntityId, formerSlot);
                  }));
}

// Moves as many units as fit from a held box into one shelf lane. The box stays with the employee
// even when it becomes empty, and PlanEmployeeDispose then takes it.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanEmployeeRestock(
    std::string_view employeeId, std::string_view boxId, std::string_view shelfId, std::string_view laneId,
    const std::optional<InventoryPositionDto>& position) {
    const ProductBoxStateDto* box = TryEmployeeBox(employeeId, boxId, position);
    const auto shelfFound = _shelves.find(shelfId);
    if (box == nullptr || shelfFound == _shelves.end()) {
        return InvalidEntity();
    }
    const auto& shelf = shelfFound->second;
    const auto laneFound =
        std::find_if(shelf.Lanes.begin(), shelf.Lanes.end(), [&](const auto& lane) { return lane.LaneId == laneId; });
    if (laneFound == shelf.Lanes.end()) {
        return InvalidEntity();
    }
    const Shared::ShelfLaneStateDto& lane = *laneFound;
    // The action writes the lane back by position, so the index is kept and checked together with
    // the lane id at commit.
    const auto laneIndex = static_cast<std::size_t>(laneFound - shelf.Lanes.begin());
    if (!CanStockProduct(shelf.ShelfEntityId, box->ProductId)) {
        return Conflict("该货架不支持此类商品。");
    }
    // Employees never label lanes.
    if (!Near(position, shelf.Position, EmployeeReach) || lane.ProductId != box->ProductId ||
        box->StorageType != shelf.StorageType || lane.Quantity >= lane.Capacity || box->RemainingQuantity < 1 ||
        !CanIncrement({box->Revision, lane.Revision})) {
        return Conflict("货架已满、标签变化或距离过远。");
    }
    // A customer take still in progress on this lane would compete for the same quantity, so
    // restocking waits.
    if (PendingCustomerTakes(shelf.ShelfEntityId, lane.LaneId) > 0) {
        return Conflict("货架正在处理取货。");
    }
    // A box with 10 units and a lane at 5 of 12 move 7, leaving 3 in the box and a full lane. The
    // earlier checks keep this at 1 or more.
    const std::int32_t moved = std::min(box->RemainingQuantity, lane.Capacity - lane.Quantity);
    ProductBoxStateDto nextBox = *box;
    nextBox.IsOpen = true;
    nextBox.RemainingQuantity -= moved;
    ++nextBox.Revision;
    Shared::ShelfLaneStateDto nextLane = lane;
    nextLane.Quantity += moved;
    ++nextLane.Revision;
    auto commit = NewCommit(Crypto::NewRandomHexId128(), InventoryOperationKind::EmployeeRestock,
                            std::string(employeeId), std::nullopt, nextBox);
    commit.ShelfEntityId = shelf.ShelfEntityId;
    commit.Lane = nextLane;
    commit.TransferredQuantity = moved;
    // The box and the lane are both rewritten from copies made during planning, so either one
    // having changed would overwrite newer data.
    auto check = Both(BoxUnchanged(box->BoxEntityId, box->Revision),
                      LaneUnchanged(shelf.ShelfEntityId, laneIndex, lane.LaneId, lane.Revision));
    auto action = Staged(std::move(check), [this, nextBox, shelfId = shelf.ShelfEntityId, laneIndex, nextLane] {
        _boxes.insert_or_assign(nextBox.BoxEntityId, nextBox);
        _physics->ApplyReliableState(*nextBox.Physics);
        _shelves.at(shelfId).Lanes.at(laneIndex) = nextLane;
    });
    return AcceptStocking(std::move(commit), std::move(action), -1.0);
}

// Puts a stocked box back into a rack slot. The slot is chosen by TryEmployeeReturnSlot on every
// call, not supplied by the caller, so the employee must be at the access point of the slot chosen
// now.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanEmployeeReturnToStorage(
    std::string_view employeeId, std::string_view boxId, const std::optional<InventoryPositionDto>& position) {
    const ProductBoxStateDto* box = TryEmployeeBox(employeeId, boxId, position);
    if (box == nullptr) {
        return InvalidEntity();
    }
    // Empty boxes are kept out of the racks; they go through PlanEmployeeDispose.
    if (box->RemainingQuantity < 1) {
        return Conflict("空箱应送往垃圾桶。");
    }
    // The slot search takes a plain list of boxes, so the map's values are copied out. Its cost
    // grows with the total number of boxes.
    std::vector<ProductBoxStateDto> boxes;
    boxes.reserve(_boxes.size());
    for (const auto& [id, other] : _boxes) {
        boxes.push_back(other);
    }
    std::string slotId;
    BoxStorageSlot slot;
    if (!TryEmployeeReturnSlot(*box, boxes, slotId, slot)) {
        return Conflict("没有可归还的空货箱格位。");
    }
    if (!Near(position, slot.Access, ReturnSlotReach) || !SlotAvailable(slotId, box->BoxEntityId)) {
        return Conflict("尚未到达归还格位。");
    }
    const auto rotation = TryNormalize(slot.Rotation);
    std::optional<Shared::PhysicsStateDto> next;
    Multiplayer::Physics::NetworkPhysicsValidationError error{};
    // A held box uses the ownership epoch from its own record. The target pose comes from the
    // slot, so the box lands exactly in place wherever the employee stands within reach.
    if (!rotation || !CanIncrement({box->Revision}) ||
        !_physics->TryPlanAuthorityTransfer(
            box->BoxEntityId, box->PhysicsOwnershipEpoch(), "", ToPhysics(slot.Position),
            PhysicsRotationDto{rotation->X, rotation->Y, rotation->Z, rotation->W}, next, error)) {
        return Conflict("货箱状态已变化。");
    }
    ProductBoxStateDto returned = *box;
    returned.HeldByEmployeeId.clear();
    returned.BoxStorageSlotId = slotId;
    returned.Physics = next;
    ++returned.Revision;
    auto commit = NewCommit(Crypto::NewRandomHexId128(), InventoryOperationKind::EmployeeDrop, std::string(employeeId),
                            std::nullopt, returned);
    auto check = Both(BoxUnchanged(box->BoxEntityId, box->Revision), SlotStillFree(slotId, box->BoxEntityId));
    return Accept(std::move(commit), Staged(std::move(check), [this, returned] {
                      _boxes.insert_or_assign(returned.BoxEntityId, returned);
                      _physics->ApplyReliableState(*returned.Physics);
                      // An empty slot id clears the preference stored at pickup, which has served
                      // its purpose once the box is back.
                      SetEmployeeReturnPreference(returned.BoxEntityId, "");
                  }));
}

// Accepts only an empty box held by this employee, with the bin in reach. Unlike the player path
// in PlanDispose, no carry entry is involved, since employee possession lives on the box itself.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanEmployeeDispose(
    std::string_view employeeId, std::string_view boxId, std::string_view binId,
    const std::optional<InventoryPositionDto>& position) {
    const ProductBoxStateDto* box = TryEmployeeBox(employeeId, boxId, position);
    const auto bin = _disposalTargets.find(binId);
    if (box == nullptr || box->RemainingQuantity != 0 || bin == _disposalTargets.end() ||
        !Near(position, bin->second, EmployeeReach)) {
        return Conflict("只能在垃圾桶旁处理自己的空箱。");
    }
    // Filled in by hand because neither a changed carry entry nor a changed box remains to report,
    // only the removed id and the bin.
    InventoryCommitDto commit;
    commit.RequestId = Crypto::NewRandomHexId128();
    commit.Operation = InventoryOperationKind::EmployeeBoxDisposed;
    commit.ActorPlayerId = std::string(employeeId);
    commit.RemovedBoxEntityId = box->BoxEntityId;
    commit.DisposalBinEntityId = bin->first;
    return Accept(std::move(commit),
                  Staged(BoxUnchanged(box->BoxEntityId, box->Revision), [this, id = box->BoxEntityId] {
                      _boxes.erase(id);
                      SetEmployeeReturnPreference(id, "");
                      _physics->RemoveEntity(id);
                  }));
}

// Gives the place to stand for a box, with two meanings: for a box held by an employee it is where
// the box would be returned, otherwise where it is stored now. A loose box gives false, as does a
// slot that cannot be resolved, and access is written only on success.
bool InventoryAuthorityRuntime::TryGetBoxStorageAccess(std::string_view boxId, InventoryPositionDto& access) const {
    const auto found = _boxes.find(boxId);
    if (found == _boxes.end()) {
        return false;
    }
    const ProductBoxStateDto& box = found->second;
    if (!box.HeldByEmployeeId.empty()) {
        std::vector<ProductBoxStateDto> boxes;
        boxes.reserve(_boxes.size());
        for (const auto& [id, other] : _boxes) {
            boxes.push_back(other);
        }
        std::string slotId;
        BoxStorageSlot slot;
        if (!TryEmployeeReturnSlot(box, boxes, slotId, slot)) {
            return false;
        }
        access = slot.Access;
        return true;
    }
    if (box.BoxStorageSlotId.empty()) {
        return false;
    }
    const auto slot = TryStorageSlot(box.BoxStorageSlotId, true);
    if (!slot) {
        return false;
    }
    access = slot->Access;
    return true;
}

// Lists candidate slot ids without testing whether they are free; TryDroneStorage does that for
// one slot. The set removes duplicates and gives a stable order.
std::vector<std::string> InventoryAuthorityRuntime::DroneStorageSlots() const {
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> ids;
    // A configured id source replaces _boxStorage entirely, even when it returns an empty list.
    if (_storageSlotIds) {
        for (auto& id : _storageSlotIds()) {
            ids.insert(std::move(id));
        }
    } else {
        for (const auto& [id, slot] : _boxStorage) {
            ids.insert(id);
        }
    }
    return {ids.begin(), ids.end()};
}

// Succeeds for a slot that is both free and resolvable. The output is reset first, so a failure
// never leaves the pose of an earlier call in it.
bool InventoryAuthorityRuntime::TryDroneStorage(std::string_view slotId, std::optional<BoxStorageSlot>& slot) const {
    slot.reset();
    if (slotId.empty() || !SlotAvailable(slotId, "")) {
        return false;
    }
    slot = TryStorageSlot(slotId, true);
    return slot.has_value();
}

// Drones lift loose boxes only: one in storage, held by anyone or without stock is refused. An
// unknown box and an invalid drone id give the same conflict.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanDronePickup(std::string_view droneId, std::string_view boxId,
                                                                const std::optional<InventoryPositionDto>& grabPoint) {
    const auto found = _boxes.find(boxId);
    if (!ValidStableId(droneId) || !Finite(grabPoint) || found == _boxes.end() || found->second.IsInBoxStorage() ||
        !found->second.HeldByDroneId.empty() || !found->second.HeldByEmployeeId.empty() ||
        !found->second.HeldByPlayerId.empty() || found->second.RemainingQuantity < 1) {
        return Conflict("货箱已被占用。");
    }
    const ProductBoxStateDto& box = found->second;
    const auto live = LiveState(box.BoxEntityId);
    std::optional<Shared::PhysicsStateDto> next;
    Multiplayer::Physics::NetworkPhysicsValidationError error{};
    // The operands run from left to right, so live is known to exist before it is read, and the
    // transfer is planned only after the cheaper tests pass. The grab point is compared with the
    // live position because the box may have been pushed since the drone set out.
    if (!live || !live->Sleeping || !Near(grabPoint, ToInventory(live->Position), DroneGrabReach) ||
        !CanIncrement({box.Revision}) ||
        !_physics->TryPlanAuthorityTransfer(box.BoxEntityId, live->AuthorityEpoch, "", live->Position, live->Rotation,
                                            next, error)) {
        return Conflict("货箱未落稳或位置已变化。");
    }
    ProductBoxStateDto taken = box;
    taken.HeldByDroneId = std::string(droneId);
    taken.Physics = next;
    ++taken.Revision;
    auto commit = NewCommit(Crypto::NewRandomHexId128(), InventoryOperationKind::DronePickup, std::string(droneId),
                            std::nullopt, taken);
    return Accept(std::move(commit), Staged(BoxUnchanged(box.BoxEntityId, box.Revision), [this, taken] {
                      _boxes.insert_or_assign(taken.BoxEntityId, taken);
                      _physics->ApplyReliableState(*taken.Physics);
                  }));
}

// An empty slotId means a drop on the ground at dropPoint, with the host player simulating the
// body. Otherwise the box goes into the named slot and has no simulating owner.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanDroneDrop(std::string_view droneId, std::string_view boxId,
                                                              std::string_view slotId,
                                                              const std::optional<InventoryPositionDto>& dropPoint,
                                                              std::string_view hostPlayerId) {
    const auto found = _boxes.find(boxId);
    if (found == _boxes.end() || found->second.HeldByDroneId != droneId || !ValidStableId(droneId) ||
        !Finite(dropPoint)) {
        return InvalidEntity();
    }
    const ProductBoxStateDto& box = found->second;
    std::string owner;
    PhysicsPositionDto position = ToPhysics(*dropPoint);
    PhysicsRotationDto rotation = box.Rotation();
    if (!slotId.empty()) {
        std::optional<BoxStorageSlot> slot;
        // The slot's rotation is read only if the lookup succeeded, and an empty result here also
        // stops the next condition before it touches the slot.
        const auto normalized = TryDroneStorage(slotId, slot) ? TryNormalize(slot->Rotation) : std::nullopt;
        if (!normalized || !Finite(slot->Position) || !Near(dropPoint, slot->Position, DroneSlotReach)) {
            return Conflict("货箱格位已变化。");
        }
        // The slot's exact pose replaces the drop point, which had to be within DroneSlotReach of
        // it, so small flight errors do not build up in the rack.
        position = ToPhysics(slot->Position);
        rotation = PhysicsRotationDto{normalized->X, normalized->Y, normalized->Z, normalized->W};
    } else {
        // A ground drop keeps the box's present rotation and needs a valid host, because that
        // player becomes the owner of the body.
        if (!ValidStableId(hostPlayerId)) {
            return InvalidEntity();
        }
        owner = std::string(hostPlayerId);
    }
    std::optional<Shared::PhysicsStateDto> next;
    Multiplayer::Physics::NetworkPhysicsValidationError error{};
    if (!CanIncrement({box.Revision}) ||
        !_physics->TryPlanAuthorityTransfer(box.BoxEntityId, box.PhysicsOwnershipEpoch(), owner, position, rotation,
                                            next, error)) {
        return Conflict("货箱状态已变化。");
    }
    ProductBoxStateDto dropped = box;
    dropped.HeldByDroneId.clear();
    // A ground drop stores an empty id here, which leaves the box loose and open to another
    // pickup.
    dropped.BoxStorageSlotId = std::string(slotId);
    dropped.Physics = next;
    ++dropped.Revision;
    auto commit = NewCommit(Crypto::NewRandomHexId128(), InventoryOperationKind::DroneDrop, std::string(droneId),
                            std::nullopt, dropped);
    auto check = BoxUnchanged(box.BoxEntityId, box.Revision);
    // Only a slot drop depends on the slot staying free until commit; a ground drop needs just the
    // unchanged box.
    if (!slotId.empty()) {
        check = Both(std::move(check), SlotStillFree(std::string(slotId), box.BoxEntityId));
    }
    return Accept(std::move(commit), Staged(std::move(check), [this, dropped] {
                      _boxes.insert_or_assign(dropped.BoxEntityId, dropped);
                      _physics->ApplyReliableState(*dropped.Physics);
                  }));
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
