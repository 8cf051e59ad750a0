#pragma once

// What the host's employee authority asks of the store: whether the scene is ready, the entrance, walking paths
// and standing points, and the plans of other features it folds into its roster changes. One adapter object
// implements IEmployeeWorld and any of the companions; the authority tests for each companion where it needs it.
// Query members answer false for anything they cannot find; plan members never change state themselves.
// The inventory members default to an empty store (no boxes, shelves or bins; every inventory plan rejected),
// so a world serving only cashiers need not implement them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/server/commands/authority_command_plan.hpp"
#include "features/curbside/shared/curbside_records.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {

using Shared::EmployeePoint;
using Shared::EmployeeState;
using AuthorityCommandPlan = ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan;
using Inventory::Shared::InventorySnapshotDto;
using Inventory::Shared::ProductBoxStateDto;
using Inventory::Shared::ShelfFixtureStateDto;
using Inventory::Shared::ShelfLaneStateDto;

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

    // A fresh copy of boxes, shelves and lanes with the boxes' live physics state.
    virtual InventorySnapshotDto Inventory() const { return {}; }
    // The box sits in a box-storage slot (not a handcart slot) that has an access point.
    virtual bool CanTakeBox(const ProductBoxStateDto&) const { return false; }
    // Where an employee stands to take the box from its slot, or to put a held box back into the slot it returns to.
    virtual bool TryBoxStoragePoint(std::string_view /*boxId*/, EmployeePoint& /*point*/) const { return false; }
    // Where an employee stands in front of the lane; false for a missing lane, a shelf that is not operational or
    // cannot take the lane's product.
    virtual bool TryShelf(std::string_view /*shelfId*/, std::string_view /*laneId*/, EmployeePoint& /*point*/) const {
        return false;
    }
    // The active bin with the shortest walk from `origin` and a standing point beside it.
    virtual bool TryBin(const EmployeePoint& /*origin*/, std::string& /*id*/, EmployeePoint& /*point*/) const {
        return false;
    }
    // A free floor spot near `desired`, reachable from `origin`, where a box can be set down.
    virtual bool TryDropPoint(const EmployeePoint& /*origin*/, const EmployeePoint& /*desired*/,
                              EmployeePoint& /*point*/) const {
        return false;
    }
    // The inventory's plans: e takes e.BoxId from storage; moves units of it onto e.ShelfId/e.LaneId; puts it back
    // into box storage; throws the empty box into e.BinId. All from e.Position.
    virtual AuthorityCommandPlan Pickup(const EmployeeState&) { return NoInventory(); }
    virtual AuthorityCommandPlan Restock(const EmployeeState&) { return NoInventory(); }
    virtual AuthorityCommandPlan Drop(const EmployeeState&, const EmployeePoint& /*point*/) { return NoInventory(); }
    virtual AuthorityCommandPlan DisposeBox(const EmployeeState&) { return NoInventory(); }

protected:
    static AuthorityCommandPlan NoInventory() {
        return AuthorityCommandPlan::Reject(::Quorvane::Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                                            "库存服务未就绪");
    }
};

// Optional: without it every standing position counts as valid and no employee is ever relocated.
class IEmployeeRecoveryWorld {
public:
    virtual ~IEmployeeRecoveryWorld() = default;
    // The point is valid and lies on the walkable floor (within a few centimetres).
    virtual bool IsStandingPositionValid(const EmployeePoint& point) const = 0;
};

// Optional: without it spawning uses the entrance point alone and idle employees are never moved apart.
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

// Optional: the curbside services a picker uses; without it a picker only waits.
class IEmployeeCurbsideWorld {
public:
    virtual ~IEmployeeCurbsideWorld() = default;
    // A copy of the current order; none when the store has no curbside service.
    virtual std::optional<Curbside::Shared::CurbsideState> Order() const { return std::nullopt; }
    // A picker may take up a new order now (the curbside area exists and the day is not closing).
    virtual bool CanClaimOrder() const { return false; }
    // With `pickup`: where the order's carton is put out; otherwise the hand-over point at the car.
    virtual bool TryOrderPoint(const Curbside::Shared::CurbsideState& /*order*/, bool /*pickup*/,
                               EmployeePoint& /*point*/) const {
        return false;
    }
    // The curbside plan for the picker's action on order `request.Serial`.
    virtual AuthorityCommandPlan WorkOrder(const EmployeeState& /*employee*/,
                                           const Curbside::Shared::CurbsideRequest& /*request*/) {
        return AuthorityCommandPlan::Reject(::Quorvane::Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                                            "汽车订单服务未就绪");
    }
    // The curbside plan for letting go of the order this employee carries; accepted without events when there is
    // nothing to release.
    virtual AuthorityCommandPlan ReleaseOrder(std::string_view employeeId) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Server
