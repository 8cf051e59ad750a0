/*
 * Checks inventory records before the replica may rely on them, and looks up boxes, carryables,
 * shelves, lanes and carry slots in the mirrored state. ValidateSnapshot is the entry for a whole
 * world: it settles the product rules first, then checks boxes, world carryables, shelves and
 * carry slots against them, and last compares holders with carry slots in both directions. The
 * smaller checks take their rules as arguments, so they can judge a single record as well.
 * Problems are reported through Fail with a message. Some checks also normalise the data they are
 * given, so the snapshot can differ afterwards from what was sent.
 */
#include "features/inventory/client/inventory_replica_validation.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "features/inventory/client/inventory_validation_terms.hpp"
#include "features/inventory/shared/inventory_capacity_rules.hpp"
#include "features/inventory/shared/inventory_stocking_profile.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

using namespace Shared;
using namespace Detail;
using Kind = InventoryOperationKind;

// The limit applies to each component, includes exactly 10000 and holds for both signs. NaN and
// infinities are refused.
bool InventoryReplicaValidation::Finite(float value) noexcept {
    return std::isfinite(value) && std::fabs(value) <= 10000.0f;
}

bool InventoryReplicaValidation::ValidPosition(float x, float y, float z) noexcept {
    if (!Finite(x) || !Finite(y) || !Finite(z)) {
        return false;
    }
    // Limits the distance from the origin to 10000, compared as squares to avoid a root.
    // Components that pass alone can fail together: (8000, 8000, 0) gives 128000000, above
    // 100000000. Doubles keep the sum precise near the limit.
    const double dx = x, dy = y, dz = z;
    return dx * dx + dy * dy + dz * dz <= 100000000.0;
}

bool InventoryReplicaValidation::ValidRotation(float x, float y, float z, float w) noexcept {
    if (!Finite(x) || !Finite(y) || !Finite(z) || !Finite(w)) {
        return false;
    }
    // Only a quaternion too close to zero to give a direction is refused; it does not have to be
    // of unit length. (0, 0, 0, 2) passes with 4, while (0, 0, 0, 0.0005) gives 0.00000025 and
    // fails.
    const double dx = x, dy = y, dz = z, dw = w;
    return dx * dx + dy * dy + dz * dz + dw * dw >= 0.000001;
}

// Compares what a shelf holds and leaves out its id and position, so a shelf that has only moved
// still counts as equal. Lanes are compared by index, so the same lanes in another order are
// different.
bool InventoryReplicaValidation::ShelfContentsEqual(const ShelfFixtureStateDto& a, const ShelfFixtureStateDto& b) {
    if (a.StorageType != b.StorageType || a.Lanes.size() != b.Lanes.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.Lanes.size(); ++i) {
        const auto& x = a.Lanes[i];
        const auto& y = b.Lanes[i];
        if (x.LaneId != y.LaneId || x.ProductId != y.ProductId || x.Quantity != y.Quantity ||
            x.Capacity != y.Capacity || x.Revision != y.Revision) {
            return false;
        }
    }
    return true;
}

InventoryProductRules InventoryReplicaValidation::BuildProductRules(const std::vector<InventoryProductRuleDto>& rules,
                                                                    const std::vector<ProductBoxStateDto>& boxes) {
    // Explicit rules win: once there is one, boxes add nothing, and a product missing from the
    // list has no rule. With both lists empty the result is empty.
    InventoryProductRules result;
    for (const auto& rule : rules) {
        // The insertion runs only after the id and capacity have passed. A repeated product is
        // refused even when both rules are identical.
        if (!Valid(rule.ProductId) || rule.ShelfCapacity < 1 || !result.emplace(rule.ProductId, rule).second) {
            Fail("Inventory snapshot has an invalid or duplicate product rule.");
        }
    }
    if (!rules.empty()) {
        return result;
    }
    // Without explicit rules, the first box of a product sets its storage type and capacity, and
    // later boxes must agree. Two boxes of 24 for one product pass; a further one of 12 fails.
    for (const auto& box : boxes) {
        if (!Valid(box.ProductId) || box.Capacity < 1) {
            Fail("Inventory snapshot cannot derive a legacy product rule.");
        }
        // When the product is already known, emplace leaves the stored rule untouched and returns
        // it, so the comparison below is always against the first box.
        const auto [found, added] =
            result.emplace(box.ProductId, InventoryProductRuleDto{box.ProductId, box.StorageType, box.Capacity});
        if (!added && (found->second.StorageType != box.StorageType || found->second.ShelfCapacity != box.Capacity)) {
            Fail("Legacy product boxes disagree about their product rule.");
        }
    }
    return result;
}

std::optional<InventoryProductRuleDto> InventoryReplicaValidation::FindProductRule(
    const std::vector<InventoryProductRuleDto>& rules, const std::vector<ProductBoxStateDto>& boxes,
    std::string_view productId) {
    // Pairwise duplicate checks: a store lists a few dozen products, and a commit check must not copy them all.
    const InventoryProductRuleDto* found = nullptr;
    // Finds the rule for one product with the same answer and the same errors as
    // BuildProductRules, but without building a map. The loop goes on after a match, because an
    // invalid or repeated rule further down must still be refused.
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const auto& rule = rules[i];
        const auto same = [&rule](const InventoryProductRuleDto& other) { return other.ProductId == rule.ProductId; };
        // Looks only at the entries before this one, so a rule is not compared with itself and
        // each pair is compared once.
        if (!Valid(rule.ProductId) || rule.ShelfCapacity < 1 || std::any_of(rules.begin(), rules.begin() + i, same)) {
            Fail("Inventory snapshot has an invalid or duplicate product rule.");
        }
        if (found == nullptr && rule.ProductId == productId) {
            found = &rule;
        }
    }
    // A list that has rules but not this product gives no rule; the boxes are not used to fill the
    // gap.
    if (!rules.empty()) {
        return found ? std::optional<InventoryProductRuleDto>(*found) : std::nullopt;
    }
    const ProductBoxStateDto* first = nullptr;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& box = boxes[i];
        if (!Valid(box.ProductId) || box.Capacity < 1) {
            Fail("Inventory snapshot cannot derive a legacy product rule.");
        }
        // Every earlier box of the product is compared, which comes to the same as comparing with
        // the first, since the earlier ones have already been found to agree.
        for (std::size_t j = 0; j < i; ++j) {
            const auto& earlier = boxes[j];
            if (earlier.ProductId == box.ProductId &&
                (earlier.StorageType != box.StorageType || earlier.Capacity != box.Capacity)) {
                Fail("Legacy product boxes disagree about their product rule.");
            }
        }
        if (first == nullptr && box.ProductId == productId) {
            first = &box;
        }
    }
    if (first == nullptr) {
        return std::nullopt;
    }
    // Returned by value, so the caller does not depend on the box list staying unchanged. The box
    // capacity serves as the shelf capacity.
    return InventoryProductRuleDto{first->ProductId, first->StorageType, first->Capacity};
}

// ---- Record checks ----

void InventoryReplicaValidation::ValidateBox(const ProductBoxStateDto& box, const InventoryProductRules& rules) {
    // Employees and drones are holders of their own kind, separate from a player who carries the
    // box and from a player who owns its physics.
    const bool employee = !box.HeldByEmployeeId.empty();
    const bool drone = !box.HeldByDroneId.empty();
    const std::string owner = box.PhysicsOwnerPlayerId();
    // Either neither an employee nor a drone holds the box, or exactly one of them does, with a
    // valid id and with no player as holder or physics owner. If both are set, employee != drone
    // is false and the box is refused.
    const bool holdersValid =
        (!employee && !drone) || (employee != drone && Valid(employee ? box.HeldByEmployeeId : box.HeldByDroneId) &&
                                  box.HeldByPlayerId.empty() && owner.empty());
    const auto rule = rules.find(box.ProductId);
    // The box capacity must equal the rule's base capacity. The shelf percentage plays no part
    // here; it applies to lanes only. A product without a rule fails as well.
    const bool ruleMatches = rule != rules.end() && rule->second.StorageType == box.StorageType &&
                             rule->second.ShelfCapacity == box.Capacity;
    // A remaining quantity from 0 to Capacity is allowed, so an empty box is valid. The null test
    // on Physics has to come before the terms that read through it, and the checks after this
    // block rely on it too.
    if (!InventoryBoxStorageRules::IsValid(&box) || !box.HasValidDeliveryColumn() || !Valid(box.BoxEntityId) ||
        !Valid(box.ProductId) || !holdersValid || box.Capacity < 1 || box.RemainingQuantity < 0 ||
        box.RemainingQuantity > box.Capacity || !ruleMatches ||
        (!box.HeldByPlayerId.empty() && !Valid(box.HeldByPlayerId)) || (!owner.empty() && !Valid(owner)) ||
        !box.Physics || box.Physics->EntityId != box.BoxEntityId ||
        box.Physics->SimulationMode != PhysicsSimulationMode::OwnerSimulated) {
        Fail("Inventory box state disagrees with its ProductDefinition rule.");
    }
    if (!ValidPhysicsPosition(box.Physics)) {
        Fail("Inventory box position is invalid.");
    }
    if (!ValidPhysicsRotation(box.Physics)) {
        Fail("Inventory box rotation is invalid.");
    }
    // A box is either in a player's hands or simulated by a player, not both at once.
    if (!box.HeldByPlayerId.empty() && !owner.empty()) {
        Fail("A held inventory box cannot have a physics owner.");
    }
    // Epoch 0 is kept for a box without a physics owner, so an owner with epoch 0 is refused.
    if (!owner.empty() && box.PhysicsOwnershipEpoch() == 0) {
        Fail("An inventory physics owner requires a non-zero epoch.");
    }
}

void InventoryReplicaValidation::ValidateLane(const ShelfLaneStateDto& lane, InventoryStorageType storageType,
                                              const InventoryProductRules& rules, std::int32_t percent) {
    // A product without a rule is passed on as null. That is fine for an unlabelled lane, which
    // needs no rule, and makes a labelled one fail.
    const auto found = rules.find(lane.ProductId);
    ValidateLane(lane, storageType, found == rules.end() ? nullptr : &found->second, percent);
}

void InventoryReplicaValidation::ValidateLane(const ShelfLaneStateDto& lane, InventoryStorageType storageType,
                                              const InventoryProductRuleDto* rule, std::int32_t percent) {
    if (!Valid(lane.LaneId) || lane.Quantity < 0) {
        Fail("Inventory lane state is invalid.");
    }
    // An unlabelled lane must be empty. It returns before the rule and capacity checks, so its
    // Capacity is not looked at here; ValidateSnapshot sets it to 0 later.
    if (Blank(lane.ProductId)) {
        if (lane.Quantity != 0) {
            Fail("Inventory lane state is invalid.");
        }
        return;
    }
    if (!Valid(lane.ProductId)) {
        Fail("Inventory lane state is invalid.");
    }
    // The capacity must be exactly the effective one: with a base of 24 at 125 percent that is 30,
    // so a lane still saying 24 is refused, and its quantity may run from 0 to 30. The percentage
    // is checked before it is used in the calculation.
    if (rule == nullptr || rule->StorageType != storageType || rule->ShelfCapacity < 1 ||
        !InventoryCapacityRules::ValidPercent(percent) ||
        lane.Capacity != InventoryCapacityRules::Effective(rule->ShelfCapacity, percent) ||
        lane.Quantity > lane.Capacity) {
        Fail("Inventory lane state disagrees with its ProductDefinition rule.");
    }
}

void InventoryReplicaValidation::ValidateWorldCarryable(const NetworkCarryableStateDto& carryable) {
    const auto& physics = carryable.Physics;
    // Reading the owner depends on physics being present; without physics the carryable counts as
    // not owned here and is refused by the physics term below.
    const bool held = !carryable.HeldByPlayerId.empty();
    const bool owned = physics && !physics->SimulationOwnerPeerId.empty();
    // Only tools are accepted, since product boxes come in their own list. A stored carryable must
    // use persistent host physics and be neither held nor owned. Held and owned exclude each
    // other, and an owner needs a non-zero epoch, as with boxes. The physics term stands before
    // those that read through the pointer.
    const bool valid =
        carryable.Kind == NetworkCarryableKind::Tool && Valid(carryable.EntityId) && Valid(carryable.ContentId) &&
        (!held || Valid(carryable.HeldByPlayerId)) && physics &&
        (!carryable.IsStored || (InventoryWireContract::UsesPersistentHostPhysics(&carryable) && !held && !owned)) &&
        physics->EntityId == carryable.EntityId && physics->SimulationMode == PhysicsSimulationMode::OwnerSimulated &&
        !(held && owned) && (!owned || physics->AuthorityEpoch != 0);
    if (!valid) {
        Fail("World carryable state is invalid.");
    }
}

void InventoryReplicaValidation::ValidateCarry(PlayerCarryStateDto& carry) {
    // A held entity needs both a valid id and a valid content id; an empty hand needs only the
    // player.
    if (!Valid(carry.PlayerId) ||
        (!carry.HeldEntityId.empty() && (!Valid(carry.HeldEntityId) || !Valid(carry.HeldContentId)))) {
        Fail("Inventory carry state is invalid.");
    }
    // Gives every empty hand the same form, so two of them do not differ through leftover content.
    // A slot that arrives empty but with kind Tool leaves as ProductBox with no content.
    if (carry.HeldEntityId.empty()) {
        carry.HeldContentId.clear();
        carry.HeldKind = NetworkCarryableKind::ProductBox;
    }
}

void InventoryReplicaValidation::ValidateShelf(const ShelfFixtureStateDto& shelf, const InventoryProductRules& rules,
                                               bool lanesRequired, std::int32_t percent) {
    // The storage type is compared as a number because a decoded enum can hold a value outside its
    // named ones; 0 to 2 are accepted. Whether a shelf may have no lanes is the caller's choice.
    if (!Valid(shelf.ShelfEntityId) || !ValidPosition(shelf.Position.X, shelf.Position.Y, shelf.Position.Z) ||
        static_cast<std::uint8_t>(shelf.StorageType) > 2 || (lanesRequired && shelf.Lanes.empty())) {
        Fail("Inventory shelf state is invalid.");
    }
    // Lane ids need to be unique only within their shelf, so two shelves can each have a "lane.1".
    std::set<std::string, std::less<>> laneIds;
    for (const auto& lane : shelf.Lanes) {
        ValidateLane(lane, shelf.StorageType, rules, percent);
        if (!laneIds.insert(lane.LaneId).second) {
            Fail("Inventory shelf repeats a lane.");
        }
    }
}

// ---- Mirror lookups ----

const ProductBoxStateDto* InventoryReplicaValidation::FindBox(std::string_view id) const {
    // The lookups scan the lists and return a pointer into the mirror, or null when nothing
    // matches. Such a pointer must not be kept across a change to the list it came from.
    for (const auto& box : _mirror.Boxes) {
        if (box.BoxEntityId == id) {
            return &box;
        }
    }
    return nullptr;
}

const NetworkCarryableStateDto* InventoryReplicaValidation::FindWorldCarryable(std::string_view id) const {
    for (const auto& carryable : _mirror.WorldCarryables) {
        if (carryable.EntityId == id) {
            return &carryable;
        }
    }
    return nullptr;
}

const ShelfFixtureStateDto* InventoryReplicaValidation::FindShelf(std::string_view id) const {
    for (const auto& shelf : _mirror.Shelves) {
        if (shelf.ShelfEntityId == id) {
            return &shelf;
        }
    }
    return nullptr;
}

const ShelfLaneStateDto* InventoryReplicaValidation::FindLane(std::string_view shelfId, std::string_view laneId) const {
    // An unknown shelf and an unknown lane on a known shelf both give null, so a caller that must
    // tell them apart has to ask FindShelf as well.
    if (const auto* shelf = FindShelf(shelfId)) {
        for (const auto& lane : shelf->Lanes) {
            if (lane.LaneId == laneId) {
                return &lane;
            }
        }
    }
    return nullptr;
}

const PlayerCarryStateDto* InventoryReplicaValidation::FindCarry(std::string_view playerId) const {
    for (const auto& carry : _mirror.CarrySlots) {
        if (carry.PlayerId == playerId) {
            return &carry;
        }
    }
    return nullptr;
}

// ---- Snapshots ----

void InventoryReplicaValidation::ValidateSnapshot(InventorySnapshotDto* snapshotPointer) {
    // The percentage is checked before anything else because every labelled lane is measured
    // against it later.
    if (snapshotPointer == nullptr || !InventoryCapacityRules::ValidPercent(snapshotPointer->ShelfCapacityPercent)) {
        Fail("Inventory snapshot is missing or capacity invalid.");
    }
    InventorySnapshotDto& snapshot = *snapshotPointer;
    // The rules must be built before Products is cleared, since they are read from it. Writing
    // them back gives a snapshot that came without rules an explicit list derived from its boxes.
    const auto rules = BuildProductRules(snapshot.Products, snapshot.Boxes);
    snapshot.Products.clear();
    for (const auto& [id, rule] : rules) {
        snapshot.Products.push_back(rule);
    }
    // Puts the products in a fixed order that does not depend on how they were sent. UTF-16 order
    // can differ from byte order: U+1F600 starts with the unit D83D and sorts before U+FF01, while
    // in UTF-8 its first byte F0 sorts after EF.
    std::sort(snapshot.Products.begin(), snapshot.Products.end(),
              [](const InventoryProductRuleDto& a, const InventoryProductRuleDto& b) {
                  return Foundation::Text::Utf16OrdinalLess{}(a.ProductId, b.ProductId);
              });

    // Boxes and world carryables share this map and therefore one set of ids, so a tool with the
    // id of a box is refused. The carry checks below also use it to find either kind.
    std::map<std::string, NetworkCarryableStateDto, std::less<>> carryables;
    std::set<std::string, std::less<>> slots;
    for (const auto& box : snapshot.Boxes) {
        ValidateBox(box, rules);
        // An empty slot id means the box is in no storage slot, so many boxes may have it. A named
        // slot takes one box.
        if (!box.BoxStorageSlotId.empty() && !slots.insert(box.BoxStorageSlotId).second) {
            Fail("Repeated box storage slot.");
        }
        NetworkCarryableStateDto entry;
        entry.EntityId = box.BoxEntityId;
        entry.Kind = NetworkCarryableKind::ProductBox;
        entry.ContentId = box.ProductId;
        // Only the player holder is copied. A box held by an employee or a drone therefore counts
        // as not held in the carry checks below and needs no carry slot.
        entry.HeldByPlayerId = box.HeldByPlayerId;
        entry.Physics = box.Physics;
        entry.Revision = box.Revision;
        if (!carryables.emplace(box.BoxEntityId, std::move(entry)).second) {
            Fail("Inventory snapshot repeats a carryable entity.");
        }
    }
    for (const auto& carryable : snapshot.WorldCarryables) {
        ValidateWorldCarryable(carryable);
        if (!carryables.emplace(carryable.EntityId, carryable).second) {
            Fail("Inventory snapshot repeats a carryable entity.");
        }
    }
    std::set<std::string, std::less<>> shelfIds;
    for (auto& shelf : snapshot.Shelves) {
        if (!Valid(shelf.ShelfEntityId) || !ValidPosition(shelf.Position.X, shelf.Position.Y, shelf.Position.Z) ||
            !shelfIds.insert(shelf.ShelfEntityId).second) {
            Fail("Inventory snapshot has an invalid shelf.");
        }
        std::set<std::string, std::less<>> laneIds;
        for (auto& lane : shelf.Lanes) {
            ValidateLane(lane, shelf.StorageType, rules, snapshot.ShelfCapacityPercent);
            if (!laneIds.insert(lane.LaneId).second) {
                Fail("Inventory snapshot repeats a lane.");
            }
            // Done after the lane has passed, so a snapshot that sends 7 for an unlabelled lane is
            // accepted and ends up with 0.
            if (lane.ProductId.empty()) {
                lane.Capacity = 0;
            }
        }
    }
    // Points into snapshot.CarrySlots, which must not grow or shrink while the map is in use.
    std::map<std::string, const PlayerCarryStateDto*, std::less<>> carryByPlayer;
    for (auto& carry : snapshot.CarrySlots) {
        // A slot that names its entity but not the content is completed from that entity. This has
        // to come before ValidateCarry, which demands a content id. If the entity is unknown the
        // content stays empty and ValidateCarry refuses the slot.
        if (!carry.HeldEntityId.empty() && carry.HeldContentId.empty()) {
            if (const auto held = carryables.find(carry.HeldEntityId); held != carryables.end()) {
                carry.HeldKind = held->second.Kind;
                carry.HeldContentId = held->second.ContentId;
            }
        }
        ValidateCarry(carry);
        if (!carryByPlayer.emplace(carry.PlayerId, &carry).second) {
            Fail("Inventory snapshot repeats a carry slot.");
        }
    }
    // First direction: each filled slot must name an existing entity with the same kind and
    // content, and that entity must name this player as its holder.
    for (const auto& carry : snapshot.CarrySlots) {
        if (carry.HeldEntityId.empty()) {
            continue;
        }
        const auto held = carryables.find(carry.HeldEntityId);
        if (held == carryables.end() || held->second.Kind != carry.HeldKind ||
            held->second.ContentId != carry.HeldContentId || held->second.HeldByPlayerId != carry.PlayerId) {
            Fail("Inventory snapshot has a dangling carry slot.");
        }
    }
    // Second direction: each entity with a player holder must be the one in that player's slot.
    // Two boxes that both name the same player fail here, because the slot can name only one of
    // them.
    for (const auto& [id, carryable] : carryables) {
        if (carryable.HeldByPlayerId.empty()) {
            continue;
        }
        const auto carry = carryByPlayer.find(carryable.HeldByPlayerId);
        if (carry == carryByPlayer.end() || carry->second->HeldEntityId != id) {
            Fail("Inventory snapshot has a held entity without its carry slot.");
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
