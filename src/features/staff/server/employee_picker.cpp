// The curbside picker: takes up the waiting order, fetches its carton, packs the lines unit by unit from the
// nearest lanes and carries the completed order to the car. Every order change is a curbside plan.

#include <algorithm>

#include "features/staff/server/employee_authority.hpp"
#include "features/staff/server/employee_placement.hpp"
#include "features/staff/server/employee_restock_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Curbside::Shared::CurbsideAction;
using Curbside::Shared::CurbsidePhase;
using Curbside::Shared::CurbsideRequest;
using Curbside::Shared::CurbsideState;
using Shared::EmployeeActivity;
using Shared::EmployeeState;
using Rules = EmployeeRestockRules;

// How near counts as having arrived, used alike for the order point, the car and the shelf.
// Farther away the picker walks; within it the picker acts.
constexpr float ArrivalMetres = 0.2f;

// True while at least one line for the product is short. A product that is not in the order gives
// false, so its lanes are never candidates.
bool Lacks(const CurbsideState& order, std::string_view productId) {
    return std::any_of(order.Lines.begin(), order.Lines.end(), [&](const Curbside::Shared::CurbsideLine& line) {
        return line.ProductId == productId && line.Packed < line.Required;
    });
}

// Carries the serial so that the request names this order. The shelf, lane and product are filled
// in only for Pack.
CurbsideRequest Request(const CurbsideState& order, CurbsideAction action) {
    CurbsideRequest request;
    request.Serial = order.Serial;
    request.Action = action;
    return request;
}

}  // namespace

// Tells whether the picker's task still fits the order. Idle and paused employees always pass.
// Otherwise the order must be waiting, be the one in StationId and not be carried by a player.
bool EmployeeAuthorityRuntime::PickerTaskCurrent(const EmployeeState& e, const std::optional<CurbsideState>& order) {
    if (e.Activity == EmployeeActivity::Idle || e.Activity == EmployeeActivity::Paused) {
        return true;
    }
    if (!order || order->Phase != CurbsidePhase::Waiting || e.StationId != order->OrderId() ||
        !order->Carrier.empty()) {
        return false;
    }
    if (order->EmployeeCarrier == e.Id) {
        return true;
    }
    // Before the claim nobody holds the order, and only the walk towards it is valid then. A
    // picker walking to a shelf without holding the order has lost its task.
    return e.Activity == EmployeeActivity::WalkingToOrder && order->EmployeeCarrier.empty();
}

// Puts the picker on hold until the next try. The reason and delay are set after the reset, so
// they are what remains. Clearing StationId also stops this picker from counting as the one on its
// way to the order.
void EmployeeAuthorityRuntime::WaitForOrder(EmployeeState& e, const EmployeeRuleData& rule, std::string_view reason) {
    EmployeePlacement::ResetTask(e);
    e.StationId.clear();
    e.Reason = std::string(reason);
    e.RemainingMilliseconds = rule.RetryMilliseconds;
}

// Makes one decision per call: a returned plan changes the order or the roster, while nullopt
// means that only `e` was updated. The stages are tested in the order dismissal, availability,
// claim, delivery, packing, so progress is read from the order itself and not from a stored step.
std::optional<AuthorityCommandPlan> EmployeeAuthorityRuntime::Picker(EmployeeState& e, EmployeeSnapshot& next,
                                                                     const EmployeeRuleData& rule) {
    // Null when the world has no curbside service. Then no order is found and the picker waits, so
    // below the availability check the pointer is set.
    auto* curbside = dynamic_cast<IEmployeeCurbsideWorld*>(_world.get());
    if (e.DismissRequested) {
        if (curbside != nullptr) {
            auto release = curbside->ReleaseOrder(e.Id);
            // A release that fails or changes something is returned on its own. Only when there is
            // nothing left to release does a later call go on to the dismissal, so the order is
            // never left with an employee who is gone.
            if (!release.Accepted() || !release.Events().empty()) {
                return release;
            }
        }
        EmployeePlacement::ResetTask(e);
        return Dismiss(e, next);
    }
    const auto order = curbside != nullptr ? curbside->Order() : std::nullopt;
    // The null test must stay first, as the other conditions read the order. CanClaimOrder matters
    // only until the carton is issued; after that the order can be picked up without it.
    if (!order || order->Phase != CurbsidePhase::Waiting || !order->Carrier.empty() ||
        (!order->EmployeeCarrier.empty() && order->EmployeeCarrier != e.Id) ||
        (!order->BoxIssued && !curbside->CanClaimOrder())) {
        WaitForOrder(e, rule, "等待汽车订单");
        return std::nullopt;
    }
    if (e.NavigationBlocked) {
        EmployeePlacement::ResetTask(e);
    }
    const std::string orderId = order->OrderId();
    e.StationId = orderId;
    EmployeePoint point;
    if (order->EmployeeCarrier.empty()) {
        // Paused or leaving pickers do not reserve the order, otherwise one of them could keep it
        // from being served.
        const bool taken = std::any_of(next.Employees.begin(), next.Employees.end(), [&](const EmployeeState& o) {
            return o.Id != e.Id && o.Role == EmployeeRole::Picker && !o.Paused && !o.DismissRequested &&
                   o.StationId == orderId && o.Activity == EmployeeActivity::WalkingToOrder;
        });
        if (taken) {
            WaitForOrder(e, rule, "订单已有员工处理");
            return std::nullopt;
        }
        // With the carton issued the target is the pickup point; before that it is the same point
        // that delivery uses.
        if (!curbside->TryOrderPoint(*order, order->BoxIssued, point)) {
            WaitForOrder(e, rule, "取货区不可到达");
            return std::nullopt;
        }
        if (EmployeePoint::Distance(point, e.Position) > ArrivalMetres) {
            Move(e, point, EmployeeActivity::WalkingToOrder, "前往接单");
            return std::nullopt;
        }
        // The plan is built before the reset, while `e` still describes the picker at the order.
        // StationId is written back afterwards because the picker keeps this order.
        auto plan =
            curbside->WorkOrder(e, Request(*order, order->BoxIssued ? CurbsideAction::Pickup : CurbsideAction::Claim));
        EmployeePlacement::ResetTask(e);
        e.StationId = orderId;
        return plan;
    }
    if (order->Complete()) {
        if (!curbside->TryOrderPoint(*order, false, point)) {
            WaitForOrder(e, rule, "交货路径受阻");
            return std::nullopt;
        }
        if (EmployeePoint::Distance(point, e.Position) > ArrivalMetres) {
            Move(e, point, EmployeeActivity::DeliveringOrder, "送往汽车");
            return std::nullopt;
        }
        auto plan = curbside->WorkOrder(e, Request(*order, CurbsideAction::Deliver));
        EmployeePlacement::ResetTask(e);
        // Delivery ends the tie to the order, so here StationId is cleared instead of restored.
        e.StationId.clear();
        return plan;
    }
    const auto inventory = _world->Inventory();
    // Checks the chosen lane again, since stock or need may have changed on the way. If a check
    // fails, the task is dropped and a lane is chosen anew below.
    if (e.Activity == EmployeeActivity::PickingOrder || e.Activity == EmployeeActivity::WalkingToShelf) {
        const auto* shelf = Rules::FindShelf(inventory, e.ShelfId);
        const auto* lane = shelf != nullptr ? Rules::FindLane(*shelf, e.LaneId) : nullptr;
        if (lane != nullptr && lane->Quantity > 0 && Lacks(*order, lane->ProductId) &&
            _world->TryShelf(e.ShelfId, e.LaneId, point) && EmployeePoint::Distance(point, e.Position) <= ArrivalMetres) {
            e.FacingDirection = {shelf->Position.X - e.Position.X, 0.0f, shelf->Position.Z - e.Position.Z};
            // Arrival only starts the packing time. The next call finds PickingOrder and, if the
            // lane still qualifies, creates the Pack plan.
            if (e.Activity == EmployeeActivity::WalkingToShelf) {
                e.Reason = "拣货装箱";
                e.Activity = EmployeeActivity::PickingOrder;
                e.RemainingMilliseconds = rule.RestockMilliseconds;
                return std::nullopt;
            }
            auto request = Request(*order, CurbsideAction::Pack);
            request.ShelfId = e.ShelfId;
            request.LaneId = e.LaneId;
            request.ProductId = lane->ProductId;
            auto plan = curbside->WorkOrder(e, request);
            EmployeePlacement::ResetTask(e);
            e.StationId = orderId;
            return plan;
        }
        EmployeePlacement::ResetTask(e);
        e.StationId = orderId;
    }
    // Nearest lane first; ties by shelf and lane id in ordinal order, the same on every host.
    std::vector<EmployeeRestockTarget> candidates;
    // The candidates point into the local `inventory`, so they must not be kept beyond this call.
    for (const auto& shelf : inventory.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (lane.Quantity >= 1 && Lacks(*order, lane.ProductId)) {
                candidates.push_back({&shelf, &lane});
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        // Measured to the shelf itself, not to the standing point that TryShelf supplies.
        const float da = EmployeePoint::Distance(e.Position, Rules::Point(a.Shelf->Position));
        const float db = EmployeePoint::Distance(e.Position, Rules::Point(b.Shelf->Position));
        if (da != db) {
            return da < db;
        }
        if (a.Shelf->ShelfEntityId != b.Shelf->ShelfEntityId) {
            return a.Shelf->ShelfEntityId < b.Shelf->ShelfEntityId;
        }
        return a.Lane->LaneId < b.Lane->LaneId;
    });
    for (const auto& candidate : candidates) {
        // The first lane that has a standing point and a route wins, so a blocked nearest shelf
        // does not stop the order. The ids are stored only after the move has succeeded.
        if (_world->TryShelf(candidate.Shelf->ShelfEntityId, candidate.Lane->LaneId, point) &&
            Move(e, point, EmployeeActivity::WalkingToShelf, "前往拣货")) {
            e.ShelfId = candidate.Shelf->ShelfEntityId;
            e.LaneId = candidate.Lane->LaneId;
            return std::nullopt;
        }
    }
    WaitForOrder(e, rule, "等待补货或通路恢复");
    return std::nullopt;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
