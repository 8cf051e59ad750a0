// The restock cart: a restocker collects a second (with the larger box limit a third) box before it walks to the
// shelves, serves the lanes of every box it carries, and rebuilds its cart task from what the inventory shows it
// holding.

#include <algorithm>

#include "features/staff/server/employee_authority.hpp"
#include "features/staff/server/employee_restock_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Shared::EmployeeActivity;
using Shared::EmployeeState;
using Rules = EmployeeRestockRules;

// Within this distance of the box's storage point the employee picks up instead of walking on.
constexpr float ArrivalMetres = 0.2f;
constexpr std::size_t MaximumHeldBoxes = 3;

// The three ids describe one target, so they are dropped together; a box id without its lane would
// fail the checks in TryCollectSecondBox. The first box is not touched.
void ClearSecond(EmployeeState& e) {
    e.SecondBoxId.clear();
    e.SecondShelfId.clear();
    e.SecondLaneId.clear();
}

}  // namespace

// Goes through the targets in the order the rules give them and stores the first lane and box that
// can both be reached. When nothing fits, e stays as it was, and TryCollectSecondBox relies on
// that when it looks for a third box.
void EmployeeAuthorityRuntime::ReserveSecondBox(EmployeeState& e, const EmployeeSnapshot& next,
                                                const InventorySnapshotDto& inventory) {
    // A path with more corners than a route may hold counts as unreachable.
    const auto reachable = [&](const EmployeePoint& point) {
        std::vector<EmployeePoint> corners;
        return _world->TryPath(e.Position, point, corners) && corners.size() <= Shared::EmployeeWire::MaximumRoutePoints;
    };
    for (const auto& target : Rules::Targets(inventory, e.Position, nullptr)) {
        EmployeePoint shelfPoint;
        if (Rules::Demand(*target.Shelf, *target.Lane, e, next, inventory, true) < 1 ||
            Rules::ProductDemand(target.Lane->ProductId, target.Shelf->StorageType, next, inventory, {}, {}) < 1 ||
            !_world->TryShelf(target.Shelf->ShelfEntityId, target.Lane->LaneId, shelfPoint) || !reachable(shelfPoint)) {
            continue;
        }
        std::vector<const ProductBoxStateDto*> boxes;
        for (const auto& box : inventory.Boxes) {
            // A box that is merely reserved by an employee counts as claimed too, so two
            // restockers do not set out for the same one.
            const bool claimed = std::any_of(next.Employees.begin(), next.Employees.end(), [&](const EmployeeState& o) {
                return o.BoxId == box.BoxEntityId || o.SecondBoxId == box.BoxEntityId;
            });
            if (box.BoxEntityId != e.BoxId && box.ProductId == target.Lane->ProductId &&
                box.StorageType == target.Shelf->StorageType && box.RemainingQuantity > 0 && _world->CanTakeBox(box) &&
                Rules::Sleeping(box) && box.HeldByEmployeeId.empty() && box.HeldByPlayerId.empty() && !claimed) {
                boxes.push_back(&box);
            }
        }
        std::stable_sort(boxes.begin(), boxes.end(), [&](const ProductBoxStateDto* a, const ProductBoxStateDto* b) {
            // Opened boxes come before full ones, whatever the distance: a half-empty box 8 m away
            // beats a full one 1 m away. Within a group the nearer box wins, and the id settles
            // equal distances so the choice is repeatable.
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
            // A box deferred for this employee, or one without a reachable storage point, is
            // passed over and the next in order is tried. If none is left, the search moves on to
            // the next target.
            if (Deferred(e.Id, box->BoxEntityId) || !_world->TryBoxStoragePoint(box->BoxEntityId, point) ||
                !reachable(point)) {
                continue;
            }
            e.SecondBoxId = box->BoxEntityId;
            e.SecondShelfId = target.Shelf->ShelfEntityId;
            e.SecondLaneId = target.Lane->LaneId;
            return;
        }
    }
}

// True means the second box takes up this step: either a walk is under way and plan is empty, or
// plan holds the accepted pickup. False means there is nothing to collect or the attempt was given
// up.
bool EmployeeAuthorityRuntime::TryCollectSecondBox(EmployeeState& e, const EmployeeSnapshot& next,
                                                   const InventorySnapshotDto& inventory,
                                                   std::optional<AuthorityCommandPlan>& plan) {
    plan.reset();
    if (e.SecondBoxId.empty()) {
        return false;
    }
    const auto* second = Rules::FindBox(inventory, e.SecondBoxId);
    // Already on the cart, so its lane target is kept for serving the shelf.
    if (second != nullptr && second->HeldByEmployeeId == e.Id) {
        return false;
    }
    const auto* shelf = Rules::FindShelf(inventory, e.SecondShelfId);
    const auto* lane = shelf != nullptr ? Rules::FindLane(*shelf, e.SecondLaneId) : nullptr;
    EmployeePoint point;
    std::vector<EmployeePoint> corners;
    // Everything is checked again, as stock and boxes may have changed since the reservation. The
    // order matters: the null tests guard the reads after them, and TryBoxStoragePoint fills the
    // point that TryPath needs.
    const bool possible =
        second != nullptr && _world->CanTakeBox(*second) && lane != nullptr && second->RemainingQuantity != 0 &&
        lane->ProductId == second->ProductId && lane->Quantity < lane->Capacity &&
        !HasPreferredPartialBox(e, next, inventory, *second) &&
        Rules::ProductDemand(second->ProductId, second->StorageType, next, inventory, second->BoxEntityId, {}) > 0 &&
        _world->TryBoxStoragePoint(e.SecondBoxId, point) && _world->TryPath(e.Position, point, corners) &&
        corners.size() <= Shared::EmployeeWire::MaximumRoutePoints;
    if (!possible) {
        // Only the extra box is given up. BoxId stays, so the employee can carry on with the first
        // one.
        ClearSecond(e);
        e.Route.clear();
        e.Activity = EmployeeActivity::Idle;
        return false;
    }
    if (EmployeePoint::Distance(point, e.Position) > ArrivalMetres) {
        if (Move(e, point, EmployeeActivity::WalkingToSecondBox, "取第二箱")) {
            return true;
        }
        ClearSecond(e);
        return false;
    }
    // The copy names the second box in BoxId for the pickup, while e keeps its own first box
    // there.
    EmployeeState picker = e;
    picker.BoxId = e.SecondBoxId;
    auto pickup = _world->Pickup(picker);
    if (pickup.Accepted()) {
        // The inventory was read before this pickup, so a count of 1 is the first box alone. With
        // the new one the cart holds two, and a limit above 2 leaves room for a third.
        const auto held = std::count_if(inventory.Boxes.begin(), inventory.Boxes.end(),
                                        [&](const ProductBoxStateDto& b) { return b.HeldByEmployeeId == e.Id; });
        if (RestockBoxLimit && RestockBoxLimit() > 2 && held == 1) {
            // A third box overwrites the second target, and the box just collected is then known
            // only by its holder in the inventory. Without a suitable third box the fields keep
            // the second.
            ReserveSecondBox(e, next, inventory);
        }
        plan = std::move(pickup);
    } else {
        ClearSecond(e);
    }
    e.Reason = "推车运输";
    e.Activity = EmployeeActivity::Idle;
    e.RemainingMilliseconds = 0;
    return plan.has_value();
}

// Follows the inventory rather than the employee's own ids. With nothing held it changes nothing,
// so a box that is still to be fetched stays reserved.
void EmployeeAuthorityRuntime::RecoverCartTask(EmployeeState& e, const InventorySnapshotDto& inventory) {
    std::vector<const ProductBoxStateDto*> held;
    for (const auto& box : inventory.Boxes) {
        if (box.HeldByEmployeeId == e.Id) {
            held.push_back(&box);
        }
    }
    if (held.empty()) {
        return;
    }
    // Sorting by id makes the choice independent of the order in which the inventory lists its
    // boxes.
    std::sort(held.begin(), held.end(),
              [](const ProductBoxStateDto* a, const ProductBoxStateDto* b) { return a->BoxEntityId < b->BoxEntityId; });
    // More than three held boxes break the inventory's limit; the host keeps running on the first three.
    held.resize(std::min(held.size(), MaximumHeldBoxes));
    const bool current = std::any_of(held.begin(), held.end(),
                                     [&](const ProductBoxStateDto* b) { return b->BoxEntityId == e.BoxId; });
    // The remembered box is not among those held, so the first held one takes its place, and the
    // route is dropped because it belonged to the old task.
    if (!current) {
        e.BoxId = held.front()->BoxEntityId;
        e.Activity = EmployeeActivity::Idle;
        e.Route.clear();
    }
    // A second id that is already set is left alone, since it may name a box still to be
    // collected. Example: holding A and B with BoxId B and no second id, the loop skips B and
    // stores A.
    if (held.size() >= 2 && e.SecondBoxId.empty()) {
        for (const auto* b : held) {
            if (b->BoxEntityId != e.BoxId) {
                e.SecondBoxId = b->BoxEntityId;
                break;
            }
        }
        e.UsesCart = true;
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
