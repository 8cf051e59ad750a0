// Shelves (create, move, destroy), stored boxes (slot freedom, re-posing before activation, rack changes and moves)
// and the shelf capacity tier.

#include <algorithm>
#include <set>
#include <utility>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/shared/inventory_capacity_rules.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Commands::AuthorityCommandPlan;
using Commands::AuthorityStalePlanError;
using Shared::InventoryWireContract;
using Shared::ShelfFixtureStateDto;

namespace {

// Shelf requests are checked against the current maps, copied into a commit record and accepted
// with two staged functions, one that re-checks the state and one that writes it. Shelves can
// change between plan and commit, so the re-check throws a stale plan error when the plan no
// longer fits. Rack requests look at the stored boxes: one reports whether any box still names a
// slot of the rack, the other joins one move plan per stored box. The reconcile functions make no
// plan and write box poses straight into the live state and the physics service.
constexpr std::int32_t MaximumStorageType = 2;
constexpr std::string_view ShelfNotEmpty = "请先取空货架，并等待顾客完成取货。";

// The ".slot." test after the prefix keeps racks with similar ids apart. For rack "rack1",
// "rack1.slot.2" matches, while "rack10.slot.2" leaves "0.slot.2" after the prefix and does not.
bool IsRackSlot(std::string_view slotId, std::string_view rackId) {
    return slotId.size() > rackId.size() && slotId.starts_with(rackId) &&
           slotId.substr(rackId.size()).starts_with(".slot.");
}

bool IsCartSlot(std::string_view slotId) { return InventoryWireContract::CartIndex(slotId) >= 0; }

}  // namespace

AuthorityCommandPlan InventoryAuthorityRuntime::PlanCreateEmptyShelf(
    std::string_view requestId, std::string_view actorId, std::string_view shelfId, std::int32_t storageType,
    const std::optional<std::vector<std::string>>& laneIds, float x, float y, float z) {
    const InventoryPositionDto position{x, y, z};
    // A missing lane list is tested before laneIds->empty(), which reads through the optional.
    // Storage types 0, 1 and 2 pass, while -1 and 3 are refused here because the cast below checks
    // nothing.
    if (!ValidSystemRequest(requestId) || !ValidStableId(actorId) || !ValidStableId(shelfId) || !laneIds ||
        laneIds->empty() || !Finite(std::optional<InventoryPositionDto>(position)) || storageType < 0 ||
        storageType > MaximumStorageType) {
        return Invalid();
    }
    if (_shelves.contains(shelfId)) {
        return Conflict("Inventory shelf already exists.");
    }
    std::set<std::string, std::less<>> seen;
    ShelfFixtureStateDto shelf;
    shelf.ShelfEntityId = std::string(shelfId);
    shelf.StorageType = static_cast<Shared::InventoryStorageType>(storageType);
    shelf.Position = position;
    // Lane ids must be unique within the shelf. For "a", "b", "a" the third insert fails and the
    // whole request is refused; nothing has been stored yet, since the shelf is still a local
    // value.
    for (const auto& laneId : *laneIds) {
        if (!ValidStableId(laneId) || !seen.insert(laneId).second) {
            return Invalid();
        }
        shelf.Lanes.push_back(Shared::ShelfLaneStateDto{laneId, "", 0, 0, 0});
    }
    InventoryCommitDto commit;
    commit.RequestId = std::string(requestId);
    commit.Operation = InventoryOperationKind::ShelfCreated;
    commit.ActorPlayerId = std::string(actorId);
    commit.ShelfEntityId = shelf.ShelfEntityId;
    commit.Shelf = shelf;
    // The id is captured as an owned string, because the string_view parameters may no longer be
    // valid when the commit runs.
    auto check = [this, id = shelf.ShelfEntityId] {
        if (_shelves.contains(id)) {
            throw AuthorityStalePlanError("Validated inventory shelf already exists during create commit.");
        }
    };
    // The staged emplace leaves an existing entry untouched, so without the check the commit could
    // announce a shelf that was not stored.
    return Accept(std::move(commit),
                  Staged(std::move(check), [this, shelf] { _shelves.emplace(shelf.ShelfEntityId, shelf); }));
}

// Refuses whatever the arguments are, which is why the parameters have no names; no state is read
// or changed.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanCreateStockedShelfForDevelopment(
    std::string_view, std::string_view, std::string_view, std::int32_t, const std::optional<std::vector<std::string>>&,
    const std::optional<std::vector<std::string>>&, float, float, float) {
    return Denied("正式版本不支持宣传片布置。");
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanMoveShelf(std::string_view requestId, std::string_view actorId,
                                                              std::string_view shelfId, float x, float y, float z) {
    const InventoryPositionDto position{x, y, z};
    if (!ValidSystemRequest(requestId) || !ValidStableId(actorId) || !ValidStableId(shelfId) ||
        !Finite(std::optional<InventoryPositionDto>(position))) {
        return Invalid();
    }
    const auto found = _shelves.find(shelfId);
    if (found == _shelves.end()) {
        return Conflict("Inventory shelf does not exist.");
    }
    // The new position goes into a copy, so the commit record can show the moved shelf while the
    // live one stays where it is until the commit.
    ShelfFixtureStateDto moved = found->second;
    moved.Position = position;
    InventoryCommitDto commit;
    commit.RequestId = std::string(requestId);
    commit.Operation = InventoryOperationKind::ShelfMoved;
    commit.ActorPlayerId = std::string(actorId);
    commit.ShelfEntityId = moved.ShelfEntityId;
    commit.Shelf = moved;
    auto check = [this, id = moved.ShelfEntityId] {
        if (!_shelves.contains(id)) {
            throw AuthorityStalePlanError("Validated inventory shelf disappeared during move commit.");
        }
    };
    // Writes the position alone and not the planned copy, so lane changes made since the plan
    // survive the move. at() relies on the check having found the shelf.
    return Accept(std::move(commit), Staged(std::move(check), [this, id = moved.ShelfEntityId, position] {
                      _shelves.at(id).Position = position;
                  }));
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanDestroyShelfAndContents(std::string_view requestId,
                                                                            std::string_view actorId,
                                                                            std::string_view shelfId) {
    if (!ValidSystemRequest(requestId) || !ValidStableId(actorId) || !ValidStableId(shelfId)) {
        return Invalid();
    }
    const auto found = _shelves.find(shelfId);
    if (found == _shelves.end()) {
        return Conflict("Inventory shelf does not exist.");
    }
    // Goods on the shelf, or a customer about to take some, keep it standing: nothing may vanish with it.
    std::vector<std::uint32_t> revisions;
    // One lane with goods or a pending take is enough to refuse. If the loop finishes, the
    // collected revisions describe lanes that were all empty at plan time.
    for (const auto& lane : found->second.Lanes) {
        if (lane.Quantity != 0 || PendingCustomerTakes(shelfId, lane.LaneId) > 0) {
            return Conflict(std::string(ShelfNotEmpty));
        }
        revisions.push_back(lane.Revision);
    }
    InventoryCommitDto commit;
    commit.RequestId = std::string(requestId);
    commit.Operation = InventoryOperationKind::ShelfDestroyed;
    commit.ActorPlayerId = std::string(actorId);
    // A removal is announced through its own field; ShelfEntityId and Shelf stay unset in this
    // commit.
    commit.RemovedShelfEntityId = std::string(shelfId);
    auto check = [this, id = std::string(shelfId), revisions] {
        const auto shelf = _shelves.find(id);
        if (shelf == _shelves.end()) {
            throw AuthorityStalePlanError("Validated inventory shelf disappeared during destroy commit.");
        }
        const auto& lanes = shelf->second.Lanes;
        // The sizes are compared first because std::equal gets no end for the second range and
        // would read past it. Quantity is not read again, so this relies on a stocked lane getting
        // a new revision. Pending takes are counted apart from the revisions and need their own
        // test.
        const bool unchanged =
            lanes.size() == revisions.size() &&
            std::equal(lanes.begin(), lanes.end(), revisions.begin(), [&](const auto& lane, std::uint32_t revision) {
                return lane.Revision == revision && PendingCustomerTakes(id, lane.LaneId) == 0;
            });
        if (!unchanged) {
            throw AuthorityStalePlanError("Inventory shelf was stocked since its destroy plan.");
        }
    };
    return Accept(std::move(commit),
                  Staged(std::move(check), [this, id = std::string(shelfId)] { _shelves.erase(id); }));
}

// With an empty boxId a box in the slot makes it taken. With a boxId that box is left out, so a
// box already in the slot does not block itself: if "b1" holds the slot, the answer for "b1" is
// true and for "b2" false.
bool InventoryAuthorityRuntime::SlotAvailable(std::string_view slotId, std::string_view boxId) const {
    for (const auto& [id, box] : _boxes) {
        if (box.BoxStorageSlotId == slotId && (boxId.empty() || id != boxId)) {
            return false;
        }
    }
    return true;
}

// Changes the box record first and then hands that same physics state to the service, so both hold
// the slot's pose. box.Physics must be present, which the import checks for every box.
void InventoryAuthorityRuntime::ApplyStoredBoxPose(ProductBoxStateDto& box, const BoxStorageSlot& slot) {
    box.SetPosition(Shared::PhysicsPositionDto{slot.Position.X, slot.Position.Y, slot.Position.Z});
    box.SetRotation(Shared::PhysicsRotationDto{slot.Rotation.X, slot.Rotation.Y, slot.Rotation.Z, slot.Rotation.W});
    _physics->ApplyReliableState(*box.Physics);
}

// Without includeCart, boxes in cart slots are skipped and left to the cart variant below, which
// takes its own resolver.
void InventoryAuthorityRuntime::ReconcileBoxStorageBeforeActivation(bool includeCart) {
    for (auto& [id, box] : _boxes) {
        if (!box.IsInBoxStorage() || (!includeCart && IsCartSlot(box.BoxStorageSlotId))) {
            continue;
        }
        const auto slot = TryStorageSlot(box.BoxStorageSlotId, false);
        // A stored box whose slot cannot be found stops the activation, as there is no pose to
        // give it.
        if (!slot) {
            throw Foundation::InvalidOperationError("Saved box has no storage rack.");
        }
        ApplyStoredBoxPose(box, *slot);
    }
}

void InventoryAuthorityRuntime::ReconcileCartBoxesBeforeActivation(const StorageResolver& cartSlots) {
    for (auto& [id, box] : _boxes) {
        if (!box.IsInBoxStorage() || !IsCartSlot(box.BoxStorageSlotId)) {
            continue;
        }
        // A missing resolver counts as an unresolved slot. It does no harm while no box is in a
        // cart slot, but the first such box then throws.
        const auto slot = cartSlots ? cartSlots(box.BoxStorageSlotId, false) : std::nullopt;
        if (!slot) {
            throw Foundation::InvalidOperationError("Saved box has no unlocked handcart slot.");
        }
        ApplyStoredBoxPose(box, *slot);
    }
}

// The lenient variant: without a resolver, or for a slot the resolver does not know, the box keeps
// its current pose and nothing is thrown. Cart boxes are left alone.
void InventoryAuthorityRuntime::ReconcileResolvedBoxesBeforeActivation(const StorageResolver& slots) {
    for (auto& [id, box] : _boxes) {
        if (!box.IsInBoxStorage() || IsCartSlot(box.BoxStorageSlotId) || !slots) {
            continue;
        }
        if (const auto slot = slots(box.BoxStorageSlotId, false)) {
            ApplyStoredBoxPose(box, *slot);
        }
    }
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanChangeEmptyRack(std::string_view rackId) {
    for (const auto& [id, box] : _boxes) {
        // IsInBoxStorage is not asked here, unlike in PlanMoveRack, so a box that is out of
        // storage but still names a slot of this rack also blocks the change.
        if (IsRackSlot(box.BoxStorageSlotId, rackId)) {
            return Conflict("请先取空货箱架，并等待员工归还货箱。");
        }
    }
    return AuthorityCommandPlan::AcceptNoChange();
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanMoveRack(std::string_view actorId, std::string_view rackId,
                                                             const SlotDestination& destination) {
    if (!ValidStableId(actorId) || !ValidStableId(rackId) || !destination) {
        return Invalid();
    }
    std::vector<AuthorityCommandPlan> moves;
    for (const auto& [id, box] : _boxes) {
        if (!box.IsInBoxStorage() || !IsRackSlot(box.BoxStorageSlotId, rackId)) {
            continue;
        }
        // Each box is planned on its own, with destination called for the slot it stands in. The
        // first refusal is returned as it is and the plans collected before it are dropped, so the
        // rack moves with all its stored boxes or not at all.
        auto move = PlanStoredBoxMove(actorId, box, box.BoxStorageSlotId, destination(box.BoxStorageSlotId),
                                      InventoryOperationKind::StorageBoxMoved, std::nullopt);
        if (!move.Accepted()) {
            return move;
        }
        moves.push_back(std::move(move));
    }
    // An empty rack is a valid move with nothing for the inventory to commit.
    if (moves.empty()) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    return Join(std::move(moves));
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanShelfCapacity(std::int32_t percent) {
    // The percentage can rise but not fall. If the stored value were 150, a request for 100 would
    // be refused and one for 150 accepted below without a commit.
    if (!Shared::InventoryCapacityRules::ValidPercent(percent) || percent < _shelfCapacityPercent) {
        return Conflict("货架容量档位无效。");
    }
    if (percent == _shelfCapacityPercent) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    if (HasPendingCustomerTakes()) {
        return Conflict("货架事务正在提交，请稍后重试。");
    }
    // Apply works on copies, so the live shelves keep their old capacities until the commit.
    std::vector<ShelfFixtureStateDto> upgraded;
    upgraded.reserve(_shelves.size());
    for (const auto& [id, shelf] : _shelves) {
        upgraded.push_back(shelf);
    }
    Shared::InventoryCapacityRules::Apply(
        upgraded,
        [this](std::string_view productId) {
            // A product without a rule counts as capacity 0 instead of failing the lookup.
            const auto rule = _products.find(productId);
            return rule == _products.end() ? 0 : rule->second.ShelfCapacity;
        },
        percent);
    // Every shelf's lanes as planned, in shelf-id order: the upgrade replaces them all.
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> planned;
    for (const auto& [id, shelf] : _shelves) {
        auto& revisions = planned.emplace_back(id, std::vector<std::uint32_t>{}).second;
        for (const auto& lane : shelf.Lanes) {
            revisions.push_back(lane.Revision);
        }
    }
    InventoryCommitDto commit;
    // No caller passes a request id or actor here, so the commit gets a random id and a system
    // actor.
    commit.RequestId = Crypto::NewRandomHexId128();
    commit.ActorPlayerId = std::string(Shared::InventorySystemActors::BusinessTree);
    commit.Operation = InventoryOperationKind::ShelfCapacityUpgraded;
    commit.ShelfCapacityPercent = percent;
    auto check = [this, planned = std::move(planned), from = _shelfCapacityPercent] {
        bool unchanged =
            _shelfCapacityPercent == from && !HasPendingCustomerTakes() && _shelves.size() == planned.size();
        auto shelf = _shelves.begin();
        // Shelves and planned entries are walked in step, which works because planned was filled
        // in the map's own order. The size test above clears unchanged on a mismatch, so the
        // iterator cannot run past the end.
        for (std::size_t index = 0; unchanged && index < planned.size(); ++index, ++shelf) {
            const auto& [id, revisions] = planned[index];
            const auto& lanes = shelf->second.Lanes;
            unchanged = shelf->first == id && lanes.size() == revisions.size() &&
                        std::equal(lanes.begin(), lanes.end(), revisions.begin(),
                                   [](const auto& lane, std::uint32_t revision) { return lane.Revision == revision; });
        }
        if (!unchanged) {
            throw AuthorityStalePlanError("Shelf capacity plan became stale.");
        }
    };
    return Accept(std::move(commit), Staged(std::move(check), [this, upgraded = std::move(upgraded), percent] {
                      // Shelves and percentage change in the same step, because the import refuses
                      // a stocked lane whose capacity does not match the saved percentage.
                      for (const auto& shelf : upgraded) {
                          _shelves.insert_or_assign(shelf.ShelfEntityId, shelf);
                      }
                      _shelfCapacityPercent = percent;
                  }));
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
