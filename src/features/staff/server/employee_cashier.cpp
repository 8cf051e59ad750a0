// The cashier duty: a station in ordinal id order, stepping aside while a player operates it, serving.

#include <algorithm>

#include "features/staff/server/employee_authority.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {

using Shared::EmployeeActivity;
using Shared::EmployeeState;

// Yields a plan only when the cashier is at the counter and already in the Cashier activity; the
// other paths just update e and give nullopt.
std::optional<AuthorityCommandPlan> EmployeeAuthorityRuntime::Cashier(EmployeeState& e, EmployeeSnapshot& next,
                                                                      const EmployeeRuleData& rule) {
    const auto stations = _world->Stations();
    std::vector<EmployeePoint> corners;
    // A path with more than MaximumRoutePoints corners counts as no path at all.
    const auto reachable = [&](const EmployeePoint& point) {
        corners.clear();
        return _world->TryPath(e.Position, point, corners) && corners.size() <= Shared::EmployeeWire::MaximumRoutePoints;
    };
    // Points into the local list, so it is good for this call only; e.StationId is what carries
    // the choice over to the next call.
    const EmployeeStation* station = nullptr;
    for (const auto& candidate : stations) {
        if (candidate.Id == e.StationId) {
            station = &candidate;
        }
    }
    // Within 0.2 of the counter no path is asked for, so a cashier standing there keeps the
    // station even if TryPath would fail.
    if (station == nullptr || (EmployeePoint::Distance(e.Position, station->Point) > 0.2f && !reachable(station->Point))) {
        e.StationId.clear();
        station = nullptr;
        for (const auto& candidate : stations) {
            const bool taken = std::any_of(next.Employees.begin(), next.Employees.end(), [&](const EmployeeState& o) {
                return o.Id != e.Id && o.StationId == candidate.Id;
            });
            // PlayerOccupied bars a station only when a new one is picked. A held station stays
            // assigned while a player uses it.
            if (!candidate.PlayerOccupied && !taken && reachable(candidate.Point)) {
                station = &candidate;
                break;
            }
        }
        if (station == nullptr) {
            e.Reason = "没有可用收银台";
            e.Activity = EmployeeActivity::Idle;
            e.RemainingMilliseconds = rule.RetryMilliseconds;
            return std::nullopt;
        }
        e.StationId = station->Id;
    }
    if (station->PlayerOccupied) {
        // Once the activity is WaitingForPlayer, no new walk is started, whatever the distance.
        if (e.Activity != EmployeeActivity::WaitingForPlayer &&
            EmployeePoint::Distance(e.Position, station->WaitingPoint) > 0.15f) {
            Move(e, station->WaitingPoint, EmployeeActivity::WaitingForPlayer, "玩家正在收银");
            return std::nullopt;
        }
        e.Reason = "玩家正在收银";
        e.Activity = EmployeeActivity::WaitingForPlayer;
        e.RemainingMilliseconds = rule.RetryMilliseconds;
        return std::nullopt;
    }
    if (EmployeePoint::Distance(e.Position, station->Point) > 0.2f) {
        Move(e, station->Point, EmployeeActivity::WalkingToStation, "前往收银台");
        return std::nullopt;
    }
    e.FacingDirection = station->Forward;
    // Arrival only switches the activity; Checkout waits for a later call that finds Cashier
    // already set.
    if (e.Activity != EmployeeActivity::Cashier) {
        e.Reason = "收银待客";
        e.Activity = EmployeeActivity::Cashier;
        return std::nullopt;
    }
    auto plan = _world->Checkout(e);
    // An accepted plan without events means nothing was served, so it gets the retry delay like a
    // refusal, yet is still returned.
    if (plan.Accepted() && !plan.Events().empty()) {
        e.RemainingMilliseconds = station->AwaitingPayment ? rule.PaymentMilliseconds : rule.ScanMilliseconds;
        e.Reason = "收银中";
    } else {
        e.RemainingMilliseconds = rule.RetryMilliseconds;
        e.Reason = "收银待客";
    }
    return plan;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
