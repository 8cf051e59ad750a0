// Command dispatch, and picking up, dropping and storing boxes and tools (commands 210 and 211).

#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Multiplayer::Physics::NetworkPhysicsValidationError;
using Shared::InventoryWireContract;
using Shared::NetworkCarryableKind;

namespace {

// The limit for picking up, for reaching a box slot and for returning a tool to its anchor. Free
// drops are measured against other limits in IsWithinDropReach.
constexpr float Reach = InventoryWireContract::MaximumInteractionDistance;

// False for text that is not JSON or not the record; JSON null reads as no request.
template <class T>
bool TryParse(std::string_view payload, std::optional<T>& request) {
    const auto read = Json::Read(payload);
    if (!read.Ok()) {
        return false;
    }
    // Success with an empty optional: the payload null gets past ParseAndPlan's JSON error, so a
    // planner has to test the request before use, as PlanPickup and PlanDrop do by answering
    // Invalid().
    if (read.Root->IsNull()) {
        request.reset();
        return true;
    }
    T record{};
    std::string error;
    if (!Networking::Protocol::Mapping::FromJsonValue(*read.Root, record, error)) {
        return false;
    }
    // Assigned only after the whole record has mapped, so a failed parse leaves the caller's
    // optional untouched.
    request = std::move(record);
    return true;
}

AuthorityCommandPlan JsonInvalid() {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload,
                                        "Inventory request JSON is invalid.");
}

// Parses the request and hands it to `plan`.
template <class T, class F>
AuthorityCommandPlan ParseAndPlan(std::string_view payload, F&& plan) {
    std::optional<T> request;
    if (!TryParse(payload, request)) {
        return JsonInvalid();
    }
    return plan(request);
}

Shared::PhysicsPositionDto ToPhysics(const InventoryPositionDto& position) {
    return {position.X, position.Y, position.Z};
}

Shared::PhysicsRotationDto ToPhysics(const InventoryRotationDto& rotation) {
    return {rotation.X, rotation.Y, rotation.Z, rotation.W};
}

// Works on a copy, so the caller keeps the old state. ProductBox is also the kind of an empty
// slot, which means that an empty HeldEntityId, not the kind, marks free hands. The revision goes
// up by one, 4 to 5 for example, so CanIncrement has to be passed first.
PlayerCarryStateDto Cleared(PlayerCarryStateDto carry) {
    carry.HeldEntityId.clear();
    carry.HeldContentId.clear();
    carry.HeldKind = NetworkCarryableKind::ProductBox;
    ++carry.Revision;
    return carry;
}

// Both records have to agree: the carry slot names the box and its product, and the box names the
// sender as holder. One side alone is not enough.
bool HoldsBox(const PlayerCarryStateDto& carry, const ProductBoxStateDto& box, std::string_view sender) {
    return carry.HeldEntityId == box.BoxEntityId && carry.HeldKind == NetworkCarryableKind::ProductBox &&
           carry.HeldContentId == box.ProductId && box.HeldByPlayerId == sender;
}

}  // namespace

// Chooses the request record and the planner by command id. The pickup and drop planners change no
// stored carry, box or tool themselves; their changes wait in the commit action of the accepted
// plan.
AuthorityCommandPlan InventoryAuthorityRuntime::Plan(std::uint16_t commandTypeId,
                                                     const Commands::AuthorityCommandContext& context,
                                                     std::string_view payload) {
    const std::string& sender = context.TrustedSenderPlayerId();
    if (!ValidStableId(sender)) {
        return Denied("Trusted player identity is invalid.");
    }
    switch (commandTypeId) {
        case InventoryWireContract::PickupCommandTypeId:
            return ParseAndPlan<Shared::PickupInventoryRequestDto>(
                payload, [&](const auto& request) { return PlanPickup(sender, request); });
        // Also covers putting a box into a storage slot and a tool back on its anchor; PlanDrop
        // tells them apart by the request's fields.
        case InventoryWireContract::DropCommandTypeId:
            return ParseAndPlan<Shared::DropInventoryRequestDto>(
                payload, [&](const auto& request) { return PlanDrop(sender, request); });
        case InventoryWireContract::DisposeBoxCommandTypeId:
            return ParseAndPlan<Shared::DisposeBoxRequestDto>(
                payload, [&](const auto& request) { return PlanDispose(sender, request); });
        // Both directions share a record and a planner: ReturnToBox passes true as the last
        // argument, Restock false. PlanRestock gets the whole context instead of just the sender.
        case InventoryWireContract::RestockCommandTypeId:
        case InventoryWireContract::ReturnToBoxCommandTypeId:
            return ParseAndPlan<Shared::RestockInventoryRequestDto>(payload, [&](const auto& request) {
                return PlanRestock(context, request, commandTypeId == InventoryWireContract::ReturnToBoxCommandTypeId);
            });
        case InventoryWireContract::SettlePhysicsCommandTypeId:
            return ParseAndPlan<Shared::SettleProductBoxPhysicsRequestDto>(
                payload, [&](const auto& request) { return PlanSettlePhysics(sender, request); });
        case InventoryWireContract::ClearLaneLabelCommandTypeId:
            return ParseAndPlan<Shared::ClearLaneLabelRequestDto>(
                payload, [&](const auto& request) { return PlanClearLaneLabel(sender, request); });
        default:
            return AuthorityCommandPlan::Reject(AuthorityCommandRejection::UnknownCommandType);
    }
}

std::int32_t InventoryAuthorityRuntime::CartCapacity(std::string_view playerId) const {
    return _drivenCartCapacity ? _drivenCartCapacity(playerId) : 0;
}

// Expects the states as they will be after the commit, with revisions already raised by one and
// Physics set, because the action dereferences it.
Commands::AuthorityCommitAction InventoryAuthorityRuntime::StoreCarryAndBox(PlayerCarryStateDto carry,
                                                                            ProductBoxStateDto box) {
    // The revisions planned from are recovered by subtracting one: a box planned from 7 arrives
    // here as 8 and is checked against 7. The check has to be built before the captures below move
    // carry and box away.
    auto check =
        Both(CarryUnchanged(carry.PlayerId, carry.Revision - 1), BoxUnchanged(box.BoxEntityId, box.Revision - 1));
    // The action owns its copies, so it does not depend on the planner's locals. Carry slot, box
    // and physics change together in it; leaving one out would let the holder, the box and its
    // simulation disagree.
    return Staged(std::move(check), [this, carry = std::move(carry), box = std::move(box)] {
        _carry.insert_or_assign(carry.PlayerId, carry);
        _boxes.insert_or_assign(box.BoxEntityId, box);
        _physics->ApplyReliableState(*box.Physics);
    });
}

Commands::AuthorityCommitAction InventoryAuthorityRuntime::StoreCarryAndTool(PlayerCarryStateDto carry,
                                                                             NetworkCarryableStateDto tool) {
    auto check =
        Both(CarryUnchanged(carry.PlayerId, carry.Revision - 1), ToolUnchanged(tool.EntityId, tool.Revision - 1));
    return Staged(std::move(check), [this, carry = std::move(carry), tool = std::move(tool)] {
        _carry.insert_or_assign(carry.PlayerId, carry);
        _worldCarryables.insert_or_assign(tool.EntityId, tool);
        _physics->ApplyReliableState(*tool.Physics);
    });
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanPickup(
    const std::string& sender, const std::optional<Shared::PickupInventoryRequestDto>& request) {
    // Hands can be filled by something this carry state does not record, so the callback is asked
    // first, before the request is even validated. The message tells the player to put down the
    // held item.
    if (_isCarryExternallyOccupied && _isCarryExternallyOccupied(sender)) {
        return Conflict("请先放下手持物品");
    }
    if (!request || !ValidRequest(request->RequestId) || !ValidStableId(request->EntityId)) {
        return Invalid();
    }
    if (const auto tool = _worldCarryables.find(request->EntityId); tool != _worldCarryables.end()) {
        return PlanToolPickup(sender, *request, tool->second);
    }
    const auto found = _boxes.find(request->EntityId);
    if (found == _boxes.end()) {
        return InvalidEntity();
    }
    const ProductBoxStateDto& box = found->second;
    if (box.IsInBoxStorage() && !TryStorageSlot(box.BoxStorageSlotId, true)) {
        return Conflict("货箱架当前不可用。");
    }
    const PlayerCarryStateDto carry = GetCarry(sender);
    // The client names the revisions it acted on. If it saw the box at 7 and another commit has
    // made it 8, the pickup is refused instead of acting on a stale view.
    if (carry.Revision != request->ExpectedCarryRevision || box.Revision != request->ExpectedEntityRevision) {
        return Conflict("Carry slot or entity revision changed.");
    }
    // A box can be held by a player, an employee or a drone, so all three must be empty as well as
    // the sender's own slot.
    if (!carry.HeldEntityId.empty() || !box.HeldByPlayerId.empty() || !box.HeldByEmployeeId.empty() ||
        !box.HeldByDroneId.empty()) {
        return Conflict("Carry slot or entity is occupied.");
    }
    // The live pose, not box.Physics, is used for the reach test and then as the pose of the
    // transfer, so the planned pickup starts from where the box is now.
    const auto live = LiveState(box.BoxEntityId);
    if (!live) {
        return InvalidEntity();
    }
    if (!IsNear(sender, live->Position, Reach)) {
        return Denied("Player is too far from the carryable.");
    }
    if (!CanIncrement({carry.Revision, box.Revision})) {
        return Conflict("Carryable revision or physics epoch exhausted.");
    }
    // Only plans the transfer; the result reaches the physics side when StoreCarryAndBox applies
    // it. A refusal ends the pickup before any new state is built.
    std::optional<Shared::PhysicsStateDto> next;
    NetworkPhysicsValidationError error{};
    if (!_physics->TryPlanAuthorityTransfer(box.BoxEntityId, live->AuthorityEpoch, "", live->Position, live->Rotation,
                                            next, error)) {
        return Conflict("Physics authority changed.");
    }
    PlayerCarryStateDto nextCarry = carry;
    nextCarry.HeldEntityId = box.BoxEntityId;
    nextCarry.HeldKind = NetworkCarryableKind::ProductBox;
    nextCarry.HeldContentId = box.ProductId;
    ++nextCarry.Revision;
    ProductBoxStateDto nextBox = box;
    nextBox.HeldByPlayerId = sender;
    nextBox.BoxStorageSlotId.clear();
    nextBox.Physics = next;
    ++nextBox.Revision;
    // The slot is read from box, since nextBox has already lost it. The index serves boxes lifted
    // out of a cart column, and is passed on for the others too.
    const std::int32_t formerCartIndex = InventoryWireContract::CartIndex(box.BoxStorageSlotId);
    auto commit = NewCommit(request->RequestId, InventoryOperationKind::Pickup, sender, nextCarry, nextBox);
    auto plan = Accept(std::move(commit), StoreCarryAndBox(nextCarry, nextBox));
    return LowerCartColumnAfterRemoval(sender, formerCartIndex, std::move(plan));
}

// PlanPickup has already checked the request's ids and the external occupancy. What differs from a
// box: no storage slot, no employee or drone holder, and no cart column to lower.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanToolPickup(const std::string& sender,
                                                               const Shared::PickupInventoryRequestDto& request,
                                                               const NetworkCarryableStateDto& tool) {
    const PlayerCarryStateDto carry = GetCarry(sender);
    if (carry.Revision != request.ExpectedCarryRevision || tool.Revision != request.ExpectedEntityRevision) {
        return Conflict("Carry slot or entity revision changed.");
    }
    if (!carry.HeldEntityId.empty() || !tool.HeldByPlayerId.empty()) {
        return Conflict("Carry slot or entity is occupied.");
    }
    const auto live = LiveState(tool.EntityId);
    if (!live) {
        return InvalidEntity();
    }
    if (!IsNear(sender, live->Position, Reach)) {
        return Denied("Player is too far from the carryable.");
    }
    if (!CanIncrement({carry.Revision, tool.Revision})) {
        return Conflict("Carryable revision or physics epoch exhausted.");
    }
    std::optional<Shared::PhysicsStateDto> next;
    NetworkPhysicsValidationError error{};
    if (!_physics->TryPlanAuthorityTransfer(tool.EntityId, live->AuthorityEpoch, "", live->Position, live->Rotation,
                                            next, error)) {
        return Conflict("Physics authority changed.");
    }
    PlayerCarryStateDto nextCarry = carry;
    nextCarry.HeldEntityId = tool.EntityId;
    nextCarry.HeldKind = tool.Kind;
    nextCarry.HeldContentId = tool.ContentId;
    ++nextCarry.Revision;
    NetworkCarryableStateDto nextTool = tool;
    nextTool.HeldByPlayerId = sender;
    nextTool.Physics = next;
    nextTool.IsStored = false;
    ++nextTool.Revision;
    auto commit = NewCommit(request.RequestId, InventoryOperationKind::Pickup, sender, nextCarry, nextTool);
    return Accept(std::move(commit), StoreCarryAndTool(nextCarry, nextTool));
}

// Accepts a drop near the position known for the player, or else near the position the request
// claims for the player. The claim counts only if it is itself within MaximumDropDistance of the
// known position, so it can widen the reach but not move the player freely.
bool InventoryAuthorityRuntime::IsWithinDropReach(std::string_view playerId,
                                                  const Shared::DropInventoryRequestDto& request) const {
    if (IsNear(playerId, request.Position, InventoryWireContract::MaximumDropDistance)) {
        return true;
    }
    const auto& claim = request.PlayerPosition;
    if (!claim || !IsNear(playerId, claim, InventoryWireContract::MaximumDropDistance)) {
        return false;
    }
    // Converted to double before subtracting, and compared as squares to avoid a root. Offsets of
    // 2, 1 and 2 give 4 + 1 + 4 = 9, in reach when ClaimedDropReach is 3 or more; the edge itself
    // counts.
    const double dx = static_cast<double>(request.Position.X) - claim->X;
    const double dy = static_cast<double>(request.Position.Y) - claim->Y;
    const double dz = static_cast<double>(request.Position.Z) - claim->Z;
    const double reach = ClaimedDropReach;
    return dx * dx + dy * dy + dz * dz <= reach * reach;
}

// Sorts a drop into a tool drop, a box put in a storage slot from the hands or straight from a
// cart, or a box set down in the world. Validation comes first, then revisions, then possession,
// then distance.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanDrop(
    const std::string& sender, const std::optional<Shared::DropInventoryRequestDto>& request) {
    if (!request) {
        return Invalid();
    }
    const auto tool = _worldCarryables.find(request->EntityId);
    const bool isTool = tool != _worldCarryables.end();
    const bool toSlot = !request->BoxStorageSlotId.empty();
    const auto rotation = TryNormalize(request->Rotation);
    // A box slot and ReturnToStorage exclude each other, and a tool cannot go into a box slot. A
    // rotation that cannot be normalised is refused here, which is what makes the later uses of
    // *rotation valid.
    if (!ValidRequest(request->RequestId) || !ValidStableId(request->EntityId) || !Finite(request->Position) ||
        (request->PlayerPosition && !Finite(request->PlayerPosition)) || !rotation ||
        (toSlot && request->ReturnToStorage) || (toSlot && isTool)) {
        return Invalid();
    }
    if (isTool) {
        return PlanToolDrop(sender, *request, *rotation, tool->second);
    }
    if (request->ReturnToStorage) {
        return Denied("Only registered tools can be stored.");
    }
    const auto found = _boxes.find(request->EntityId);
    if (found == _boxes.end()) {
        return InvalidEntity();
    }
    const ProductBoxStateDto& box = found->second;
    const PlayerCarryStateDto carry = GetCarry(sender);
    if (carry.Revision != request->ExpectedCarryRevision || box.Revision != request->ExpectedEntityRevision) {
        return Conflict("Carry slot or entity revision changed.");
    }
    // A box on a cart may go to a slot with empty hands, so only this case skips HoldsBox; without
    // a slot in the request the sender must be holding the box.
    const bool fromCart = toSlot && carry.HeldEntityId.empty() && box.IsOnPlayerCart(CartCapacity(sender));
    if (!fromCart && !HoldsBox(carry, box, sender)) {
        return Denied("Player does not hold the requested carryable.");
    }
    // Storing uses the slot's own pose and access point, so the request's position is not tested
    // for reach.
    if (toSlot) {
        return PlanStoreBox(sender, *request, carry, box, fromCart);
    }
    if (!IsWithinDropReach(sender, *request)) {
        return Denied("Drop position is too far from the player.");
    }
    if (!CanIncrement({carry.Revision, box.Revision})) {
        return Conflict("Carryable revision or physics epoch exhausted.");
    }
    // With a simulation host set, that player becomes the owner of dropped boxes; otherwise the
    // one who drops does.
    const std::string owner = _boxSimulationHostPlayerId.empty() ? sender : _boxSimulationHostPlayerId;
    std::optional<Shared::PhysicsStateDto> next;
    NetworkPhysicsValidationError error{};
    // The epoch comes from the box record here, where pickup takes it from the live state.
    // OwnerLimit gets its own message, so the player can tell a full quota from a changed
    // authority.
    if (!_physics->TryPlanAuthorityTransfer(box.BoxEntityId, box.PhysicsOwnershipEpoch(), owner,
                                            ToPhysics(request->Position), ToPhysics(*rotation), next, error)) {
        return Conflict(error == NetworkPhysicsValidationError::OwnerLimit
                            ? "Player already owns the maximum number of active physics entities."
                            : "Physics authority changed.");
    }
    const PlayerCarryStateDto nextCarry = Cleared(carry);
    ProductBoxStateDto nextBox = box;
    nextBox.HeldByPlayerId.clear();
    nextBox.Physics = next;
    ++nextBox.Revision;
    auto commit = NewCommit(request->RequestId, InventoryOperationKind::Drop, sender, nextCarry, nextBox);
    return Accept(std::move(commit), StoreCarryAndBox(nextCarry, nextBox));
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanToolDrop(const std::string& sender,
                                                             const Shared::DropInventoryRequestDto& request,
                                                             const InventoryRotationDto& rotation,
                                                             const NetworkCarryableStateDto& tool) {
    const PlayerCarryStateDto carry = GetCarry(sender);
    if (carry.Revision != request.ExpectedCarryRevision || tool.Revision != request.ExpectedEntityRevision) {
        return Conflict("Carry slot or entity revision changed.");
    }
    if (carry.HeldEntityId != tool.EntityId || carry.HeldKind != tool.Kind || carry.HeldContentId != tool.ContentId ||
        tool.HeldByPlayerId != sender) {
        return Denied("Player does not hold the requested carryable.");
    }
    // The request's pose is the target until a return to storage replaces both parts with the
    // anchor's, so the client cannot choose where a stored tool stands.
    std::optional<Shared::PhysicsPositionDto> position = ToPhysics(request.Position);
    std::optional<Shared::PhysicsRotationDto> targetRotation = ToPhysics(rotation);
    if (request.ReturnToStorage) {
        const auto anchor = _toolStorage.find(tool.EntityId);
        if (anchor == _toolStorage.end()) {
            return InvalidEntity();
        }
        position = anchor->second.Position;
        targetRotation = anchor->second.Rotation;
        if (!IsNear(sender, position, Reach)) {
            return Denied("Player is too far from the tool storage anchor.");
        }
    } else if (!IsWithinDropReach(sender, request)) {
        return Denied("Drop position is too far from the player.");
    }
    if (!CanIncrement({carry.Revision, tool.Revision})) {
        return Conflict("Carryable revision or physics epoch exhausted.");
    }
    // Three cases: a stored tool has no owner, a tool with persistent host physics goes to the
    // simulation host if one is set, and any other goes to the sender. A dropped box, by contrast,
    // goes to the host whenever there is one.
    std::string owner = sender;
    if (request.ReturnToStorage) {
        owner.clear();
    } else if (!_boxSimulationHostPlayerId.empty() && InventoryWireContract::UsesPersistentHostPhysics(&tool)) {
        owner = _boxSimulationHostPlayerId;
    }
    // A tool that has no physics state yet starts from epoch 0.
    const std::uint32_t epoch = tool.Physics ? tool.Physics->AuthorityEpoch : 0;
    std::optional<Shared::PhysicsStateDto> next;
    NetworkPhysicsValidationError error{};
    if (!_physics->TryPlanAuthorityTransfer(tool.EntityId, epoch, owner, position, targetRotation, next, error)) {
        return Conflict(error == NetworkPhysicsValidationError::OwnerLimit
                            ? "Player already owns the maximum number of active physics entities."
                            : "Physics authority changed.");
    }
    const PlayerCarryStateDto nextCarry = Cleared(carry);
    NetworkCarryableStateDto nextTool = tool;
    nextTool.HeldByPlayerId.clear();
    nextTool.Physics = next;
    nextTool.IsStored = request.ReturnToStorage;
    ++nextTool.Revision;
    auto commit = NewCommit(request.RequestId, InventoryOperationKind::Drop, sender, nextCarry, nextTool);
    return Accept(std::move(commit), StoreCarryAndTool(nextCarry, nextTool));
}

// PlanDrop has already matched the revisions and established that the sender holds the box or has
// it on a cart.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanStoreBox(const std::string& sender,
                                                             const Shared::DropInventoryRequestDto& request,
                                                             const PlayerCarryStateDto& carry,
                                                             const ProductBoxStateDto& box, bool fromCart) {
    const std::string& slotId = request.BoxStorageSlotId;
    const auto slot = ValidStableId(slotId) ? TryStorageSlot(slotId, true) : std::nullopt;
    if (!slot) {
        return Denied("货箱格位不存在。");
    }
    if (!IsNear(sender, slot->Access, Reach)) {
        return Denied("请靠近货箱架。");
    }
    for (const auto& [id, other] : _boxes) {
        if (id != box.BoxEntityId && other.BoxStorageSlotId == slotId) {
            return Conflict("格位已占用。");
        }
    }
    // Hands are empty in this case, so carry is left alone and the move is planned as
    // CartBoxStored. The target must not be a cart slot, which an index of 0 or more marks.
    if (fromCart) {
        if (InventoryWireContract::CartIndex(slotId) >= 0) {
            return Denied("请瞄准货箱柜的空格。");
        }
        auto move =
            PlanStoredBoxMove(sender, box, slotId, slot, InventoryOperationKind::CartBoxStored, request.RequestId);
        return LowerCartColumnAfterRemoval(sender, InventoryWireContract::CartIndex(box.BoxStorageSlotId),
                                           std::move(move));
    }
    const auto rotation = TryNormalize(slot->Rotation);
    std::optional<Shared::PhysicsStateDto> next;
    NetworkPhysicsValidationError error{};
    // The order of the tests matters: rotation is dereferenced in the last one only after it is
    // known to exist. All three failures share one message.
    if (!CanIncrement({carry.Revision, box.Revision}) || !rotation ||
        !_physics->TryPlanAuthorityTransfer(box.BoxEntityId, box.PhysicsOwnershipEpoch(), "", ToPhysics(slot->Position),
                                            ToPhysics(*rotation), next, error)) {
        return Conflict("货箱状态已变化。");
    }
    const PlayerCarryStateDto nextCarry = Cleared(carry);
    ProductBoxStateDto nextBox = box;
    nextBox.HeldByPlayerId.clear();
    nextBox.BoxStorageSlotId = slotId;
    nextBox.Physics = next;
    ++nextBox.Revision;
    auto commit = NewCommit(request.RequestId, InventoryOperationKind::Drop, sender, nextCarry, nextBox);
    return Accept(std::move(commit), StoreCarryAndBox(nextCarry, nextBox));
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
