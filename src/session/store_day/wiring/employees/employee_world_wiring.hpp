#pragma once

// The employee authority's world in the running store (host). The authority is made when the host is configured,
// before any scene is loaded, so this adapter is what it holds: while a scene is bound it answers through an
// EmployeeStoreWorld over the scene's navigation surface (every area, the staff-only one included), the inventory
// authority and the scene's places (EmployeeScenePlaces: lane fronts and bins; the employee scene root's spawn
// point as the entrance; every counter with a cashier stand point; the checkout's employee plan; the shelves the
// construction reports operational; the business tree's restock box limit; the car order's carton and hand-over
// points), and the car order through the curbside authority the store's services hold when the scene is bound;
// without a scene, a navigation surface or an inventory authority it is not ready and every query answers false.
// The cleaning half asks the store's services on every call (none: no litter, "清洁服务未就绪", every line clear).
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "features/staff/world/employee_store_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class EmployeeWorldAdapter final : public Features::Employees::Server::IEmployeeWorld,
                                   public Features::Employees::Server::IEmployeeRecoveryWorld,
                                   public Features::Employees::Server::IEmployeePlacementWorld,
                                   public Features::Employees::Server::IEmployeeCurbsideWorld,
                                   public Features::Employees::Server::IEmployeeCleaningWorld {
public:
    using Point = Features::Employees::Server::EmployeePoint;
    using State = Features::Employees::Server::EmployeeState;
    using Plan = Features::Employees::Server::AuthorityCommandPlan;
    using LitterItem = Features::Employees::Server::EmployeeLitter;

    explicit EmployeeWorldAdapter(StoreDayContext& session);

    // The scene's navigation surface and places; a scene without a surface leaves the adapter unbound.
    void Bind(Engine::Scene scene);
    void Unbind();
    // A scene with a navigation surface is bound and the surface is alive.
    bool IsBound() const;

    bool Ready() const override;
    bool TrySpawn(Point& point) const override;
    bool TryPath(const Point& from, const Point& to, std::vector<Point>& corners) const override;
    bool CanWalk(const Point& from, const Point& to) const override;
    std::vector<Features::Employees::Server::EmployeeStation> Stations() const override;
    Plan Checkout(const State& e) override;
    Features::Employees::Server::InventorySnapshotDto Inventory() const override;
    bool CanTakeBox(const Features::Employees::Server::ProductBoxStateDto& box) const override;
    bool TryBoxStoragePoint(std::string_view boxId, Point& point) const override;
    bool TryShelf(std::string_view shelfId, std::string_view laneId, Point& point) const override;
    bool TryBin(const Point& origin, std::string& id, Point& point) const override;
    bool TryDropPoint(const Point& origin, const Point& desired, Point& point) const override;
    Plan Pickup(const State& e) override;
    Plan Restock(const State& e) override;
    Plan Drop(const State& e, const Point& point) override;
    Plan DisposeBox(const State& e) override;

    bool IsStandingPositionValid(const Point& point) const override;
    bool TryStandingPoint(const Point& desired, Point& point) const override;

    std::optional<Features::Curbside::Shared::CurbsideState> Order() const override;
    bool CanClaimOrder() const override;
    bool TryOrderPoint(const Features::Curbside::Shared::CurbsideState& order, bool pickup, Point& point) const override;
    Plan WorkOrder(const State& employee, const Features::Curbside::Shared::CurbsideRequest& request) override;
    Plan ReleaseOrder(std::string_view employeeId) override;

    std::vector<LitterItem> Litter() const override;
    bool TryCleanPoint(const Point& origin, const LitterItem& litter, Point& point) const override;
    Plan Clean(const State& e) override;

private:
    Features::Employees::World::EmployeeStoreWorld* World() const;
    Features::Employees::World::EmployeeStorePlaces Places(Engine::Scene scene) const;

    StoreDayContext& _session;
    Engine::ObjectRef<Engine::Navigation::NavigationSurface> _surface;
    std::unique_ptr<Features::Employees::World::EmployeeStoreWorld> _world;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
