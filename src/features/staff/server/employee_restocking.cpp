// The restocker's decision: choose a lane and a box, fetch it, stock the lane, then carry the rest on, put a
// half-used box back or throw an empty one away. Every inventory change is a world plan folded into the roster
// change.

#include <algorithm>

#include "features/staff/server/employee_authority.hpp"
#include "features/staff/server/employee_placement.hpp"
#include "features/staff/server/employee_restock_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Shared::EmployeeActivity;
using Shared::EmployeeState;
using Rules = EmployeeRestockRules;

// How far an employee may stand from a freshly looked-up shelf or storage point and still count as
// there. Beyond it, the target is taken to have moved or not been reached.
constexpr float ArrivalMetres = 0.2f;

// Held by nobody. A box that an employee has only claimed still counts as free, so claims are
// checked separately.
bool Free(const ProductBoxStateDto& box) noexcept {
    return box.HeldByPlayerId.empty() && box.HeldByEmployeeId.empty();
}

// Leaves out the employee's own claims, so a box it already names stays open to it. The id must
// not be empty, or employees without a box would match.
bool ClaimedByOther(const EmployeeSnapshot& state, const EmployeeState& e, std::string_view boxId) {
    return std::any_of(state.Employees.begin(), state.Employees.end(), [&](const EmployeeState& o) {
        return o.Id != e.Id && (o.BoxId == boxId || o.SecondBoxId == boxId);
    });
}

// Includes the claims of the employee that is deciding, so a box it has reserved as its second is
// not offered to it as an alternative.
bool ClaimedByAnyone(const EmployeeSnapshot& state, std::string_view boxId) {
    return std::any_of(state.Employees.begin(), state.Employees.end(),
                       [&](const EmployeeState& o) { return o.BoxId == boxId || o.SecondBoxId == boxId; });
}

}  // namespace

// Finds where the goods of this employee could be put down. Its own position is tried first, then
// its ReturnPoint, which PickUp sets to the spot of the last accepted pickup. An unknown employee,
// or failure of both attempts, gives no position.
std::optional<Inventory::Shared::InventoryPositionDto> EmployeeAuthorityRuntime::RecoveryPosition(
    std::string_view employeeId) const {
    const auto* e = _state.Find(employeeId);
    if (e == nullptr) {
        return std::nullopt;
    }
    EmployeePoint point;
    if (_world->TryDropPoint(e->Position, e->Position, point) || _world->TryDropPoint(e->Position, e->ReturnPoint, point)) {
        return Inventory::Shared::InventoryPositionDto{point.X, point.Y, point.Z};
    }
    return std::nullopt;
}

const InventorySnapshotDto& EmployeeAuthorityRuntime::DecisionInventory() {
    // The world is captured once and reused while the cache holds a value, so decisions made in
    // that time see the same stock. Pointers found in the result do not outlive a refill of the
    // cache.
    if (!_decisionInventory) {
        _decisionInventory = _world->Inventory();
    }
    return *_decisionInventory;
}

// Ends the task of the current box and, on a cart, moves on to the second one. Called after the
// drop or disposal plan is accepted, since that plan is built from the ids cleared here.
void EmployeeAuthorityRuntime::FinishCurrentBox(EmployeeState& e, const InventorySnapshotDto& inventory) {
    // Copied out before the reset, which would otherwise lose them.
    const auto second = e.SecondBoxId;
    const auto secondShelf = e.SecondShelfId;
    const auto secondLane = e.SecondLaneId;
    const bool cart = e.UsesCart;
    EmployeePlacement::ResetTask(e);
    const auto* box = second.empty() ? nullptr : Rules::FindBox(inventory, second);
    // Only a second box the employee really holds becomes current. One that was merely reserved,
    // or has gone, is let go with the rest of the task.
    if (box != nullptr && box->HeldByEmployeeId == e.Id) {
        e.BoxId = second;
        e.ShelfId = secondShelf;
        e.LaneId = secondLane;
        e.UsesCart = cart;
    }
}

// Tells whether a full box should be left alone because an opened one of the same product could be
// used first. With 12 of 12 selected, a reachable resting box with 5 of 12 gives true. A selected
// box that is itself opened gives false at once.
bool EmployeeAuthorityRuntime::HasPreferredPartialBox(const EmployeeState& e, const EmployeeSnapshot& state,
                                                      const InventorySnapshotDto& inventory,
                                                      const ProductBoxStateDto& selected) {
    if (selected.RemainingQuantity < selected.Capacity) {
        return false;
    }
    for (const auto& box : inventory.Boxes) {
        if (box.BoxEntityId == selected.BoxEntityId || box.ProductId != selected.ProductId ||
            box.StorageType != selected.StorageType || box.RemainingQuantity <= 0 ||
            box.RemainingQuantity >= box.Capacity || !Rules::Sleeping(box) || !Free(box) || !_world->CanTakeBox(box) ||
            Deferred(e.Id, box.BoxEntityId) || ClaimedByAnyone(state, box.BoxEntityId)) {
            continue;
        }
        // Route lookups come after the plain field checks, so they run just for boxes that
        // qualify. A path with more corners than the wire limit counts as unreachable.
        EmployeePoint point;
        std::vector<EmployeePoint> corners;
        if (_world->TryBoxStoragePoint(box.BoxEntityId, point) && _world->TryPath(e.Position, point, corners) &&
            corners.size() <= Shared::EmployeeWire::MaximumRoutePoints) {
            return true;
        }
    }
    return false;
}

// Sends an employee who already holds goods to the most urgent lane that its load fits. Returns
// false, with no lane assigned, when nothing held is wanted or reachable; the caller then returns
// or bins the box.
bool EmployeeAuthorityRuntime::TryStartHeldRestock(EmployeeState& e, const EmployeeSnapshot& next,
                                                   const InventorySnapshotDto& inventory,
                                                   const ProductBoxStateDto* current) {
    std::vector<const ProductBoxStateDto*> load;
    if (e.UsesCart) {
        // On a cart every held box with units left may serve, so the current box can be empty
        // while another still has work.
        for (const auto& box : inventory.Boxes) {
            if (box.HeldByEmployeeId == e.Id && box.RemainingQuantity > 0) {
                load.push_back(&box);
            }
        }
    } else if (current != nullptr) {
        load.push_back(current);
    }
    if (load.empty()) {
        return false;
    }
    for (const auto& target : Rules::Targets(inventory, e.Position, &load)) {
        EmployeePoint point;
        // The employee's own box is left out of the demand, because it is the one meant to fill
        // it: with 9 units open and 12 in hand, counting it would leave 0 and block the trip. Move
        // stands last because it changes the employee, which should happen only for a lane that
        // passed the other tests.
        if (Rules::Demand(*target.Shelf, *target.Lane, e, next, inventory, false) <= 0 ||
            !_world->TryShelf(target.Shelf->ShelfEntityId, target.Lane->LaneId, point) ||
            !Move(e, point, EmployeeActivity::WalkingToShelf, "前往货架")) {
            continue;
        }
        // The lane needs a different box from the load, so the two swap roles. Targets returned
        // only lanes that some box in the load fits, so the lookup finds one. The old box keeps no
        // shelf or lane, which stops Demand from counting it towards its former target.
        if (current == nullptr || current->RemainingQuantity <= 0 || current->ProductId != target.Lane->ProductId ||
            current->StorageType != target.Shelf->StorageType) {
            const auto* box = Rules::BoxForLane(load, *target.Shelf, *target.Lane);
            e.SecondBoxId = current != nullptr ? current->BoxEntityId : std::string();
            e.SecondShelfId.clear();
            e.SecondLaneId.clear();
            e.BoxId = box->BoxEntityId;
        }
        e.ShelfId = target.Shelf->ShelfEntityId;
        e.LaneId = target.Lane->LaneId;
        // An employee diverted from a walk to the bin must not keep the bin as its target.
        e.BinId.clear();
        return true;
    }
    return false;
}

// Starts the walk back to storage. If there is no storage point or route, the activity stays as it
// was, and the reason and the retry delay are set.
void EmployeeAuthorityRuntime::ReturnBox(EmployeeState& e) {
    EmployeePoint point;
    if (_world->TryBoxStoragePoint(e.BoxId, point) && Move(e, point, EmployeeActivity::ReturningBox, "归还余箱")) {
        return;
    }
    e.Reason = "归还位置受阻";
    e.RemainingMilliseconds = _rules.at(e.Role).RetryMilliseconds;
}

std::optional<AuthorityCommandPlan> EmployeeAuthorityRuntime::DisposeEmptyBox(EmployeeState& e,
                                                                              const EmployeeRuleData& rule,
                                                                              const InventorySnapshotDto& inventory) {
    // Disposal takes several calls. The first picks a bin and starts walking, calls during the
    // walk change nothing, and the call after the route is used up makes the plan.
    if (e.Activity == EmployeeActivity::WalkingToBin) {
        if (!e.Route.empty()) {
            return std::nullopt;
        }
        auto plan = _world->DisposeBox(e);
        // A rejected plan is still returned, but the bin is forgotten and the activity goes idle,
        // so the next decision looks for a bin afresh. The box stays assigned.
        if (plan.Accepted()) {
            FinishCurrentBox(e, inventory);
        } else {
            e.BinId.clear();
            e.Activity = EmployeeActivity::Idle;
        }
        return plan;
    }
    e.Route.clear();
    std::string bin;
    EmployeePoint point;
    if (_world->TryBin(e.Position, bin, point) && Move(e, point, EmployeeActivity::WalkingToBin, "处理空箱")) {
        // Stored only once the walk has started, so a failed search leaves no bin id behind.
        e.BinId = std::move(bin);
        return std::nullopt;
    }
    e.Reason = "垃圾桶不可到达";
    e.Activity = EmployeeActivity::Idle;
    e.RemainingMilliseconds = rule.RetryMilliseconds;
    return std::nullopt;
}

std::optional<AuthorityCommandPlan> EmployeeAuthorityRuntime::DropAtStorage(EmployeeState& e,
                                                                            const EmployeeRuleData& rule,
                                                                            const InventorySnapshotDto& inventory) {
    EmployeePoint point;
    // Looked up again on arrival, because the storage point may have changed during the walk.
    if (!_world->TryBoxStoragePoint(e.BoxId, point)) {
        e.Reason = "归还位置受阻";
        e.RemainingMilliseconds = rule.RetryMilliseconds;
        return std::nullopt;
    }
    // At 0.5 m from the current point the employee walks again; at 0.1 m it drops the box where it
    // stands.
    if (EmployeePoint::Distance(point, e.Position) > ArrivalMetres) {
        Move(e, point, EmployeeActivity::ReturningBox, "归还位置已变化");
        return std::nullopt;
    }
    auto plan = _world->Drop(e, e.Position);
    // After a rejected drop the task is untouched and still in the returning state, so the next
    // decision tries again.
    if (plan.Accepted()) {
        FinishCurrentBox(e, inventory);
    }
    return plan;
}

// Gets rid of the current box without looking for another lane: an empty one goes to the bin, one
// with units left goes back to storage. It is called repeatedly, first to start the walk, then to
// wait for the route to end, then to drop.
std::optional<AuthorityCommandPlan> EmployeeAuthorityRuntime::HandBack(EmployeeState& e, const EmployeeRuleData& rule,
                                                                       const ProductBoxStateDto& box,
                                                                       const InventorySnapshotDto& inventory) {
    if (box.RemainingQuantity <= 0) {
        return DisposeEmptyBox(e, rule, inventory);
    }
    if (e.Activity != EmployeeActivity::ReturningBox) {
        // The remaining route belongs to the abandoned trip.
        e.Route.clear();
        ReturnBox(e);
        return std::nullopt;
    }
    if (!e.Route.empty()) {
        return std::nullopt;
    }
    return DropAtStorage(e, rule, inventory);
}

// Runs when the employee has reached the box and repeats the conditions of the choice, because
// stock, claims and holders may have changed on the way. If one no longer holds, the task is reset
// and a new choice follows.
std::optional<AuthorityCommandPlan> EmployeeAuthorityRuntime::PickUp(EmployeeState& e, EmployeeSnapshot& next,
                                                                     const InventorySnapshotDto& inventory) {
    const auto* box = Rules::FindBox(inventory, e.BoxId);
    const bool allowed = box != nullptr && box->IsInBoxStorage() && _world->CanTakeBox(*box) && Free(*box) &&
                         !HasPreferredPartialBox(e, next, inventory, *box) &&
                         Rules::ProductDemand(box->ProductId, box->StorageType, next, inventory, box->BoxEntityId,
                                              e.SecondBoxId) > 0;
    if (!allowed) {
        EmployeePlacement::ResetTask(e);
        return std::nullopt;
    }
    auto plan = _world->Pickup(e);
    if (plan.Accepted()) {
        e.ReturnPoint = e.Position;
        e.Reason = "搬运货箱";
        // Idle with a held box makes the next decision look for a lane again instead of relying on
        // the one chosen before the walk.
        e.Activity = EmployeeActivity::Idle;
    } else {
        // Has to come before the reset, while BoxId still names the refused box. Deferring it lets
        // the next choice pass over it.
        Defer(e, e.BoxId);
        EmployeePlacement::ResetTask(e);
    }
    return plan;
}

// Picks a lane first and then a box for it, taking lanes in order of urgency. The first pair with
// a route wins; when none is found, the employee gets a reason to show and a retry delay.
std::optional<AuthorityCommandPlan> EmployeeAuthorityRuntime::ChooseRestock(EmployeeState& e, EmployeeSnapshot& next,
                                                                            const EmployeeRuleData& rule,
                                                                            const InventorySnapshotDto& inventory) {
    // The old task goes first, so that its claims do not reduce the demand worked out below.
    EmployeePlacement::ResetTask(e);
    for (const auto& target : Rules::Targets(inventory, e.Position, nullptr)) {
        EmployeePoint shelfPoint;
        std::vector<EmployeePoint> corners;
        // Both demands must be open: one covers units on their way anywhere for this product, the
        // other those heading for this very lane. The shelf's route is tested before a box is
        // fetched, so that no box is taken that could not be delivered.
        if (Rules::ProductDemand(target.Lane->ProductId, target.Shelf->StorageType, next, inventory, {}, {}) <= 0 ||
            Rules::Demand(*target.Shelf, *target.Lane, e, next, inventory, true) <= 0 ||
            !_world->TryShelf(target.Shelf->ShelfEntityId, target.Lane->LaneId, shelfPoint) ||
            !_world->TryPath(e.Position, shelfPoint, corners) ||
            corners.size() > Shared::EmployeeWire::MaximumRoutePoints) {
            continue;
        }
        std::vector<const ProductBoxStateDto*> boxes;
        for (const auto& box : inventory.Boxes) {
            if (box.ProductId == target.Lane->ProductId && box.StorageType == target.Shelf->StorageType &&
                _world->CanTakeBox(box) && box.RemainingQuantity > 0 && Free(box) && Rules::Sleeping(box) &&
                !ClaimedByOther(next, e, box.BoxEntityId)) {
                boxes.push_back(&box);
            }
        }
        // Opened boxes come first, so 4 of 12 at ten metres beats a full box at two. Within each
        // group the nearer one wins, and the id settles equal distances.
        std::stable_sort(boxes.begin(), boxes.end(), [&](const ProductBoxStateDto* a, const ProductBoxStateDto* b) {
            const bool pa = a->RemainingQuantity != a->Capacity;
            const bool pb = b->RemainingQuantity != b->Capacity;
            if (pa != pb) {
                return pa;
            }
            const float da = EmployeePoint::Distance(e.Position, Rules::BoxPoint(*a));
            const float db = EmployeePoint::Distance(e.Position, Rules::BoxPoint(*b));
            return da != db ? da < db : a->BoxEntityId < b->BoxEntityId;
        });
        for (const auto* box : boxes) {
            EmployeePoint point;
            if (Deferred(e.Id, box->BoxEntityId) || !_world->TryBoxStoragePoint(box->BoxEntityId, point) ||
                !Move(e, point, EmployeeActivity::WalkingToBox, "前往取货")) {
                continue;
            }
            // The claim is written into the roster entry, where the demand figures and claim
            // checks of other employees find it.
            e.BoxId = box->BoxEntityId;
            e.ShelfId = target.Shelf->ShelfEntityId;
            e.LaneId = target.Lane->LaneId;
            // The switch is a callable that may be unset, which counts as no cart.
            e.UsesCart = RestockCartEnabled && RestockCartEnabled();
            if (e.UsesCart) {
                ReserveSecondBox(e, next, inventory);
            }
            return std::nullopt;
        }
    }
    const auto shortage = [](const ShelfLaneStateDto& lane) {
        return !lane.ProductId.empty() && lane.Quantity < lane.Capacity;
    };
    bool labelled = false;
    bool shortages = false;
    for (const auto& shelf : inventory.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            labelled = labelled || !lane.ProductId.empty();
            shortages = shortages || shortage(lane);
        }
    }
    // Stored goods exist for a short lane, yet the search above found no usable pair. This
    // separates a blocked or claimed supply from one the player still has to put into storage.
    const bool waiting = std::any_of(inventory.Boxes.begin(), inventory.Boxes.end(), [&](const ProductBoxStateDto& b) {
        return b.IsInBoxStorage() && b.RemainingQuantity >= 1 &&
               std::any_of(inventory.Shelves.begin(), inventory.Shelves.end(), [&](const ShelfFixtureStateDto& s) {
                   return s.StorageType == b.StorageType &&
                          std::any_of(s.Lanes.begin(), s.Lanes.end(), [&](const ShelfLaneStateDto& lane) {
                              return shortage(lane) && lane.ProductId == b.ProductId;
                          });
               });
    });
    EmployeePlacement::ResetTask(e);
    // The first matching case wins: no labelled lane at all, then no labelled lane below capacity,
    // then stock that is present but unavailable, then missing stock. With every labelled lane
    // full, boxes left in storage do not matter.
    e.Reason = !labelled    ? "没有可补货的标签货架"
               : !shortages ? "货架库存充足"
               : waiting    ? "货箱架缺货或路径受阻"
                            : "请将待补商品放入货箱柜";
    e.RemainingMilliseconds = rule.RetryMilliseconds;
    return std::nullopt;
}

// One decision step for a restocker, driven by its activity and by what the inventory says it
// holds. It expects the walk to a shelf or to storage to be over: an employee still farther away
// than the arrival distance is given a new target or route.
std::optional<AuthorityCommandPlan> EmployeeAuthorityRuntime::Restocker(EmployeeState& e, EmployeeSnapshot& next,
                                                                        const EmployeeRuleData& rule,
                                                                        const InventorySnapshotDto& inventory) {
    const auto* box = e.BoxId.empty() ? nullptr : Rules::FindBox(inventory, e.BoxId);
    // The inventory decides who holds the box, not the roster, so a box taken away or removed
    // leads back to a fresh choice.
    const bool held = box != nullptr && box->HeldByEmployeeId == e.Id;
    if (!held) {
        if (e.Activity == EmployeeActivity::WalkingToBox) {
            return PickUp(e, next, inventory);
        }
        return ChooseRestock(e, next, rule, inventory);
    }
    if (e.UsesCart) {
        std::optional<AuthorityCommandPlan> plan;
        // The second box is dealt with before any delivery. When this call takes over, its plan is
        // returned even if it is empty.
        if (TryCollectSecondBox(e, next, inventory, plan)) {
            return plan;
        }
    }
    if (e.Activity == EmployeeActivity::WalkingToBox) {
        return PickUp(e, next, inventory);  // a held box is not in storage: the task resets
    }
    if (box->RemainingQuantity <= 0) {
        // On a cart, other loaded boxes are delivered before a trip to the bin, and the empty box
        // becomes the second one.
        if (e.UsesCart && TryStartHeldRestock(e, next, inventory, box)) {
            return std::nullopt;
        }
        return DisposeEmptyBox(e, rule, inventory);
    }
    if (e.Activity == EmployeeActivity::WalkingToShelf || e.Activity == EmployeeActivity::Restocking) {
        const auto* shelf = Rules::FindShelf(inventory, e.ShelfId);
        const auto* lane = shelf != nullptr ? Rules::FindLane(*shelf, e.LaneId) : nullptr;
        EmployeePoint point;
        // Checked on arrival and again before stocking, as the lane may have been filled,
        // relabelled or moved meanwhile. A lane that was found implies its shelf was found too,
        // which is why the shelf can be read here. On failure the target is cleared and the code
        // below looks for another.
        const bool fits = lane != nullptr && lane->ProductId == box->ProductId && lane->Quantity < lane->Capacity &&
                          shelf->StorageType == box->StorageType && _world->TryShelf(e.ShelfId, e.LaneId, point) &&
                          EmployeePoint::Distance(point, e.Position) <= ArrivalMetres;
        if (!fits) {
            e.Activity = EmployeeActivity::Idle;
            e.ShelfId.clear();
            e.LaneId.clear();
        }
    } else if (e.Activity == EmployeeActivity::ReturningBox) {
        return DropAtStorage(e, rule, inventory);
    }
    if (e.Activity == EmployeeActivity::Restocking) {
        // The plan reads ShelfId and LaneId, so they are cleared afterwards, accepted or not. The
        // next decision sees what the box still holds: 12 units into a lane at 3 of 12 leave 3,
        // which then go to another lane or back to storage.
        auto plan = _world->Restock(e);
        e.Activity = EmployeeActivity::Idle;
        e.ShelfId.clear();
        e.LaneId.clear();
        return plan;
    }
    if (e.Activity == EmployeeActivity::WalkingToShelf) {
        if (const auto* shelf = Rules::FindShelf(inventory, e.ShelfId)) {
            // Points from the employee to the shelf with the height left out. It is not scaled to
            // unit length here.
            e.FacingDirection = {shelf->Position.X - e.Position.X, 0.0f, shelf->Position.Z - e.Position.Z};
        }
        e.Reason = "补货中";
        // Arrival only starts the stocking time; the inventory changes in a later decision made in
        // this state.
        e.Activity = EmployeeActivity::Restocking;
        e.RemainingMilliseconds = rule.RestockMilliseconds;
        return std::nullopt;
    }
    if (!TryStartHeldRestock(e, next, inventory, box)) {
        ReturnBox(e);
    }
    return std::nullopt;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
