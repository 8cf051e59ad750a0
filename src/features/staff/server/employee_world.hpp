#pragma once

// What the host's employee authority asks of the store: whether the scene is ready, the entrance, walking paths
// and standing points, and the plans of other features it folds into its roster changes. One adapter object
// implements IEmployeeWorld and any of the companions; the authority tests for each companion where it needs it.
// Query members answer false for anything they cannot find; plan members never change state themselves.
//
// The members the other duties need (the inventory copy, box, shelf and bin points, the inventory
// plans, curbside orders and litter) join these interfaces with those duties.

#include <string>
#include <string_view>
#include <vector>

#include "core/server/commands/authority_command_plan.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {

using Shared::EmployeePoint;
using Shared::EmployeeState;
using AuthorityCommandPlan = ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan;

// A checkout station as the employees see it.
struct EmployeeStation {
    std::string Id;
    EmployeePoint Point;         // where a cashier stands to serve
    EmployeePoint WaitingPoint;  // where it waits while a player operates the station (Point when none)
    EmployeePoint Forward;       // the direction a cashier at Point faces
    bool PlayerOccupied = false;
    bool AwaitingPayment = false;  // the first queued customer is awaiting payment
};

class IEmployeeWorld {
public:
    virtual ~IEmployeeWorld() = default;
    // The scene and the inventory are available; while false the authority refuses commands and does nothing.
    virtual bool Ready() const = 0;
    // The store entrance on the walkable floor; false when the scene is not ready.
    virtual bool TrySpawn(EmployeePoint& point) const = 0;
    // The corners of a complete walking path (at most 64); false when there is none.
    virtual bool TryPath(const EmployeePoint& from, const EmployeePoint& to, std::vector<EmployeePoint>& corners) const = 0;
    // The short straight step stays on the walkable floor.
    virtual bool CanWalk(const EmployeePoint& from, const EmployeePoint& to) const = 0;
    // The operational stations with a cashier standing point, in ordinal id order. None by default.
    virtual std::vector<EmployeeStation> Stations() const { return {}; }
    // The checkout's plan for cashier e's next step at e.StationId; accepted without events when there is
    // nothing to do (the default).
    virtual AuthorityCommandPlan Checkout(const EmployeeState&) { return AuthorityCommandPlan::AcceptNoChange(); }
};

// Optional: without it spawning uses the entrance point alone.
class IEmployeePlacementWorld {
public:
    virtual ~IEmployeePlacementWorld() = default;
    // The walkable point nearest `desired` within a few centimetres.
    virtual bool TryStandingPoint(const EmployeePoint& desired, EmployeePoint& point) const = 0;
};

// One litter item on the floor.
struct EmployeeLitter {
    std::string Id;
    EmployeePoint Position;
};

// Optional: without it a cleaner only reports "清洁服务未就绪".
class IEmployeeCleaningWorld {
public:
    virtual ~IEmployeeCleaningWorld() = default;
    virtual std::vector<EmployeeLitter> Litter() const = 0;
    // The reachable point with the shortest walk from `origin` from which the litter can be swept.
    virtual bool TryCleanPoint(const EmployeePoint& origin, const EmployeeLitter& litter, EmployeePoint& point) const = 0;
    // The cleaning feature's plan for e sweeping e.LitterId from e.Position.
    virtual AuthorityCommandPlan Clean(const EmployeeState& e) = 0;
};

// Optional: the curbside services a picker uses.
class IEmployeeCurbsideWorld {
public:
    virtual ~IEmployeeCurbsideWorld() = default;
    // The curbside plan for letting go of the order this employee carries; accepted without events when there is
    // nothing to release.
    virtual AuthorityCommandPlan ReleaseOrder(std::string_view employeeId) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Server
