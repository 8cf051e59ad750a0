/*
 * Decides which employees take up floor room, resets their tasks and looks for a free standing
 * point near the entrance. TrySeparation first checks that an employee is idle and crowded, then
 * leaves the search to TryFreeSpawn, which applies the same spacing rule to its candidates. The
 * two searches change no employee and only write the point they find; the reset methods are the
 * ones that modify state. A world without the placement interface gets the plain entrance from
 * TryFreeSpawn and no separation.
 */
#include "features/staff/server/employee_placement.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Quorvane::Pellowick::Features::Employees::Server {

using Shared::EmployeeActivity;
using Shared::EmployeeRole;

bool EmployeePlacement::OccupiesStandingSpace(const EmployeeState& e) noexcept {
    return e.Role != EmployeeRole::Security && (!e.Paused || e.DismissRequested || e.UsesCart);
}

bool EmployeePlacement::TooClose(const EmployeePoint& a, const EmployeePoint& b) noexcept {
    const float dx = a.X - b.X;
    const float dz = a.Z - b.Z;
    // Both sides stay squared, so no root is needed: 0.5 m apart gives 0.25 against 0.81 and is
    // too close, 1 m apart is not.
    const float limit = StandingSpacing * StandingSpacing;
    return dx * dx + dz * dz < limit && std::fabs(a.Y - b.Y) < 1.0f;
}

void EmployeePlacement::ResetTask(EmployeeState& e) {
    // Other roles keep their station through a task reset; ResetAtEntrance clears it for them as
    // well.
    if (e.Role == EmployeeRole::Picker) {
        e.StationId.clear();
    }
    e.Route.clear();
    e.NavigationBlocked = false;
    for (auto* target : {&e.LitterId, &e.BinId, &e.LaneId, &e.ShelfId, &e.BoxId, &e.SecondLaneId, &e.SecondShelfId,
                         &e.SecondBoxId}) {
        target->clear();
    }
    e.UsesCart = false;
    e.Activity = e.Paused ? EmployeeActivity::Paused : EmployeeActivity::Idle;
    e.Reason = e.Paused ? "已暂停" : "待岗";
    e.RemainingMilliseconds = 0;
}

void EmployeePlacement::ResetAtEntrance(EmployeeState& e, const EmployeePoint& entrance) {
    // ResetTask wipes the box ids and the cart flag, so they are saved first and put back
    // afterwards. The shelf and lane targets stay cleared.
    auto box = e.BoxId;
    auto second = e.SecondBoxId;
    const bool cart = e.UsesCart;
    ResetTask(e);
    e.BoxId = std::move(box);
    e.SecondBoxId = std::move(second);
    e.UsesCart = cart;
    e.StationId.clear();
    e.Reason = "重新到岗";
    e.Position = entrance;
    e.ReturnPoint = entrance;
    // Replaces the Paused activity that ResetTask chooses while e.Paused is set.
    e.Activity = EmployeeActivity::Idle;
}

bool EmployeePlacement::TryFreeSpawn(const IEmployeeWorld& world, const Shared::EmployeeSnapshot& state,
                                     std::string_view excludedId, EmployeePoint& point) {
    EmployeePoint centre;
    if (!world.TrySpawn(centre)) {
        return false;
    }
    const auto* placement = dynamic_cast<const IEmployeePlacementWorld*>(&world);
    if (placement == nullptr) {
        point = centre;
        return true;
    }
    std::vector<const EmployeeState*> others;
    for (const auto& e : state.Employees) {
        if (e.Id != excludedId && OccupiesStandingSpace(e)) {
            others.push_back(&e);
        }
    }
    std::vector<EmployeePoint> corners;
    for (int r = 0; r <= 4; ++r) {
        // Ring r gets 8 * r points, so neighbours on a ring are 2 * pi * r / (8 * r), about 0.79 m
        // of arc, apart whatever the radius. Ring 0 is the centre alone.
        const int count = r == 0 ? 1 : 8 * r;
        for (int j = 0; j < count; ++j) {
            const double angle = 2.0 * std::numbers::pi * j / count;
            const EmployeePoint desired{static_cast<float>(centre.X + r * std::cos(angle)), centre.Y,
                                        static_cast<float>(centre.Z + r * std::sin(angle))};
            EmployeePoint candidate;
            if (!placement->TryStandingPoint(desired, candidate)) {
                continue;
            }
            bool free = true;
            // The end of a route counts like a position, because that employee will be standing
            // there soon.
            for (const auto* other : others) {
                if (TooClose(other->Position, candidate) ||
                    (!other->Route.empty() && TooClose(other->Route.back(), candidate))) {
                    free = false;
                    break;
                }
            }
            corners.clear();
            // The path is asked for only after the spacing test has passed. Its corners are
            // dropped, since only reachability matters here.
            if (free && world.TryPath(centre, candidate, corners)) {
                point = candidate;
                return true;
            }
        }
    }
    return false;
}

bool EmployeePlacement::TrySeparation(const IEmployeeWorld& world, const EmployeeState& e,
                                      const Shared::EmployeeSnapshot& next, EmployeePoint& point) {
    if (dynamic_cast<const IEmployeePlacementWorld*>(&world) == nullptr || !OccupiesStandingSpace(e) || e.Paused ||
        e.DismissRequested || e.Activity != EmployeeActivity::Idle || !e.Route.empty() || !e.BoxId.empty() ||
        !e.StationId.empty()) {
        return false;
    }
    const bool crowded = std::any_of(next.Employees.begin(), next.Employees.end(), [&](const EmployeeState& other) {
        // Someone with a route is already leaving and does not count as crowding, although
        // TryFreeSpawn still keeps clear of that employee's position and route end.
        return other.Id != e.Id && OccupiesStandingSpace(other) && other.Route.empty() &&
               TooClose(other.Position, e.Position);
    });
    return crowded && TryFreeSpawn(world, next, e.Id, point);
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
