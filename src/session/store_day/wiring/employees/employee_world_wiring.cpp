/*
 * Connects the employees' authority to the running store through a world object that exists while
 * a scene with a navigation surface is bound. Bind builds that world from the surface, the
 * inventory authority, the car orders and a set of callbacks that query the session each time they
 * are called. Calls on the adapter then go through World(), which yields null before Bind, after
 * Unbind, or once the surface is gone. Each call has its own answer for that state, so callers
 * need no bound check of their own.
 */
#include "session/store_day/wiring/employees/employee_world_wiring.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/progression/shared/business_operating_effects.hpp"
#include "features/staff/scene/employee_scene_root.hpp"
#include "features/staff/world/employee_scene_places.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Employees::Server::EmployeeStation;
using Features::Employees::World::EmployeeScenePlaces;
using Features::Employees::World::EmployeeStorePlaces;
using Features::Employees::World::EmployeeStoreWorld;
using Features::StoreDay::Shared::StoreDayPhase;
using CheckoutController = Features::Customers::Client::CheckoutStationTestController;

namespace {

EmployeeWorldAdapter::Point ToPoint(const Engine::Vec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

EmployeeWorldAdapter::EmployeeWorldAdapter(StoreDayContext& session) : _session(session) {}

// Binds the scene's fixed places first, then fills in the callbacks that need the session. Most of
// these lambdas capture this, so the adapter must stay at the same address and outlive the world
// that receives them.
EmployeeStorePlaces EmployeeWorldAdapter::Places(Engine::Scene scene) const {
    EmployeeStorePlaces places;
    EmployeeScenePlaces::Bind(scene, places);
    // The scene is searched on each call, so a spawn point that appears after Bind is still found.
    // The first root that has one wins, and a root without one is passed over.
    places.Entrance = [scene]() -> std::optional<Point> {
        for (auto* root : scene.FindComponents<Features::Employees::Client::Scene::EmployeeSceneRoot>()) {
            if (auto* spawn = root->SpawnPoint.Get()) {
                return ToPoint(spawn->GetTransform().Position());
            }
        }
        return std::nullopt;
    };
    // The scene's counters are listed again only when the store day's counters may have changed (or one of those
    // listed went with the scene): the employees ask for the stations every tick.
    struct Counters {
        // Needed beside Revision: a first revision of 0 equals the default below, and without this
        // flag the first call would take the empty list as current.
        bool Listed = false;
        std::uint64_t Revision = 0;
        std::vector<Engine::ObjectRef<CheckoutController>> Controllers;
    };
    // The list sits behind a shared pointer so that it survives between calls and copies of this
    // callable share one list instead of each scanning the scene.
    places.Stations = [this, scene, counters = std::make_shared<Counters>()] {
        std::vector<EmployeeStation> stations;
        auto* customers = _session.CustomerEntityAuthority();
        if (customers == nullptr) {
            return stations;
        }
        // Without a revision source the number stays 0, so after the first listing a new scan
        // happens only when a listed controller is no longer alive.
        const auto& counted = _session.Services().CheckoutStationsRevision;
        const std::uint64_t revision = counted ? counted() : 0;
        if (!counters->Listed || counters->Revision != revision ||
            std::any_of(counters->Controllers.begin(), counters->Controllers.end(),
                        [](const auto& controller) { return !controller.IsAlive(); })) {
            // Emptied before the refill, otherwise a new scan would list the surviving counters
            // twice.
            counters->Controllers.clear();
            for (auto* controller : scene.FindComponents<CheckoutController>()) {
                counters->Controllers.emplace_back(controller);
            }
            counters->Listed = true;
            counters->Revision = revision;
        }
        for (const auto& listed : counters->Controllers) {
            auto* controller = listed.Get();
            if (controller == nullptr) {
                continue;
            }
            const auto* authoring = controller->Object().GetComponent<Features::Customers::Client::CheckoutStationAuthoring>();
            const auto* stand = authoring != nullptr ? authoring->CashierStandPoint() : nullptr;
            const std::string id = controller->StationId();
            // These conditions are tested on every call and not when listing. A counter that is
            // disabled or not operational stays in the list and returns as a station as soon as it
            // qualifies, without a new scan.
            if (stand == nullptr || !controller->IsActiveAndEnabled() || !_session.FacilityOperational(id)) {
                continue;
            }
            // A counter in the scene that the customer facilities hold no state for is not offered
            // as a station.
            const auto state = customers->Facilities().CaptureCheckoutStation(id);
            if (!state) {
                continue;
            }
            const auto at = stand->Position();
            // Flattened so that the waiting point keeps the stand's height and the facing passed
            // on is horizontal.
            auto forward = stand->Forward();
            forward.y = 0.0f;
            // Waiting beside the till while a player serves: 1.2 m to the stand's right, 0.9 m behind it.
            const auto right = Engine::Vec3{forward.z, 0.0f, -forward.x};
            // A stand at (5, 0, 2) facing (0, 0, 1) has its right at (1, 0, 0), so the waiting
            // point is (5 + 1.2, 0, 2 - 0.9) = (6.2, 0, 1.1).
            const auto waiting = at + right * 1.2f - forward * 0.9f;
            // The first flag is true while a player owns the counter, the second while the
            // employee there awaits a payment. Both are read afresh on each call and never kept
            // with the list.
            stations.push_back({id, ToPoint(at), ToPoint(waiting), ToPoint(forward), !state->OwnerPlayerId.empty(),
                                customers->Facilities().EmployeeAwaitingPayment(id)});
        }
        return stations;
    };
    // Without a customer authority the step is accepted with no change, not rejected, which is
    // also what Checkout answers when no world is bound.
    places.Checkout = [this](const State& e) {
        auto* customers = _session.CustomerEntityAuthority();
        return customers != nullptr ? customers->Facilities().PlanEmployeeCheckout(e.Id, e.StationId)
                                    : Plan::AcceptNoChange();
    };
    places.ShelfOperational = [this](std::string_view shelfId) { return _session.FacilityOperational(shelfId); };
    // The business tree's restock box limit, and the car order's carton and hand-over points, at the time of asking.
    places.RestockBoxLimit = [this] { return _session.Services().HostEffects().RestockBoxLimit; };
    places.OrderPoint = [this](const Features::Curbside::Shared::CurbsideState& order,
                               bool pickup) -> std::optional<Point> {
        const auto& at = _session.Services().CurbsideOrderPoint;
        return at ? at(order, pickup) : std::nullopt;
    };
    // A missing store day authority counts as a closed day.
    places.DayOpen = [this] {
        auto* day = _session.StoreDayAuthority();
        return day != nullptr && day->CaptureSnapshot().Phase == StoreDayPhase::Open;
    };
    // The cleaning feature's litter, sweep plan and sight line, as the services hold them at the time of asking.
    places.Litter = [this] {
        const auto& litter = _session.Services().SweepableLitter;
        return litter ? litter() : std::vector<LitterItem>{};
    };
    places.Clean = [this](const State& e, float reach, const std::function<bool(const Point&)>& canSee) {
        const auto& sweep = _session.Services().PlanEmployeeSweep;
        return sweep ? sweep(e, reach, canSee)
                     : Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict, "清洁服务未就绪");
    };
    // An absent sight check counts as a clear line, unlike the other optional services here, whose
    // absence yields nothing or a rejection.
    places.LineClear = [this](const Point& from, const Point& to) {
        const auto& clear = _session.Services().SweepLineClear;
        return !clear || clear(from, to);
    };
    return places;
}

// The old world is dropped before the surface is looked up, so binding a scene without a surface
// leaves the adapter unbound instead of still serving the previous scene.
void EmployeeWorldAdapter::Bind(Engine::Scene scene) {
    Unbind();
    auto* surface = Engine::Navigation::NavigationSurface::Find(scene);
    if (surface == nullptr) {
        return;
    }
    _surface = surface;
    // The inventory authority is fetched once, here, while the callbacks from Places ask the
    // session anew each time. If the session's authority is replaced, Bind has to run again for
    // the world to receive the new one.
    _world = std::make_unique<EmployeeStoreWorld>(surface->World(), _session.InventoryAuthority(),
                                                  _session.Services().CarOrders, Places(scene));
}

// The world goes first because it was built on the navigation data of the surface.
void EmployeeWorldAdapter::Unbind() {
    _world.reset();
    _surface = nullptr;
}

bool EmployeeWorldAdapter::IsBound() const { return World() != nullptr; }

// The single gate for the calls below. _world can outlive the surface it was built on, since
// nothing resets it when the scene goes, so the surface reference is tested before the world is
// handed out.
EmployeeStoreWorld* EmployeeWorldAdapter::World() const { return _surface.Get() != nullptr ? _world.get() : nullptr; }

// Stricter than IsBound: a bound world may still report that it is not ready.
bool EmployeeWorldAdapter::Ready() const { return World() != nullptr && World()->Ready(); }

// As in the other Try methods below, the output argument is left untouched when no world is bound,
// so it may be read only after a true result.
bool EmployeeWorldAdapter::TrySpawn(Point& point) const { return World() != nullptr && World()->TrySpawn(point); }

bool EmployeeWorldAdapter::TryPath(const Point& from, const Point& to, std::vector<Point>& corners) const {
    return World() != nullptr && World()->TryPath(from, to, corners);
}

bool EmployeeWorldAdapter::CanWalk(const Point& from, const Point& to) const {
    return World() != nullptr && World()->CanWalk(from, to);
}

std::vector<EmployeeStation> EmployeeWorldAdapter::Stations() const {
    return World() != nullptr ? World()->Stations() : std::vector<EmployeeStation>{};
}

EmployeeWorldAdapter::Plan EmployeeWorldAdapter::Checkout(const State& e) {
    return World() != nullptr ? World()->Checkout(e) : Plan::AcceptNoChange();
}

Features::Employees::Server::InventorySnapshotDto EmployeeWorldAdapter::Inventory() const {
    return World() != nullptr ? World()->Inventory() : Features::Employees::Server::InventorySnapshotDto{};
}

bool EmployeeWorldAdapter::CanTakeBox(const Features::Employees::Server::ProductBoxStateDto& box) const {
    return World() != nullptr && World()->CanTakeBox(box);
}

bool EmployeeWorldAdapter::TryBoxStoragePoint(std::string_view boxId, Point& point) const {
    return World() != nullptr && World()->TryBoxStoragePoint(boxId, point);
}

bool EmployeeWorldAdapter::TryShelf(std::string_view shelfId, std::string_view laneId, Point& point) const {
    return World() != nullptr && World()->TryShelf(shelfId, laneId, point);
}

bool EmployeeWorldAdapter::TryBin(const Point& origin, std::string& id, Point& point) const {
    return World() != nullptr && World()->TryBin(origin, id, point);
}

bool EmployeeWorldAdapter::TryDropPoint(const Point& origin, const Point& desired, Point& point) const {
    return World() != nullptr && World()->TryDropPoint(origin, desired, point);
}

// Pickup, Restock, Drop and DisposeBox share the NoInventory() plan as their unbound answer,
// whereas Checkout and ReleaseOrder accept with no change.
EmployeeWorldAdapter::Plan EmployeeWorldAdapter::Pickup(const State& e) {
    return World() != nullptr ? World()->Pickup(e) : NoInventory();
}

EmployeeWorldAdapter::Plan EmployeeWorldAdapter::Restock(const State& e) {
    return World() != nullptr ? World()->Restock(e) : NoInventory();
}

EmployeeWorldAdapter::Plan EmployeeWorldAdapter::Drop(const State& e, const Point& point) {
    return World() != nullptr ? World()->Drop(e, point) : NoInventory();
}

EmployeeWorldAdapter::Plan EmployeeWorldAdapter::DisposeBox(const State& e) {
    return World() != nullptr ? World()->DisposeBox(e) : NoInventory();
}

bool EmployeeWorldAdapter::IsStandingPositionValid(const Point& point) const {
    // Without a scene nobody can be judged off the floor.
    return World() == nullptr || World()->IsStandingPositionValid(point);
}

bool EmployeeWorldAdapter::TryStandingPoint(const Point& desired, Point& point) const {
    return World() != nullptr && World()->TryStandingPoint(desired, point);
}

std::optional<Features::Curbside::Shared::CurbsideState> EmployeeWorldAdapter::Order() const {
    return World() != nullptr ? World()->Order() : std::nullopt;
}

bool EmployeeWorldAdapter::CanClaimOrder() const { return World() != nullptr && World()->CanClaimOrder(); }

bool EmployeeWorldAdapter::TryOrderPoint(const Features::Curbside::Shared::CurbsideState& order, bool pickup,
                                         Point& point) const {
    return World() != nullptr && World()->TryOrderPoint(order, pickup, point);
}

EmployeeWorldAdapter::Plan EmployeeWorldAdapter::WorkOrder(const State& employee,
                                                           const Features::Curbside::Shared::CurbsideRequest& request) {
    // The qualified name calls the interface's own default directly. An unqualified call would
    // come back to this override and recurse without end.
    return World() != nullptr ? World()->WorkOrder(employee, request)
                              : IEmployeeCurbsideWorld::WorkOrder(employee, request);
}

// Accepted when unbound, so an employee can be released from an order after the scene has gone.
EmployeeWorldAdapter::Plan EmployeeWorldAdapter::ReleaseOrder(std::string_view employeeId) {
    return World() != nullptr ? World()->ReleaseOrder(employeeId) : Plan::AcceptNoChange();
}

std::vector<EmployeeWorldAdapter::LitterItem> EmployeeWorldAdapter::Litter() const {
    return World() != nullptr ? World()->Litter() : std::vector<LitterItem>{};
}

bool EmployeeWorldAdapter::TryCleanPoint(const Point& origin, const LitterItem& litter, Point& point) const {
    return World() != nullptr && World()->TryCleanPoint(origin, litter, point);
}

EmployeeWorldAdapter::Plan EmployeeWorldAdapter::Clean(const State& e) {
    // The same rejection and text as the Clean callback gives when the sweep service is absent, so
    // callers see one answer for both cases.
    return World() != nullptr ? World()->Clean(e)
                              : Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                                             "清洁服务未就绪");
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
