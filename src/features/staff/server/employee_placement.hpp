#pragma once

// Placement mechanics of the employee authority: the standing-space rules, task resets and the search for a free
// standing point around the store entrance.

#include <string_view>

#include "features/staff/server/employee_world.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {

class EmployeePlacement {
public:
    static constexpr float StandingSpacing = 0.9f;

    // False for Security; otherwise true when not paused, being dismissed or pushing the cart.
    static bool OccupiesStandingSpace(const EmployeeState& e) noexcept;
    // Horizontally closer than the standing spacing and less than 1 m apart vertically.
    static bool TooClose(const EmployeePoint& a, const EmployeePoint& b) noexcept;
    // Clears every task target, the route, the blocked flag and the cart (a picker also its order), and sets Idle
    // "待岗" or Paused "已暂停".
    static void ResetTask(EmployeeState& e);
    // Back to work at the entrance, keeping the boxes held: Idle, "重新到岗".
    static void ResetAtEntrance(EmployeeState& e, const EmployeePoint& entrance);
    // The entrance itself, or the first reachable point of the rings 1..4 m around it that no other standing
    // employee (by position or route end) is too close to. Without IEmployeePlacementWorld: the entrance.
    static bool TryFreeSpawn(const IEmployeeWorld& world, const Shared::EmployeeSnapshot& state,
                             std::string_view excludedId, EmployeePoint& point);
    // An idle, unpaused employee with no route, box or station that another standing employee without a route is
    // too close to: the free spawn point it should walk to. False when it stays put.
    static bool TrySeparation(const IEmployeeWorld& world, const EmployeeState& e, const Shared::EmployeeSnapshot& next,
                              EmployeePoint& point);
};

}  // namespace Quorvane::Pellowick::Features::Employees::Server
