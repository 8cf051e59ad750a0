// Construction, the shared checks and the import of a world with its consistency checks.

#include <cmath>
#include <limits>
#include <set>

#include "core/foundation/errors.hpp"
#include "features/inventory/shared/inventory_capacity_rules.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/multiplayer/physics/network_physics_measures.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Foundation::ArgumentError;
using Multiplayer::Physics::NetworkPhysicsPolicy;
using Shared::InventoryWireContract;

namespace {

// Builds the inventory state from a saved world and refuses the world with an exception as soon as
// one part contradicts another. The constructor prepares the physics policies and services and
// then imports. The import fills the maps in a fixed order, because later checks read earlier
// results: capacity percentage and product rules first, then carry slots, boxes and tools, then
// the check that holders and carry slots agree, and last the shelves. Boxes and tools are also
// registered with the physics service, which is undone if the import fails. The small checks for
// ids, positions, rotations and distances serve the import and the command planners.
[[noreturn]] void Fail(const char* message, const char* paramName = "snapshot") {
    throw ArgumentError(message, paramName);
}

// Accepts a position with finite coordinates inside a sphere around the origin, its surface
// included. With limit L, (L, 0, 0) passes and (L, L, 0) fails, since 2L² is more than L².
template <class P>
bool FinitePosition(const std::optional<P>& position) noexcept {
    if (!position || !std::isfinite(position->X) || !std::isfinite(position->Y) || !std::isfinite(position->Z)) {
        return false;
    }
    // The squares are taken in double, because the square of a large float can overflow the float
    // range.
    const double x = position->X;
    const double y = position->Y;
    const double z = position->Z;
    const double limit = InventoryAuthorityRuntime::MaximumWorldPositionMagnitude;
    return x * x + y * y + z * z <= limit * limit;
}

// The unit rotation by the physics measures' rule (finite, not degenerate), in the caller's record type.
template <class R>
std::optional<R> Normalized(const std::optional<R>& rotation) noexcept {
    if (!rotation) {
        return std::nullopt;
    }
    // The values are copied into the record type the measures take, and the result is copied back,
    // so one rule serves both rotation types.
    const auto unit = Multiplayer::Physics::Measures::CheckRotation(
        Multiplayer::Physics::NetworkPhysicsRotationDto{rotation->X, rotation->Y, rotation->Z, rotation->W});
    if (!unit) {
        return std::nullopt;
    }
    R result;
    result.X = unit->X;
    result.Y = unit->Y;
    result.Z = unit->Z;
    result.W = unit->W;
    return result;
}

// For optional references, where an empty id means there is none.
bool EmptyOrStable(std::string_view id) noexcept { return id.empty() || InventoryWireContract::IsValidStableId(id); }

}  // namespace

bool InventoryAuthorityRuntime::ValidStableId(std::string_view value) noexcept {
    return InventoryWireContract::IsValidStableId(value);
}

// The limit is in bytes, not characters, so text outside ASCII reaches it sooner: a Chinese
// character usually takes three bytes in UTF-8.
bool InventoryAuthorityRuntime::ValidRequest(std::string_view requestId) noexcept {
    return !Foundation::Text::IsNullOrWhiteSpace(requestId) && requestId.size() <= MaximumCommandRequestIdBytes;
}

// The same rule as ValidRequest with a separate length limit; the shelf planners use this one.
bool InventoryAuthorityRuntime::ValidSystemRequest(std::string_view requestId) noexcept {
    return !Foundation::Text::IsNullOrWhiteSpace(requestId) && requestId.size() <= MaximumSystemRequestIdBytes;
}

bool InventoryAuthorityRuntime::Finite(const std::optional<InventoryPositionDto>& position) noexcept {
    return FinitePosition(position);
}

bool InventoryAuthorityRuntime::Finite(const std::optional<Shared::PhysicsPositionDto>& position) noexcept {
    return FinitePosition(position);
}

// Empty for a missing or degenerate rotation, so test the result before reading it.
std::optional<InventoryRotationDto> InventoryAuthorityRuntime::TryNormalize(
    const std::optional<InventoryRotationDto>& rotation) noexcept {
    return Normalized(rotation);
}

std::optional<Shared::PhysicsRotationDto> InventoryAuthorityRuntime::TryNormalize(
    const std::optional<Shared::PhysicsRotationDto>& rotation) noexcept {
    return Normalized(rotation);
}

// Lets a caller refuse a change before a revision would go past its maximum. One exhausted
// revision is enough for false; an empty list gives true.
bool InventoryAuthorityRuntime::CanIncrement(std::initializer_list<std::uint32_t> revisions) noexcept {
    for (const auto revision : revisions) {
        if (revision == MaximumRevision) {
            return false;
        }
    }
    return true;
}

bool InventoryAuthorityRuntime::IsNear(std::string_view playerId, const std::optional<InventoryPositionDto>& target,
                                       float maximum) const {
    if (!Finite(target)) {
        return false;
    }
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // An unknown player or a position that is not finite counts as not near, so a distance check
    // fails closed.
    if (!_positions->TryGetPlayerPosition(playerId, x, y, z) || !std::isfinite(x) || !std::isfinite(y) ||
        !std::isfinite(z)) {
        return false;
    }
    const double dx = static_cast<double>(target->X) - x;
    const double dy = static_cast<double>(target->Y) - y;
    const double dz = static_cast<double>(target->Z) - z;
    const double limit = maximum;
    // Compares squares to avoid the root, and the limit itself still counts as near: an offset of
    // (3, 0, 4) with a maximum of 5 gives 25 <= 25.
    return dx * dx + dy * dy + dz * dz <= limit * limit;
}

bool InventoryAuthorityRuntime::IsNear(std::string_view playerId,
                                       const std::optional<Shared::PhysicsPositionDto>& target, float maximum) const {
    if (!target) {
        return false;
    }
    return IsNear(playerId, InventoryPositionDto{target->X, target->Y, target->Z}, maximum);
}

// Returns a copy, so changing it does not change the stored slot. A player without a slot gets an
// empty record with the id filled in, and nothing is added to _carry.
PlayerCarryStateDto InventoryAuthorityRuntime::GetCarry(std::string_view playerId) const {
    const auto found = _carry.find(playerId);
    if (found != _carry.end()) {
        return found->second;
    }
    PlayerCarryStateDto empty;
    empty.PlayerId = std::string(playerId);
    return empty;
}

InventoryAuthorityRuntime::InventoryAuthorityRuntime(const std::optional<InventorySnapshotDto>& initialWorld,
                                                     std::shared_ptr<IInventoryPlayerPositionSource> positions,
                                                     std::shared_ptr<PhysicsService> physics)
    : _physicsPolicy(std::make_shared<NetworkPhysicsPolicy>()),
      _boxPhysicsPolicy(std::make_shared<NetworkPhysicsPolicy>()),
      _createdBoxPhysicsPolicy(std::make_shared<NetworkPhysicsPolicy>()) {
    // Boxes get a policy of their own so that they do not use up a player's limit of owned
    // entities.
    _boxPhysicsPolicy->CountsTowardsOwnerLimit = false;
    // A new box may appear up to 10 m from where its first frame puts it.
    _createdBoxPhysicsPolicy->CountsTowardsOwnerLimit = false;
    _createdBoxPhysicsPolicy->InitialPositionJump = 10.0f;
    // Checked here because IsNear uses _positions without a null test.
    if (!positions) {
        throw Foundation::ArgumentNullError("positions");
    }
    _positions = std::move(positions);
    // A service passed in may be shared with others; without one the runtime creates its own.
    _physics = physics ? std::move(physics) : std::make_shared<PhysicsService>();
    if (!initialWorld) {
        throw Foundation::ArgumentNullError("initialWorld");
    }
    Import(*initialWorld, false);
}

void InventoryAuthorityRuntime::Import(const InventorySnapshotDto& snapshot, bool restoringDeliveryBurst) {
    // A refused world leaves a shared physics service as it was.
    std::vector<std::string> registered;
    try {
        ImportInto(snapshot, restoringDeliveryBurst, registered);
    } catch (...) {
        // The list is filled during the import, so after a failure it holds just the ids this call
        // registered, and other entities in the service stay. If the constructor fails, the
        // half-filled maps go away with the object, but a shared service lives on.
        for (const auto& id : registered) {
            _physics->RemoveEntity(id);
        }
        throw;
    }
}

// Expects empty maps. Nothing is cleared here, and a carry slot, box, tool or shelf whose id is
// already present is reported as a repeat.
void InventoryAuthorityRuntime::ImportInto(const InventorySnapshotDto& snapshot, bool restoringDeliveryBurst,
                                           std::vector<std::string>& registered) {
    // Must be stored before the shelves are read, because ValidateShelf works out lane capacities
    // from it.
    if (!Shared::InventoryCapacityRules::ValidPercent(snapshot.ShelfCapacityPercent)) {
        Fail("Invalid saved shelf percent.", "");
    }
    _shelfCapacityPercent = snapshot.ShelfCapacityPercent;

    if (!snapshot.Products.empty()) {
        for (const auto& rule : snapshot.Products) {
            if (!ValidStableId(rule.ProductId) || rule.ShelfCapacity <= 0 ||
                !_products.emplace(rule.ProductId, rule).second) {
                Fail("Inventory world contains an invalid or duplicate product rule.");
            }
        }
    } else {
        // Without product rules they are derived from the boxes, with box capacity taken as shelf
        // capacity. Two boxes of one product with capacity 12 agree; 12 and 10 fail. Shelves add
        // no rules, so a lane with a product that no box has is refused later.
        for (const auto& box : snapshot.Boxes) {
            if (!ValidStableId(box.ProductId) || box.Capacity <= 0) {
                Fail("Inventory world cannot derive a legacy product rule.");
            }
            const auto [rule, created] = _products.emplace(
                box.ProductId, Shared::InventoryProductRuleDto{box.ProductId, box.StorageType, box.Capacity});
            if (!created &&
                (rule->second.StorageType != box.StorageType || rule->second.ShelfCapacity != box.Capacity)) {
                Fail("Legacy product boxes disagree about their product rule.");
            }
        }
    }

    // Just the form of the held id is checked here. Whether it exists is settled after boxes and
    // tools are loaded.
    for (const auto& slot : snapshot.CarrySlots) {
        if (!ValidStableId(slot.PlayerId) || !EmptyOrStable(slot.HeldEntityId) ||
            !_carry.emplace(slot.PlayerId, slot).second) {
            Fail("Inventory world contains an invalid or duplicate player carry slot.");
        }
    }

    std::set<std::string, Foundation::Text::Utf16OrdinalLess> storageSlots;
    for (const auto& box : snapshot.Boxes) {
        ValidateBox(box);
        // Two boxes cannot share a slot; boxes without a slot are left out of the test.
        if (!box.BoxStorageSlotId.empty() && !storageSlots.insert(box.BoxStorageSlotId).second) {
            Fail("Repeated box storage slot.", "");
        }
        ProductBoxStateDto copy = box;
        // Reading through both optionals relies on ValidateBox having passed, which requires
        // physics data and a usable rotation.
        copy.Physics->Rotation = *TryNormalize(box.Physics->Rotation);
        if (!_boxes.emplace(copy.BoxEntityId, copy).second) {
            Fail("Inventory world repeats a box entity ID.");
        }
        _physics->RegisterEntity(*copy.Physics, _boxPhysicsPolicy);
        // Noted after the registration succeeds, so a failed registration is not undone by
        // removing an id this call did not add.
        registered.push_back(copy.BoxEntityId);
    }

    for (const auto& tool : snapshot.WorldCarryables) {
        ValidateWorldCarryable(tool);
        // Boxes and tools share one id space: both are registered by id with the same physics
        // service, and carry slots find their item by id alone.
        if (_boxes.contains(tool.EntityId) || !_worldCarryables.emplace(tool.EntityId, tool).second) {
            Fail("Inventory world repeats a carryable entity ID.");
        }
        std::shared_ptr<NetworkPhysicsPolicy> policy = _physicsPolicy;
        // Tools with persistent host physics share the box policy and so do not count towards the
        // owner limit. Other tools use the normal policy, except during a burst restore.
        if (InventoryWireContract::UsesPersistentHostPhysics(&tool)) {
            policy = _boxPhysicsPolicy;
        } else if (restoringDeliveryBurst) {
            policy = std::make_shared<NetworkPhysicsPolicy>();
            // Lifts the owner limit for this restore, so that many tools with the same owner can
            // be registered. The policy is a new object, so the shared one keeps its limit.
            policy->MaximumOwnedEntitiesPerPeer = std::numeric_limits<std::int32_t>::max();
        }
        _physics->RegisterEntity(*tool.Physics, policy);
        registered.push_back(tool.EntityId);
    }

    // Has to come after both loops above, because it looks up each held id among the boxes and the
    // tools.
    ValidateCarryOwnershipConsistency();

    for (const auto& shelf : snapshot.Shelves) {
        ValidateShelf(shelf);
        Shared::ShelfFixtureStateDto copy = shelf;
        // ValidateShelf does not look at the capacity of a lane without a product, so a leftover
        // value is cleared here. Newly created shelves start with zeros too.
        for (auto& lane : copy.Lanes) {
            if (Foundation::Text::IsNullOrWhiteSpace(lane.ProductId)) {
                lane.Capacity = 0;
            }
        }
        if (!_shelves.emplace(copy.ShelfEntityId, std::move(copy)).second) {
            Fail("Inventory world repeats a shelf entity ID.");
        }
    }
}

// Needs _products to be complete, since the box is compared with its product rule.
void InventoryAuthorityRuntime::ValidateBox(const ProductBoxStateDto& box) const {
    const auto fail = [] {
        Fail("Inventory world contains a product box that disagrees with its ProductDefinition rule.", "");
    };
    if (!Shared::InventoryBoxStorageRules::IsValid(&box) || !box.HasValidDeliveryColumn() ||
        !ValidStableId(box.BoxEntityId) || !ValidStableId(box.ProductId)) {
        fail();
    }
    const bool employee = !box.HeldByEmployeeId.empty();
    const bool drone = !box.HeldByDroneId.empty();
    // A box held by an employee or a drone has exactly one holder: not both, no player as well,
    // and no player owning its physics.
    if (employee || drone) {
        const std::string& holder = drone ? box.HeldByDroneId : box.HeldByEmployeeId;
        if (!ValidStableId(holder) || (employee && drone) || !box.HeldByPlayerId.empty() ||
            !box.PhysicsOwnerPlayerId().empty()) {
            fail();
        }
    }
    // Both ends are allowed, so an emptied box with 0 left is still a valid box.
    if (box.Capacity <= 0 || box.RemainingQuantity < 0 || box.RemainingQuantity > box.Capacity) {
        fail();
    }
    const auto rule = _products.find(box.ProductId);
    // The box capacity must equal the plain rule value. The shelf percentage applies to lanes, not
    // to boxes.
    if (rule == _products.end() || rule->second.StorageType != box.StorageType ||
        rule->second.ShelfCapacity != box.Capacity) {
        fail();
    }
    const std::string owner = box.PhysicsOwnerPlayerId();
    // A box is either in a player's hands or simulated by an owner, not both. An owner also needs
    // an ownership epoch above 0.
    if (!EmptyOrStable(box.HeldByPlayerId) || !EmptyOrStable(owner) ||
        (!box.HeldByPlayerId.empty() && !owner.empty()) || (!owner.empty() && box.PhysicsOwnershipEpoch() == 0)) {
        fail();
    }
    if (!box.Physics || box.Physics->EntityId != box.BoxEntityId ||
        box.Physics->SimulationMode != Shared::PhysicsSimulationMode::OwnerSimulated ||
        !Finite(box.Physics->Position) || !TryNormalize(box.Physics->Rotation)) {
        fail();
    }
}

void InventoryAuthorityRuntime::ValidateWorldCarryable(const NetworkCarryableStateDto& tool) {
    const auto fail = [] { Fail("Inventory world contains an invalid non-box carryable.", ""); };
    if (tool.Kind != Shared::NetworkCarryableKind::Tool || !ValidStableId(tool.EntityId) ||
        !ValidStableId(tool.ContentId) || !EmptyOrStable(tool.HeldByPlayerId) || !tool.Physics) {
        fail();
    }
    const auto& physics = *tool.Physics;
    // Being stored is reserved for tools with persistent host physics, and a stored tool has
    // neither a holder nor a simulation owner.
    if (tool.IsStored && (!InventoryWireContract::UsesPersistentHostPhysics(&tool) || !tool.HeldByPlayerId.empty() ||
                          !physics.SimulationOwnerPeerId.empty())) {
        fail();
    }
    if (physics.EntityId != tool.EntityId || physics.SimulationMode != Shared::PhysicsSimulationMode::OwnerSimulated ||
        (!tool.HeldByPlayerId.empty() && !physics.SimulationOwnerPeerId.empty()) ||
        (!physics.SimulationOwnerPeerId.empty() && physics.AuthorityEpoch == 0)) {
        fail();
    }
}

void InventoryAuthorityRuntime::ValidateShelf(const Shared::ShelfFixtureStateDto& shelf) const {
    if (!ValidStableId(shelf.ShelfEntityId) || !Finite(shelf.Position)) {
        Fail("Inventory world contains an invalid shelf.", "");
    }
    // The set belongs to one shelf, so lane ids must be unique within a shelf but may repeat on
    // another.
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> laneIds;
    for (const auto& lane : shelf.Lanes) {
        if (!ValidStableId(lane.LaneId) || !laneIds.insert(lane.LaneId).second || lane.Quantity < 0) {
            Fail("Inventory world contains an invalid shelf lane.", "");
        }
        // A lane without a product must hold nothing. The remaining checks are skipped, since
        // there is no rule to compare with.
        if (Foundation::Text::IsNullOrWhiteSpace(lane.ProductId)) {
            if (lane.Quantity != 0) {
                Fail("Inventory world contains an invalid shelf lane.", "");
            }
            continue;
        }
        if (!ValidStableId(lane.ProductId)) {
            Fail("Inventory world contains an invalid shelf lane.", "");
        }
        const auto rule = _products.find(lane.ProductId);
        // The lane's saved capacity must be what the rule gives at the saved percentage, so both
        // have to be changed together. A full lane, with quantity equal to capacity, is accepted.
        if (rule == _products.end() || rule->second.StorageType != shelf.StorageType ||
            lane.Capacity !=
                Shared::InventoryCapacityRules::Effective(rule->second.ShelfCapacity, _shelfCapacityPercent) ||
            lane.Quantity > lane.Capacity) {
            Fail("Inventory shelf lane disagrees with its ProductDefinition rule.", "");
        }
    }
}

// Checks the link from both sides: each filled slot must name an item that names the player back,
// and each item held by a player must be named by that player's slot. Two boxes claiming one
// player therefore fail, because a slot holds one id.
void InventoryAuthorityRuntime::ValidateCarryOwnershipConsistency() {
    for (auto& [playerId, slot] : _carry) {
        // An empty slot is brought to one standard form, so leftover content or kind from the save
        // does not linger.
        if (slot.HeldEntityId.empty()) {
            slot.HeldContentId.clear();
            slot.HeldKind = Shared::NetworkCarryableKind::ProductBox;
            continue;
        }
        const auto box = _boxes.find(slot.HeldEntityId);
        if (box != _boxes.end()) {
            // A wrong kind or missing content is filled in from the box itself. Kind ProductBox
            // with another product's id is not repaired and fails just below.
            if (slot.HeldKind != Shared::NetworkCarryableKind::ProductBox || slot.HeldContentId.empty()) {
                slot.HeldKind = Shared::NetworkCarryableKind::ProductBox;
                slot.HeldContentId = box->second.ProductId;
            }
            if (box->second.HeldByPlayerId != playerId || slot.HeldContentId != box->second.ProductId) {
                Fail("Inventory world has a mismatched box carry slot.", "");
            }
            continue;
        }
        const auto tool = _worldCarryables.find(slot.HeldEntityId);
        // Tools get no such repair: kind, content and holder must all match the slot as saved.
        if (tool == _worldCarryables.end() || tool->second.Kind != slot.HeldKind ||
            tool->second.ContentId != slot.HeldContentId || tool->second.HeldByPlayerId != playerId) {
            Fail("Inventory world has a dangling or mismatched player carry slot.", "");
        }
    }
    // The loop above starts from the slots and cannot notice a box whose holder has no slot or
    // carries something else; this one starts from the boxes.
    for (const auto& [boxId, box] : _boxes) {
        if (box.HeldByPlayerId.empty()) {
            continue;
        }
        const auto slot = _carry.find(box.HeldByPlayerId);
        if (slot == _carry.end() || slot->second.HeldEntityId != boxId) {
            Fail("Inventory world has a held box without the matching carry slot.", "");
        }
    }
    // The same reverse check for tools, which the box loop does not cover.
    for (const auto& [toolId, tool] : _worldCarryables) {
        if (tool.HeldByPlayerId.empty()) {
            continue;
        }
        const auto slot = _carry.find(tool.HeldByPlayerId);
        if (slot == _carry.end() || slot->second.HeldEntityId != toolId) {
            Fail("Inventory world has a held carryable without the matching carry slot.", "");
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
