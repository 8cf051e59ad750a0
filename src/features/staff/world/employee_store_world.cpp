/*
 * Answers the questions an employee decision asks by combining navmesh queries, the inventory and
 * curbside authorities and the callbacks of the scene. Scene points pass through TrySnap, and
 * walking distances through PathLength, which leaves its corners in the shared _path buffer for
 * TryPath to read. Inventory hands out a copy and refreshes the _shelves cache that TryShelf looks
 * lanes up in, so a decision takes its copy first. Actions change no store state here: they return
 * a plan from an authority or callback, or a rejection or no-change plan when there is none.
 * Callbacks are tested before each call, because calling an empty std::function throws.
 */
#include "features/staff/world/employee_store_world.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "features/inventory/shared/inventory_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Employees::World {
namespace {

using Engine::Navigation::AllAreas;
using Engine::Navigation::PathStatus;
using Inventory::Shared::InventoryPositionDto;
using Inventory::Shared::InventoryWireContract;

Engine::Vec3 ToVec(const EmployeePoint& p) { return {p.X, p.Y, p.Z}; }
EmployeePoint ToPoint(const Engine::Vec3& v) { return {v.x, v.y, v.z}; }
InventoryPositionDto ToInventory(const EmployeePoint& p) { return {p.X, p.Y, p.Z}; }

// Checked before any mesh query because NaN fails every comparison: a test such as `Distance >
// radius` would let it pass.
bool Finite(const EmployeePoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z); }

// For work that cannot be done without its service. Steps that simply have nothing to do, such as
// Checkout or ReleaseOrder without a provider, return AcceptNoChange instead.
AuthorityCommandPlan NoService(const char* text) {
    return AuthorityCommandPlan::Reject(::Quorvane::Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                                        text);
}

}  // namespace

// The places are taken by value, so a callback replaced in the caller's struct later has no effect
// on this object.
EmployeeStoreWorld::EmployeeStoreWorld(const Engine::Navigation::NavigationWorld& navigation,
                                       Inventory::Server::InventoryAuthorityRuntime* inventory,
                                       Curbside::Server::CurbsideAuthority* curbside, EmployeeStorePlaces places)
    : _navigation(navigation), _inventory(inventory), _curbside(curbside), _places(std::move(places)) {}

// On failure `snapped` is left as it was. The distance is compared with the radius again so that
// the limit holds whatever extent FindNearest searches.
bool EmployeeStoreWorld::TrySnap(const EmployeePoint& point, float radius, EmployeePoint& snapped) const {
    if (!Finite(point) || !_navigation.IsBuilt()) {
        return false;
    }
    const auto nearest = _navigation.FindNearest(ToVec(point), radius, AllAreas);
    if (!nearest || nearest->Distance > radius) {
        return false;
    }
    snapped = ToPoint(nearest->Position);
    return true;
}

// Overwrites _path on each search, so corners must be read before the next call. A partial path
// counts as no path, and so does one with 65 corners or more.
std::optional<float> EmployeeStoreWorld::PathLength(const EmployeePoint& from, const EmployeePoint& to) const {
    if (!Finite(from) || !Finite(to) || !_navigation.IsBuilt() ||
        _navigation.FindPath(ToVec(from), ToVec(to), AllAreas, _path) != PathStatus::Complete ||
        _path.Corners.size() > MaximumCorners) {
        return std::nullopt;
    }
    return _path.Length;
}

bool EmployeeStoreWorld::Ready() const { return _navigation.IsBuilt() && _inventory != nullptr; }

// Because of Ready, nobody spawns without an inventory, even when the entrance is on the mesh.
bool EmployeeStoreWorld::TrySpawn(EmployeePoint& point) const {
    const auto entrance = _places.Entrance ? _places.Entrance() : std::nullopt;
    return Ready() && entrance && TrySnap(*entrance, PlaceSnapRadius, point);
}

bool EmployeeStoreWorld::TryPath(const EmployeePoint& from, const EmployeePoint& to,
                                 std::vector<EmployeePoint>& corners) const {
    // Called for its side effect as much as for its answer: a result means _path now holds the
    // complete path copied below. On failure the caller's corners stay untouched.
    if (!PathLength(from, to)) {
        return false;
    }
    corners.clear();
    for (const auto& corner : _path.Corners) {
        corners.push_back(ToPoint(corner));
    }
    return true;
}

// Tries the cheap ray between the raw points first, and only when that fails snaps both ends and
// tries again. A step ending deeper than WalkSnapRadius inside an obstacle finds no mesh point and
// is refused.
bool EmployeeStoreWorld::CanWalk(const EmployeePoint& from, const EmployeePoint& to) const {
    if (!Finite(from) || !Finite(to) || !_navigation.IsBuilt()) {
        return false;
    }
    // Raycast returns true when something stops the ray. A stop at most 0.05 short of the end
    // still counts as clear: for an end at z = 5.10, a hit at 5.06 passes and one at 5.00 does
    // not. Height is ignored.
    const auto clear = [&](const EmployeePoint& start, const EmployeePoint& end) {
        Engine::Navigation::NavigationRaycastHit hit;
        if (!_navigation.Raycast(ToVec(start), ToVec(end), AllAreas, hit)) {
            return true;
        }
        const float dx = hit.Position.x - end.X;
        const float dz = hit.Position.z - end.Z;
        return std::sqrt(dx * dx + dz * dz) <= StepSlack;
    };
    if (clear(from, to)) {
        return true;
    }
    // Path corners lie on mesh edges: a walker standing on one may be a hair outside the mesh, and a ray grazing
    // the boundary stops on it. Both ends on the mesh, the step is walkable when the ray is clear either way, or
    // when the mesh path between them is no longer than the straight line (plus the slack).
    EmployeePoint start;
    EmployeePoint end;
    if (!TrySnap(from, WalkSnapRadius, start) || !TrySnap(to, WalkSnapRadius, end)) {
        return false;
    }
    if (clear(start, end) || clear(end, start)) {
        return true;
    }
    // Last resort for rays that graze an edge in both directions. For a step of 0.10 the limit is
    // 0.135, so a mesh path of 0.13 passes and one of 0.14, a real detour, does not. Height counts
    // here, unlike in the ray test.
    const auto length = PathLength(start, end);
    const float dx = end.X - start.X;
    const float dy = end.Y - start.Y;
    const float dz = end.Z - start.Z;
    return length && *length <= std::sqrt(dx * dx + dy * dy + dz * dz) + PathSlack;
}

std::vector<EmployeeStation> EmployeeStoreWorld::Stations() const {
    auto stations = _places.Stations ? _places.Stations() : std::vector<EmployeeStation>{};
    // Drops a station whose serving point has no mesh nearby, since no cashier could stand there.
    std::erase_if(stations, [this](EmployeeStation& s) {
        EmployeePoint point;
        if (!TrySnap(s.Point, PlaceSnapRadius, point)) {
            return true;
        }
        s.Point = point;
        // s.Point is already snapped at this point, so a waiting point off the mesh falls back to
        // a place that can be stood on.
        s.WaitingPoint = TrySnap(s.WaitingPoint, PlaceSnapRadius, point) ? point : s.Point;
        return false;
    });
    // Sorting by id makes the result independent of the order in which the scene lists its
    // stations.
    std::sort(stations.begin(), stations.end(),
              [](const EmployeeStation& a, const EmployeeStation& b) { return a.Id < b.Id; });
    return stations;
}

AuthorityCommandPlan EmployeeStoreWorld::Checkout(const EmployeeState& e) {
    return _places.Checkout ? _places.Checkout(e) : AuthorityCommandPlan::AcceptNoChange();
}

// Replaces the cached shelves even though the method is const. TryDropPoint calls it too, so
// asking for a drop point also moves TryShelf on to newer shelves.
Server::InventorySnapshotDto EmployeeStoreWorld::Inventory() const {
    auto copy = _inventory != nullptr ? _inventory->CaptureEmployeeInventory() : Server::InventorySnapshotDto{};
    _shelves = copy.Shelves;
    return copy;
}

// A slot on a cart counts as box storage, so it has to be excluded by its prefix. The access point
// is computed only to prove that the box can be reached from the mesh; its value is discarded.
bool EmployeeStoreWorld::CanTakeBox(const Server::ProductBoxStateDto& box) const {
    EmployeePoint point;
    return box.IsInBoxStorage() && !box.BoxStorageSlotId.starts_with(InventoryWireContract::CartSlotPrefix) &&
           TryBoxStoragePoint(box.BoxEntityId, point);
}

bool EmployeeStoreWorld::TryBoxStoragePoint(std::string_view boxId, EmployeePoint& point) const {
    InventoryPositionDto access;
    return _inventory != nullptr && _inventory->TryGetBoxStorageAccess(boxId, access) &&
           TrySnap({access.X, access.Y, access.Z}, PlaceSnapRadius, point);
}

bool EmployeeStoreWorld::TryShelf(std::string_view shelfId, std::string_view laneId, EmployeePoint& point) const {
    if (_inventory == nullptr || !_places.LaneFront || (_places.ShelfOperational && !_places.ShelfOperational(shelfId))) {
        return false;
    }
    // Filled here only when no Inventory call came first; otherwise the lookup uses the shelves of
    // the copy already taken.
    if (!_shelves) {
        _shelves = _inventory->CaptureEmployeeInventory().Shelves;
    }
    const auto shelf = std::find_if(_shelves->begin(), _shelves->end(),
                                    [&](const auto& s) { return s.ShelfEntityId == shelfId; });
    if (shelf == _shelves->end()) {
        return false;
    }
    const auto lane = std::find_if(shelf->Lanes.begin(), shelf->Lanes.end(), [&](const auto& l) { return l.LaneId == laneId; });
    if (lane == shelf->Lanes.end()) {
        return false;
    }
    // A lane with no product yet skips the acceptance test. For a labelled lane the authority is
    // asked directly, so a changed acceptance rule takes effect without a new copy.
    if (!lane->ProductId.empty() && !_inventory->CanStockProduct(shelfId, lane->ProductId)) {
        return false;
    }
    const auto front = _places.LaneFront(shelfId, laneId);
    return front && TrySnap(*front, PlaceSnapRadius, point);
}

// Compares walks, not straight lines, so a bin behind a wall loses to one with a shorter path.
// `id` and `point` are written only when a usable bin is found.
bool EmployeeStoreWorld::TryBin(const EmployeePoint& origin, std::string& id, EmployeePoint& point) const {
    if (!_places.Bins) {
        return false;
    }
    std::optional<float> best;
    for (const auto& bin : _places.Bins()) {
        EmployeePoint standing;
        if (bin.Id.empty() || !TrySnap(bin.Point, PlaceSnapRadius, standing)) {
            continue;
        }
        const auto length = PathLength(origin, standing);
        // On equal lengths the smaller id wins, whatever the listing order: with bin.2 and bin.1
        // both at 4.0, the answer is bin.1. `id` is compared only once a best exists, so the
        // caller's initial text plays no part.
        if (length && (!best || *length < *best || (*length == *best && bin.Id < id))) {
            best = length;
            id = bin.Id;
            point = standing;
        }
    }
    return best.has_value();
}

bool EmployeeStoreWorld::TryDropPoint(const EmployeePoint& origin, const EmployeePoint& desired,
                                      EmployeePoint& point) const {
    const auto store = Inventory();
    const auto free = [&](const EmployeePoint& p) {
        return std::none_of(store.Boxes.begin(), store.Boxes.end(), [&](const Server::ProductBoxStateDto& box) {
            // A held box takes up no floor, so it does not block a spot.
            if (!box.HeldByEmployeeId.empty() || !box.HeldByPlayerId.empty() || !box.HeldByDroneId.empty()) {
                return false;
            }
            const auto at = box.Position();
            const float dx = at.X - p.X;
            const float dz = at.Z - p.Z;
            // Compares squares, 0.25 for the spacing of 0.5, so a box exactly 0.5 away leaves the
            // spot free. A box a metre or more higher or lower, as on a rack, does not count.
            return dx * dx + dz * dz < DropSpacing * DropSpacing && std::fabs(at.Y - p.Y) < 1.0f;
        });
    };
    // Tries the desired point, then eight directions at 0.5, 1.0, 1.5 and 2.0: 1 + 4 * 8 = 33
    // candidates. The first that fits is taken, so the spot closest to the wish wins, not the
    // shortest walk.
    for (int ring = 0; ring <= 4; ++ring) {
        const float r = 0.5f * static_cast<float>(ring);
        const int count = ring == 0 ? 1 : 8;
        for (int j = 0; j < count; ++j) {
            const double angle = 2.0 * std::numbers::pi * j / count;
            const EmployeePoint candidate{desired.X + r * static_cast<float>(std::cos(angle)), desired.Y,
                                          desired.Z + r * static_cast<float>(std::sin(angle))};
            EmployeePoint snapped;
            // The spacing is tested on the snapped point, because snapping may move the candidate
            // by up to 0.3 towards a box. The path search comes last, as the most costly test.
            if (TrySnap(candidate, 0.3f, snapped) && free(snapped) && PathLength(origin, snapped)) {
                point = snapped;
                return true;
            }
        }
    }
    return false;
}

AuthorityCommandPlan EmployeeStoreWorld::Pickup(const EmployeeState& e) {
    if (_inventory == nullptr) {
        return NoInventory();
    }
    // A limit of zero or less is raised to 1, so an employee can still carry a box.
    const std::int32_t limit = _places.RestockBoxLimit ? std::max(1, _places.RestockBoxLimit()) : 1;
    return _inventory->PlanEmployeePickup(e.Id, e.BoxId, ToInventory(e.Position), limit);
}

AuthorityCommandPlan EmployeeStoreWorld::Restock(const EmployeeState& e) {
    if (_inventory == nullptr) {
        return NoInventory();
    }
    // TryShelf made the same test when the target was chosen, but the shelf may stop being
    // operational during the walk. The step then changes nothing instead of being rejected.
    if (_places.ShelfOperational && !_places.ShelfOperational(e.ShelfId)) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    return _inventory->PlanEmployeeRestock(e.Id, e.BoxId, e.ShelfId, e.LaneId, ToInventory(e.Position));
}

// Uses the chosen drop point, where the other inventory plans pass the employee's own position.
AuthorityCommandPlan EmployeeStoreWorld::Drop(const EmployeeState& e, const EmployeePoint& point) {
    return _inventory != nullptr ? _inventory->PlanEmployeeReturnToStorage(e.Id, e.BoxId, ToInventory(point))
                                 : NoInventory();
}

AuthorityCommandPlan EmployeeStoreWorld::DisposeBox(const EmployeeState& e) {
    return _inventory != nullptr ? _inventory->PlanEmployeeDispose(e.Id, e.BoxId, e.BinId, ToInventory(e.Position))
                                 : NoInventory();
}

bool EmployeeStoreWorld::IsStandingPositionValid(const EmployeePoint& point) const {
    EmployeePoint snapped;
    return TrySnap(point, StandingTolerance, snapped);
}

bool EmployeeStoreWorld::TryStandingPoint(const EmployeePoint& desired, EmployeePoint& point) const {
    return TrySnap(desired, StandingTolerance, point);
}

// No value means there is no curbside service; with one, its captured state is returned whatever
// the phase.
std::optional<Curbside::Shared::CurbsideState> EmployeeStoreWorld::Order() const {
    if (_curbside == nullptr) {
        return std::nullopt;
    }
    return _curbside->Capture();
}

bool EmployeeStoreWorld::CanClaimOrder() const {
    // OrderPoint is required because without it TryOrderPoint would fail for both the carton and
    // the car, leaving a claimed order stuck.
    return _curbside != nullptr && _places.OrderPoint && (!_places.DayOpen || _places.DayOpen());
}

bool EmployeeStoreWorld::TryOrderPoint(const Curbside::Shared::CurbsideState& order, bool pickup,
                                       EmployeePoint& point) const {
    const auto at = _places.OrderPoint ? _places.OrderPoint(order, pickup) : std::nullopt;
    return at && TrySnap(*at, PlaceSnapRadius, point);
}

AuthorityCommandPlan EmployeeStoreWorld::WorkOrder(const EmployeeState& employee,
                                                   const Curbside::Shared::CurbsideRequest& request) {
    return _curbside != nullptr ? _curbside->PlanEmployee(employee.Id, request) : NoService("汽车订单服务未就绪");
}

AuthorityCommandPlan EmployeeStoreWorld::ReleaseOrder(std::string_view employeeId) {
    return _curbside != nullptr ? _curbside->PlanReleaseEmployee(employeeId) : AuthorityCommandPlan::AcceptNoChange();
}

}  // namespace Quorvane::Pellowick::Features::Employees::World

namespace Quorvane::Pellowick::Features::Employees::World {

// Shared by TryCleanPoint and Clean, so the spot offered and the later sweep are judged by the
// same reach and sight.
bool EmployeeStoreWorld::CanSweep(const EmployeePoint& standing, const EmployeePoint& litter) const {
    if (!Finite(standing) || !Finite(litter) || EmployeePoint::Distance(standing, litter) > CleaningReach) {
        return false;
    }
    return !_places.LineClear ||
           _places.LineClear({standing.X, standing.Y + CleaningEyeHeight, standing.Z},
                             {litter.X, litter.Y + LitterSightHeight, litter.Z});
}

std::vector<Server::EmployeeLitter> EmployeeStoreWorld::Litter() const {
    return _places.Litter ? _places.Litter() : std::vector<Server::EmployeeLitter>{};
}

bool EmployeeStoreWorld::TryCleanPoint(const EmployeePoint& origin, const Server::EmployeeLitter& litter,
                                       EmployeePoint& point) const {
    if (CanSweep(origin, litter.Position)) {
        // The origin is returned unsnapped, so a cleaner already in range does not move at all.
        point = origin;
        return true;
    }
    std::optional<float> best;
    for (int i = 0; i < 12; ++i) {
        const double angle = std::numbers::pi / 6.0 * i;
        // Step 0 lies at +z and step 3, a quarter turn, at +x: for litter at (0, 5) these are (0,
        // 5.75) and (0.75, 5).
        const EmployeePoint around{litter.Position.X + CleaningStandDistance * static_cast<float>(std::sin(angle)),
                                   litter.Position.Y,
                                   litter.Position.Z + CleaningStandDistance * static_cast<float>(std::cos(angle))};
        EmployeePoint standing;
        // Sight is tested from the snapped point, since that is where the cleaner will stand.
        // Snapping leaves it at most 0.75 + 0.3 = 1.05 from the litter, still within the reach of
        // 1.2.
        if (!TrySnap(around, 0.3f, standing) || !CanSweep(standing, litter.Position)) {
            continue;
        }
        const auto length = PathLength(origin, standing);
        if (length && (!best || *length < *best)) {
            best = length;
            point = standing;
        }
    }
    return best.has_value();
}

AuthorityCommandPlan EmployeeStoreWorld::Clean(const EmployeeState& e) {
    if (!_places.Clean) {
        return NoService("清洁服务未就绪");
    }
    // The position is copied into the callback, so the sight test stays tied to where the cleaner
    // stood when the plan was requested.
    return _places.Clean(e, CleaningReach, [this, at = e.Position](const EmployeePoint& litter) {
        return CanSweep(at, litter);
    });
}

}  // namespace Quorvane::Pellowick::Features::Employees::World
