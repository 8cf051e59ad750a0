#pragma once

// The employee authority's world in a running store: walking on the scene's navmesh (every area, "StaffOnly"
// included), the inventory authority's boxes, storage access points and employee plans, the curbside authority's
// order for pickers, the litter for cleaners, and the places of the scene (entrance, checkout stations, lane
// fronts, bins) through EmployeeStorePlaces. One object is the IEmployeeWorld and its recovery, placement, curbside
// and cleaning companions.
//
// Lanes are looked up in the shelves of the last Inventory copy (the one the deciding employee reads); a lane
// gone since then is refused by the inventory's plan. Points handed out lie on the navmesh: scene places are snapped to it within PlaceSnapRadius, or not offered.
// Queries answer false for anything missing or unreachable; plans are the serving authority's, unchanged.
// Main thread only; the navigation world and the authorities must outlive the adapter.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/navigation/navigation_world.hpp"
#include "features/curbside/server/curbside_authority.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "features/staff/server/employee_world.hpp"

namespace Quorvane::Pellowick::Features::Employees::World {

using Server::AuthorityCommandPlan;
using Server::EmployeePoint;
using Server::EmployeeState;
using Server::EmployeeStation;

// A trash bin the employees may walk to.
struct EmployeeBin {
    std::string Id;
    EmployeePoint Point;  // where an employee stands to throw a box in
};

// What the scene and the store's other features tell the adapter; every member is optional.
struct EmployeeStorePlaces {
    // The store entrance.
    std::function<std::optional<EmployeePoint>()> Entrance;
    // Operational stations with a cashier standing point.
    std::function<std::vector<EmployeeStation>()> Stations;
    // The checkout's plan for a cashier's next step; none: nothing to do.
    std::function<AuthorityCommandPlan(const EmployeeState&)> Checkout;
    // The point in front of a lane; none when the scene has no such lane.
    std::function<std::optional<EmployeePoint>(std::string_view shelfId, std::string_view laneId)> LaneFront;
    // A shelf that is being moved or built is not operational; none: every shelf is.
    std::function<bool(std::string_view shelfId)> ShelfOperational;
    // The active bins.
    std::function<std::vector<EmployeeBin>()> Bins;
    // How many boxes one employee may hold (the business tree's restock box limit); none: 1.
    std::function<std::int32_t()> RestockBoxLimit;
    // The store day is not closing; none: open.
    std::function<bool()> DayOpen;
    // Where the order's carton is put out (`pickup`) or the hand-over point at the car.
    std::function<std::optional<EmployeePoint>(const Curbside::Shared::CurbsideState& order, bool pickup)> OrderPoint;
    // The litter on the floor; none: no cleaning service.
    std::function<std::vector<Server::EmployeeLitter>()> Litter;
    // The cleaning feature's plan for e sweeping e.LitterId from e.Position within `reach`, given the sight test;
    // none: "清洁服务未就绪".
    std::function<AuthorityCommandPlan(const EmployeeState& e, float reach,
                                       const std::function<bool(const EmployeePoint& litter)>& canSee)>
        Clean;
    // Nothing solid stands between the two points (transient bodies aside); none: every line is clear.
    std::function<bool(const EmployeePoint& from, const EmployeePoint& to)> LineClear;
};

class EmployeeStoreWorld final : public Server::IEmployeeWorld,
                                 public Server::IEmployeeRecoveryWorld,
                                 public Server::IEmployeePlacementWorld,
                                 public Server::IEmployeeCurbsideWorld,
                                 public Server::IEmployeeCleaningWorld {
public:
    static constexpr std::size_t MaximumCorners = 64;
    // A standing point lies this close to the mesh (the mesh floats up to half a voxel over the floor).
    static constexpr float StandingTolerance = 0.1f;
    // A step may end this short of its target and still count as walkable.
    static constexpr float StepSlack = 0.05f;
    // A step's ends are looked for on the mesh this far off; a detour this much longer than the step still counts
    // as walking straight.
    static constexpr float WalkSnapRadius = 0.15f;
    static constexpr float PathSlack = 0.035f;
    static constexpr float PlaceSnapRadius = 0.6f;
    // A dropped box keeps this far (horizontally) from every other box.
    static constexpr float DropSpacing = 0.5f;
    // A cleaner sweeps litter within this distance, seeing it from 0.6 m above its feet to 0.12 m above the litter.
    static constexpr float CleaningReach = 1.2f;
    static constexpr float CleaningEyeHeight = 0.6f;
    static constexpr float LitterSightHeight = 0.12f;
    // Where a cleaner stands when the litter is not in reach: 0.75 m from it, in twelve directions.
    static constexpr float CleaningStandDistance = 0.75f;

    // `inventory` and `curbside` may be null (no inventory or curbside service).
    EmployeeStoreWorld(const Engine::Navigation::NavigationWorld& navigation,
                       Inventory::Server::InventoryAuthorityRuntime* inventory,
                       Curbside::Server::CurbsideAuthority* curbside, EmployeeStorePlaces places);

    bool Ready() const override;
    bool TrySpawn(EmployeePoint& point) const override;
    bool TryPath(const EmployeePoint& from, const EmployeePoint& to, std::vector<EmployeePoint>& corners) const override;
    bool CanWalk(const EmployeePoint& from, const EmployeePoint& to) const override;
    std::vector<EmployeeStation> Stations() const override;
    AuthorityCommandPlan Checkout(const EmployeeState& e) override;

    Server::InventorySnapshotDto Inventory() const override;
    bool CanTakeBox(const Server::ProductBoxStateDto& box) const override;
    bool TryBoxStoragePoint(std::string_view boxId, EmployeePoint& point) const override;
    bool TryShelf(std::string_view shelfId, std::string_view laneId, EmployeePoint& point) const override;
    bool TryBin(const EmployeePoint& origin, std::string& id, EmployeePoint& point) const override;
    bool TryDropPoint(const EmployeePoint& origin, const EmployeePoint& desired, EmployeePoint& point) const override;
    AuthorityCommandPlan Pickup(const EmployeeState& e) override;
    AuthorityCommandPlan Restock(const EmployeeState& e) override;
    AuthorityCommandPlan Drop(const EmployeeState& e, const EmployeePoint& point) override;
    AuthorityCommandPlan DisposeBox(const EmployeeState& e) override;

    bool IsStandingPositionValid(const EmployeePoint& point) const override;
    bool TryStandingPoint(const EmployeePoint& desired, EmployeePoint& point) const override;

    std::optional<Curbside::Shared::CurbsideState> Order() const override;
    bool CanClaimOrder() const override;
    bool TryOrderPoint(const Curbside::Shared::CurbsideState& order, bool pickup, EmployeePoint& point) const override;
    AuthorityCommandPlan WorkOrder(const EmployeeState& employee, const Curbside::Shared::CurbsideRequest& request) override;
    AuthorityCommandPlan ReleaseOrder(std::string_view employeeId) override;

    std::vector<Server::EmployeeLitter> Litter() const override;
    // The origin when the litter is in reach and sight; else, of the twelve points around it that are on the mesh
    // (within 0.3 m), in reach and sight and reachable, the one with the strictly shortest walk (the first of
    // equals, from +z clockwise seen from above).
    bool TryCleanPoint(const EmployeePoint& origin, const Server::EmployeeLitter& litter,
                       EmployeePoint& point) const override;
    AuthorityCommandPlan Clean(const EmployeeState& e) override;

private:
    // The mesh point within `radius` of a finite point.
    bool TrySnap(const EmployeePoint& point, float radius, EmployeePoint& snapped) const;
    // The length of a complete path of at most 64 corners.
    std::optional<float> PathLength(const EmployeePoint& from, const EmployeePoint& to) const;
    // Within reach of the litter and seeing it from `standing`.
    bool CanSweep(const EmployeePoint& standing, const EmployeePoint& litter) const;

    const Engine::Navigation::NavigationWorld& _navigation;
    Inventory::Server::InventoryAuthorityRuntime* _inventory;
    Curbside::Server::CurbsideAuthority* _curbside;
    EmployeeStorePlaces _places;
    mutable Engine::Navigation::NavigationPath _path;
    // The shelves of the last inventory copy: a decision asks about many lanes of the copy it took.
    mutable std::optional<std::vector<Inventory::Shared::ShelfFixtureStateDto>> _shelves;
};

}  // namespace Quorvane::Pellowick::Features::Employees::World
