/*
 * Works out which shelf lanes are short of stock and how much of that shortage is already covered
 * by boxes employees are bringing. Targets ranks the short lanes, Demand gives the open units of
 * one lane, and ProductDemand gives the open units of a product across the shelves of one storage
 * type. Nothing is stored between calls: the answers come from the inventory and roster snapshots
 * passed in, so both should describe the same moment. Returned pointers, including those inside a
 * restock target, point into the inventory snapshot and are valid only while it lives unchanged.
 */
#include "features/staff/server/employee_restock_rules.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

// A paused or leaving employee is not counted on to deliver, so the units of its boxes stay open
// as demand for others.
bool Working(const EmployeeState& e) noexcept { return !e.Paused && !e.DismissRequested; }

// Units a claimed box can still deliver. An empty id, a box that has gone from the snapshot and a
// negative quantity all count as 0, so callers can add the result without checks.
std::int32_t Remaining(const InventorySnapshotDto& inventory, std::string_view boxId) {
    if (boxId.empty()) {
        return 0;
    }
    const auto* box = EmployeeRestockRules::FindBox(inventory, boxId);
    return box != nullptr ? std::max(0, box->RemainingQuantity) : 0;
}

}  // namespace

const ProductBoxStateDto* EmployeeRestockRules::FindBox(const InventorySnapshotDto& inventory, std::string_view boxId) {
    for (const auto& box : inventory.Boxes) {
        if (box.BoxEntityId == boxId) {
            return &box;
        }
    }
    return nullptr;
}

const ShelfFixtureStateDto* EmployeeRestockRules::FindShelf(const InventorySnapshotDto& inventory,
                                                            std::string_view shelfId) {
    for (const auto& shelf : inventory.Shelves) {
        if (shelf.ShelfEntityId == shelfId) {
            return &shelf;
        }
    }
    return nullptr;
}

// Lane ids are looked up within one shelf, so a lane is identified by shelf id and lane id
// together.
const ShelfLaneStateDto* EmployeeRestockRules::FindLane(const ShelfFixtureStateDto& shelf, std::string_view laneId) {
    for (const auto& lane : shelf.Lanes) {
        if (lane.LaneId == laneId) {
            return &lane;
        }
    }
    return nullptr;
}

EmployeePoint EmployeeRestockRules::BoxPoint(const ProductBoxStateDto& box) noexcept {
    const auto p = box.Position();
    return {p.X, p.Y, p.Z};
}

// A box without a physics record counts as not sleeping, which keeps it out of the restocker's
// choice.
bool EmployeeRestockRules::Sleeping(const ProductBoxStateDto& box) noexcept {
    return box.Physics.has_value() && box.Physics->Sleeping;
}

const ProductBoxStateDto* EmployeeRestockRules::BoxForLane(const std::vector<const ProductBoxStateDto*>& load,
                                                           const ShelfFixtureStateDto& shelf,
                                                           const ShelfLaneStateDto& lane) {
    // The order of load decides which box wins when several fit. Entries are dereferenced
    // unchecked, so load must not hold null.
    for (const auto* box : load) {
        if (box->ProductId == lane.ProductId && box->StorageType == shelf.StorageType) {
            return box;
        }
    }
    return nullptr;
}

std::vector<EmployeeRestockTarget> EmployeeRestockRules::Targets(const InventorySnapshotDto& inventory,
                                                                 const EmployeePoint& origin,
                                                                 const std::vector<const ProductBoxStateDto*>* load) {
    // Collected over all shelves before any lane is judged, because a product sold out on one lane
    // may still be on sale on another, even on a shelf of a different storage type.
    std::set<std::string, std::less<>> stocked;
    for (const auto& shelf : inventory.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (lane.Quantity > 0) {
                stocked.insert(lane.ProductId);
            }
        }
    }
    struct Candidate {
        EmployeeRestockTarget Target;
        bool Stocked;
        double Ratio;
        float Distance;
    };
    std::vector<Candidate> candidates;
    for (const auto& shelf : inventory.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            // Passing this test means Quantity is below Capacity, so with a quantity of zero or
            // more the capacity is at least 1 and the ratio below does not divide by zero.
            if (lane.ProductId.empty() || lane.Quantity >= lane.Capacity ||
                (load != nullptr && BoxForLane(*load, shelf, lane) == nullptr)) {
                continue;
            }
            candidates.push_back({{&shelf, &lane},
                                  stocked.contains(lane.ProductId),
                                  static_cast<double>(lane.Quantity) / static_cast<double>(lane.Capacity),
                                  EmployeePoint::Distance(origin, Point(shelf.Position))});
        }
    }
    // An empty lane whose product is on no other lane comes before one with 0 of 12 whose product
    // is stocked elsewhere. Among lanes equal in that respect, 3 of 12 (0.25) comes before 6 of 12
    // (0.5). The closing id comparisons make the order independent of the snapshot's order when
    // everything else ties.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.Stocked != b.Stocked) {
            return !a.Stocked;
        }
        if (a.Ratio != b.Ratio) {
            return a.Ratio < b.Ratio;
        }
        if (a.Distance != b.Distance) {
            return a.Distance < b.Distance;
        }
        if (a.Target.Shelf->ShelfEntityId != b.Target.Shelf->ShelfEntityId) {
            return a.Target.Shelf->ShelfEntityId < b.Target.Shelf->ShelfEntityId;
        }
        return a.Target.Lane->LaneId < b.Target.Lane->LaneId;
    });
    std::vector<EmployeeRestockTarget> targets;
    targets.reserve(candidates.size());
    for (const auto& c : candidates) {
        targets.push_back(c.Target);
    }
    return targets;
}

std::int32_t EmployeeRestockRules::Demand(const ShelfFixtureStateDto& shelf, const ShelfLaneStateDto& lane,
                                          const EmployeeState& e, const Shared::EmployeeSnapshot& state,
                                          const InventorySnapshotDto& inventory, bool includeCurrent) {
    std::int64_t sum = 0;
    for (const auto& x : state.Employees) {
        // The employee itself is skipped here whatever its state; its own box enters only through
        // includeCurrent below.
        if (x.Id == e.Id || !Working(x)) {
            continue;
        }
        if (x.ShelfId == shelf.ShelfEntityId && x.LaneId == lane.LaneId) {
            sum += Remaining(inventory, x.BoxId);
        }
        // An employee can bring two boxes to two lanes, or both to the same one, so each claim is
        // matched on its own.
        if (x.SecondShelfId == shelf.ShelfEntityId && x.SecondLaneId == lane.LaneId) {
            sum += Remaining(inventory, x.SecondBoxId);
        }
    }
    if (includeCurrent && e.ShelfId == shelf.ShelfEntityId && e.LaneId == lane.LaneId) {
        sum += Remaining(inventory, e.BoxId);
    }
    // With capacity 12, quantity 3 and 5 units on the way, 4 are open. With 12 on the way the sum
    // is -3, which the clamp turns into 0. The subtraction runs in 64 bits so that several large
    // boxes cannot overflow it, and the clamp needs a capacity of zero or more.
    const std::int64_t demand = static_cast<std::int64_t>(lane.Capacity) - sum - lane.Quantity;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(demand, 0, lane.Capacity));
}

std::int64_t EmployeeRestockRules::ProductDemand(std::string_view productId,
                                                 Inventory::Shared::InventoryStorageType storageType,
                                                 const Shared::EmployeeSnapshot& state,
                                                 const InventorySnapshotDto& inventory, std::string_view excludedBoxId,
                                                 std::string_view excludedSecondBoxId) {
    std::int64_t free = 0;
    for (const auto& shelf : inventory.Shelves) {
        if (shelf.StorageType != storageType) {
            continue;
        }
        for (const auto& lane : shelf.Lanes) {
            if (lane.ProductId == productId) {
                // Clamped per lane, so an overfilled lane cannot hide free space on another.
                free += std::max<std::int64_t>(0, static_cast<std::int64_t>(lane.Capacity) - lane.Quantity);
            }
        }
    }
    for (const auto& box : inventory.Boxes) {
        // An empty excluded id means no exclusion. Boxes in a player's hands are passed over,
        // since no restocker is bringing them.
        if ((!excludedBoxId.empty() && box.BoxEntityId == excludedBoxId) ||
            (!excludedSecondBoxId.empty() && box.BoxEntityId == excludedSecondBoxId) || box.ProductId != productId ||
            box.StorageType != storageType || box.RemainingQuantity <= 0 || !box.HeldByPlayerId.empty()) {
            continue;
        }
        // Asked once per box, so a box named by several employees is subtracted a single time. A
        // box held by one employee cannot count through another's claim.
        const bool brought = std::any_of(state.Employees.begin(), state.Employees.end(), [&](const EmployeeState& w) {
            if (w.Role != Shared::EmployeeRole::Restocker || !Working(w) ||
                (!box.HeldByEmployeeId.empty() && box.HeldByEmployeeId != w.Id)) {
                return false;
            }
            // Held by this employee but not its current box, so it is a further box of its load.
            const bool onCart = box.HeldByEmployeeId == w.Id && box.BoxEntityId != w.BoxId;
            // A current box on its way back to storage or to the bin will not reach a shelf, so it
            // leaves the demand open.
            const bool current = box.BoxEntityId == w.BoxId && w.Activity != Shared::EmployeeActivity::ReturningBox &&
                                 w.Activity != Shared::EmployeeActivity::WalkingToBin;
            return onCart || current || box.BoxEntityId == w.SecondBoxId;
        });
        if (brought) {
            free -= box.RemainingQuantity;
        }
    }
    // Lanes lacking 9 and 4 units give 13; a box of 12 on its way leaves 1, and a second such box
    // would give -11, reported as 0.
    return std::max<std::int64_t>(0, free);
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
