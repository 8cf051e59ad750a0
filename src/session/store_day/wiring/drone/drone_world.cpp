/*
 * Answers a drone authority's questions about the host's store: who may command the drone, which
 * box to fetch and where to store it, and whether a flight step is clear. A job search filters a
 * capture of the inventory's boxes, then needs an empty route to the box, a reachable slot and a
 * loaded route between them. One instance serves one drone and asks the other drone's authority
 * about its reservations, so the two do not pick the same box or slot. Scene, physics and
 * inventory are looked up on each call, and a missing one normally yields a refusal. Pickups and
 * drops are returned as inventory plans, not applied here.
 */
#include "session/store_day/wiring/drone/drone_world.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <set>

#include "core/foundation/text.hpp"
#include "engine/physics/physics_world.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "features/staff/drones/shared/drone_wire.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/drone/drone_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Drones::Shared::DroneCargoStorageSearchResult;
using Features::Drones::Shared::DroneWire;
using Features::Inventory::Shared::InventoryPositionDto;
using Pellowick::Server::Commands::AuthorityCommandRejection;
using Pellowick::Server::Replication::AuthorityPeerSyncState;

// Size of the stack arrays that receive the overlap results of flight steps and ground checks.
constexpr std::size_t OverlapCapacity = 128;
// Five rows of eight points, walked by TryRecovery.
constexpr std::int32_t RecoverySamples = 40;
// The ray starts at y = 2.5 and is 4 long, so it finds ground down to y = -1.5.
constexpr float RecoveryRayHeight = 2.5f;
constexpr float RecoveryRayLength = 4.0f;
// The upward part of a unit normal: 0.9 admits slopes up to about 26 degrees, and walls and steep
// faces are passed over.
constexpr float RecoveryMinimumNormalY = 0.9f;
constexpr float RecoveryRaise = 0.04f;
constexpr Engine::Physics::LayerMask RecoveryLayers = 1u;

Engine::Vec3 ToVec(const DronePoint& p) { return {p[0], p[1], p[2]}; }
DronePoint ToPoint(Engine::Vec3 v) { return DronePoint{v.x, v.y, v.z}; }
DronePoint Raised(const DronePoint& p, float by) { return DronePoint{p[0], p[1] + by, p[2]}; }
// A DronePoint can be empty, as TryPad leaves it on failure. InCollection, ClearPhysicalStep and
// GroundClear therefore test with this before ToVec reads three components.
bool Valid(const DronePoint& p) { return DroneWire::Point(p); }

DronePoint BoxPoint(const DroneWorld::Box& box) {
    const auto at = box.Position();
    return DronePoint{at.X, at.Y, at.Z};
}

// Last tie-break of the sorts below. Distinct ids always compare unequal, so equal distances still
// give one fixed order, whatever order the inventory listed them in.
bool Ordinal(std::string_view a, std::string_view b) { return Foundation::Text::Utf16OrdinalLess{}(a, b); }

}  // namespace

DroneWorld::DroneWorld(StoreDayContext& session, DroneWiring& drones, bool second)
    : _s(session), _drones(drones), _second(second) {}

// Asked anew on each call and possibly null; callers then act as if nothing were reserved by
// another drone.
Features::Drones::Server::DroneAuthority* DroneWorld::Other() const { return _drones.DroneAuthority(!_second); }
Features::Drones::Server::DroneAuthority* DroneWorld::Own() const { return _drones.DroneAuthority(_second); }
DroneBoxEscape* DroneWorld::Escape() const { return _drones.Escape(_second); }

// Null while no scene is bound. Callers treat that as blocked, since clearance cannot be proven.
Engine::Physics::PhysicsWorld* DroneWorld::Physics() const {
    auto* scene = _s.Scene();
    return scene != nullptr ? &scene->EngineInstance().Physics() : nullptr;
}

std::string DroneWorld::HostId() const {
    const auto& router = _s.Router();
    return router ? router->AuthorityPlayerId() : std::string();
}

// Outputs are cleared first, so a failed call leaves no old pad behind. True means only that the
// pad exists with a usable home; `available` is a separate answer. CanControl requires it, while
// FindCargoStorage ignores it, so a drone already carrying a box can still look for a slot.
bool DroneWorld::TryPad(std::string& padId, DronePoint& home, bool& available) const {
    padId.clear();
    home.clear();
    available = false;
    const auto site = _drones.PadSite(_second);
    if (!site || site->Id.empty() || !Valid(site->Home)) {
        return false;
    }
    padId = site->Id;
    home = site->Home;
    available = site->Available;
    return true;
}

// Needs a fully synchronised peer, this drone's own available pad, a known position within
// ControlReach of the pad's home (the limit itself included) and a player who is not busy.
// Anything unknown refuses.
bool DroneWorld::CanControl(std::string_view playerId, std::string_view padId) const {
    auto* server = _s.AuthorityServer();
    const auto& router = _s.Router();
    const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
    if (server == nullptr || !router || !server->Peers().TryGet(playerId, peer) || peer == nullptr ||
        peer->State != AuthorityPeerSyncState::Ready) {
        return false;
    }
    std::string pad;
    DronePoint home;
    bool available = false;
    if (!TryPad(pad, home, available) || pad != padId || !available) {
        return false;
    }
    std::optional<DronePoint> at;
    // Once the hook is set its answer is final: none means the position is unknown and control is
    // refused, without falling back to the last plausible pose.
    if (_drones.PlayerPosition) {
        at = _drones.PlayerPosition(playerId);
    } else if (Features::Player::Shared::PlayerPoseFrame pose;
               Features::Player::Replication::PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(*router, playerId,
                                                                                                  pose)) {
        at = DronePoint{pose.PositionX, pose.PositionY, pose.PositionZ};
    }
    if (!at || !Valid(*at) || DroneWire::Distance(*at, home) > ControlReach) {
        return false;
    }
    return !_drones.PlayerBusy || !_drones.PlayerBusy(playerId);
}

// ---- boxes and slots ----------------------------------------------------------------------------------------------

bool DroneWorld::InCollection(const DronePoint& position) const {
    auto* delivery = _drones.Delivery();
    if (delivery == nullptr || !Valid(position)) {
        return false;
    }
    try {
        // Stays empty without a truck scene, and the delivery area is then asked without a
        // stopping point.
        std::optional<Engine::Vec3> stop;
        if (auto* trucks = _drones.TruckScene()) {
            stop = trucks->Point(trucks->StopDistance());
        }
        return delivery->IsInDroneCollection(ToVec(position), stop);
    } catch (const std::exception&) {
        return false;  // a scene without a usable delivery area collects nothing
    }
}

bool DroneWorld::Eligible(const Box& box) const {
    auto* other = Other();
    if (box.BoxEntityId.empty() || (other != nullptr && other->ReservesBox(box.BoxEntityId))) {
        return false;
    }
    // The box must have units, be neither stored nor held, and lie asleep in physics, because a
    // box still rolling would leave the pickup point computed for it. A box without a physics
    // state is refused. The collection area comes last, as it needs the scene.
    return box.RemainingQuantity > 0 && !box.IsInBoxStorage() && box.BoxStorageSlotId.empty() &&
           box.HeldByDroneId.empty() && box.HeldByEmployeeId.empty() && box.HeldByPlayerId.empty() && box.Physics &&
           box.Physics->Sleeping && InCollection(BoxPoint(box));
}

// Searches a fresh capture, so the result is a snapshot that does not follow later changes to the
// box.
std::optional<DroneWorld::Box> DroneWorld::FindBox(std::string_view boxId) const {
    auto* inventory = _s.InventoryAuthority();
    if (inventory == nullptr || boxId.empty()) {
        return std::nullopt;
    }
    for (auto& box : inventory->Capture().Boxes) {
        if (box.BoxEntityId == boxId) {
            return std::move(box);
        }
    }
    return std::nullopt;
}

bool DroneWorld::TryBox(std::string_view boxId, DronePoint& position) const {
    const auto box = FindBox(boxId);
    if (!box || !Eligible(*box)) {
        return false;
    }
    position = BoxPoint(*box);
    return true;
}

// Yields the slot's own position as destination and, as approach, a point straight behind the
// slot, raised by the lift offset. Both are written only after the slot has passed the
// reservation, storage and corridor checks.
bool DroneWorld::TrySlot(std::string_view slotId, DronePoint& approach, DronePoint& destination) const {
    auto* inventory = _s.InventoryAuthority();
    auto* other = Other();
    std::optional<Features::Inventory::Server::InventoryAuthorityRuntime::BoxStorageSlot> slot;
    if (inventory == nullptr || (other != nullptr && other->ReservesSlot(slotId)) ||
        !inventory->TryDroneStorage(slotId, slot) || !slot) {
        return false;
    }
    const Engine::Vec3 at{slot->Position.X, slot->Position.Y, slot->Position.Z};
    const Engine::Vec3 access{slot->Access.X, slot->Access.Y, slot->Access.Z};
    Engine::Quat rotation(slot->Rotation.W, slot->Rotation.X, slot->Rotation.Y, slot->Rotation.Z);
    // A zero or non-finite quaternion cannot be normalised and would spread NaN into both points.
    if (!std::isfinite(glm::length(rotation)) || glm::length(rotation) < 1e-6f) {
        return false;
    }
    rotation = glm::normalize(rotation);
    const Engine::Vec3 back = rotation * Engine::Vec3(0.0f, 0.0f, -1.0f);
    // Projects the access point onto the slot's back axis and drops its sideways offset. With no
    // rotation, slot (0, 1, 0) and access (0.5, 1, -2), back is (0, 0, -1), depth is 2 and aligned
    // becomes (0, 1, -2).
    const float depth = std::abs(glm::dot(back, access - at));
    const Engine::Vec3 aligned = at + back * depth;
    // The corridor is swept from the aligned point into the slot. The empty ignore id exempts no
    // product box, so any box in the way blocks. With the bypass set, neither the sweep nor
    // physics is needed.
    if (!_obstacleBypass) {
        auto* physics = Physics();
        if (physics == nullptr) {
            return false;
        }
        const auto hits = physics->BoxCastAll(aligned + Engine::Vec3(0.0f, CorridorRise, 0.0f), CorridorHalfExtents(),
                                              rotation, -back, depth);
        if (std::any_of(hits.begin(), hits.end(), [](const auto& hit) { return Blocks(hit.HitCollider, {}); })) {
            return false;
        }
    }
    destination = ToPoint(at);
    approach = Raised(ToPoint(aligned), _s.StoreBalance().Drone.LiftOffset);
    return Valid(destination) && Valid(approach);
}

// Checks reservation and inventory only. Whether a slot can be reached is left to TrySlot, which
// needs a physics sweep per slot.
std::vector<std::string> DroneWorld::FreeSlots() const {
    std::vector<std::string> free;
    auto* inventory = _s.InventoryAuthority();
    if (inventory == nullptr) {
        return free;
    }
    auto* other = Other();
    for (auto& id : inventory->DroneStorageSlots()) {
        std::optional<Features::Inventory::Server::InventoryAuthorityRuntime::BoxStorageSlot> slot;
        if ((other == nullptr || !other->ReservesSlot(id)) && inventory->TryDroneStorage(id, slot) && slot) {
            free.push_back(std::move(id));
        }
    }
    return free;
}

// Includes the leg from `start` to the first point. From (0, 0, 0) through (0, 3, 0) to (4, 3, 0)
// gives 3 + 4 = 7, and an empty route gives 0.
double DroneWorld::RouteLength(const DronePoint& start, const DroneRoute& route) {
    double length = 0.0;
    const DronePoint* previous = &start;
    for (const auto& point : route) {
        length += DroneWire::Distance(*previous, point);
        previous = &point;
    }
    return length;
}

std::vector<std::size_t> DroneWorld::CandidateIndices(std::int32_t& scanOffset, std::size_t count) {
    std::vector<std::size_t> indices;
    if (count == 0) {
        return indices;
    }
    // Moves on before reading, so consecutive searches look at different boxes. With seven boxes
    // and offset 0 they start at 3, 6 and 2. Clamping to 0 keeps a negative offset from becoming a
    // huge unsigned number, and the remainder keeps an old offset valid when the list shrinks.
    const auto start = (static_cast<std::size_t>(std::max(0, scanOffset)) + CandidateBoxes) % count;
    scanOffset = static_cast<std::int32_t>(start);
    // The smaller of the two counts, so a short list does not yield the same box twice.
    for (std::size_t n = 0; n < std::min(CandidateBoxes, count); ++n) {
        indices.push_back((start + n) % count);
    }
    return indices;
}

// Returns a job only when both flights are possible now. Without a job the notice tells why: Full
// for no usable slot, Blocked when the boxes examined had no way through, None when there is no
// eligible box or the other drone will take it.
std::optional<Features::Drones::Shared::DroneJob> DroneWorld::FindJob(const DronePoint& origin, Notice& notice) {
    notice = Notice::None;
    auto* inventory = _s.InventoryAuthority();
    if (inventory == nullptr || !Valid(origin)) {
        return std::nullopt;
    }
    std::vector<Box> boxes;
    for (auto& box : inventory->Capture().Boxes) {
        if (Eligible(box)) {
            boxes.push_back(std::move(box));
        }
    }
    // Highest first, so in a stack the top box comes before those beneath it; then nearest, then
    // by id. Heights and distances are compared exactly, because a tolerance would break the
    // consistent ordering std::sort requires.
    std::sort(boxes.begin(), boxes.end(), [&origin](const Box& a, const Box& b) {
        const auto pa = BoxPoint(a);
        const auto pb = BoxPoint(b);
        if (pa[1] != pb[1]) {
            return pa[1] > pb[1];
        }
        const auto da = DroneWire::Distance(origin, pa);
        const auto db = DroneWire::Distance(origin, pb);
        if (da != db) {
            return da < db;
        }
        return Ordinal(a.BoxEntityId, b.BoxEntityId);
    });
    std::vector<std::string> ids;
    for (const auto& box : boxes) {
        ids.push_back(box.BoxEntityId);
    }
    // Runs before the empty return, so the slot search also hears of a list with no boxes left.
    _slotSearch.Retain(ids);
    if (boxes.empty()) {
        return std::nullopt;
    }
    // Advances the scan offset even when the slot check below ends the search.
    const auto candidates = CandidateIndices(_scanOffset, boxes.size());
    const auto free = FreeSlots();
    auto* other = Other();
    // A single free slot is left to the other drone while that one seeks a place for cargo it
    // already has, so this drone reports a full store.
    if (free.empty() || (free.size() == 1 && other != nullptr && other->SeekingCargoSlot())) {
        notice = Notice::Full;
        return std::nullopt;
    }
    const auto& rules = _s.StoreBalance().Drone;
    auto* own = Own();
    const double scale = own != nullptr && own->ResolveSpeedScale ? own->ResolveSpeedScale() : 1.0;
    for (const auto index : candidates) {
        const auto& box = boxes[index];
        DronePoint pickup;
        if (!TryBox(box.BoxEntityId, pickup)) {
            continue;
        }
        const auto raised = Raised(pickup, rules.LiftOffset);
        DroneRoute empty;
        // Flown to the raised point above the box, with the box itself ignored so that the target
        // does not block its own approach.
        if (!TryRoute(origin, raised, false, box.BoxEntityId, empty)) {
            continue;
        }
        std::vector<std::pair<double, std::string>> bySlot;
        for (const auto& id : free) {
            std::optional<Features::Inventory::Server::InventoryAuthorityRuntime::BoxStorageSlot> slot;
            if (inventory->TryDroneStorage(id, slot) && slot) {
                bySlot.emplace_back(DroneWire::Distance(raised, {slot->Position.X, slot->Position.Y, slot->Position.Z}),
                                    id);
            }
        }
        std::sort(bySlot.begin(), bySlot.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : Ordinal(a.second, b.second);
        });
        std::vector<std::string> ordered;
        for (auto& entry : bySlot) {
            ordered.push_back(std::move(entry.second));
        }
        // Slots are offered nearest to the box first, and the search decides which of them this
        // call tries.
        for (const auto& slotId : _slotSearch.Next(box.BoxEntityId, ordered)) {
            DronePoint approach;
            DronePoint destination;
            DroneRoute loaded;
            if (!TrySlot(slotId, approach, destination) ||
                !TryRoute(raised, approach, true, box.BoxEntityId, loaded)) {
                continue;
            }
            // Arbitrates only over the last eligible box while the other drone is busy with one.
            // Flying 6 at empty speed 3 and 4 at loaded speed 2 takes 2 + 2 = 4 seconds; a speed
            // scale of 2 halves that. Giving way leaves the notice at None, so it is not reported
            // as blocked.
            if (boxes.size() == 1 && other != nullptr && other->HoldsOrApproachesBox()) {
                const double loadedLength = RouteLength(raised, loaded);
                const double seconds = RouteLength(origin, empty) / (scale * rules.EmptySpeed) +
                                       loadedLength / (scale * rules.LoadedSpeed);
                if (other->CanFinishLastBoxSooner(raised, loadedLength, seconds)) {
                    return std::nullopt;  // the other drone takes the last box sooner
                }
            }
            return Features::Drones::Shared::DroneJob{box.BoxEntityId, slotId, pickup, approach, destination};
        }
    }
    // Covers only the boxes and slots tried in this call; the next search starts further along the
    // list.
    notice = Notice::Blocked;
    return std::nullopt;
}

// ---- flight -------------------------------------------------------------------------------------------------------

bool DroneWorld::Blocks(const Engine::Physics::Collider* collider, std::string_view ignoreBoxId) {
    if (collider == nullptr || collider->IsTrigger()) {
        return false;
    }
    const auto* box = collider->Object().GetComponentInParent<Features::Interaction::CarryableEntity>(true);
    if (box == nullptr || box->Kind() != Features::Interaction::CarryableKind::ProductBox) {
        return true;
    }
    return ignoreBoxId.empty() || box->EntityId() != ignoreBoxId;
}

bool DroneWorld::ClearPhysicalStep(const DronePoint& from, const DronePoint& to, bool loaded,
                                   std::string_view ignoreBoxId) const {
    auto* physics = Physics();
    if (physics == nullptr || !Valid(from) || !Valid(to)) {
        return false;
    }
    const auto half = loaded ? LoadedHalfExtents() : EmptyHalfExtents();
    // A loaded drone's volume is moved down by LoadedDrop to take in the box hanging beneath it.
    const Engine::Vec3 offset{0.0f, loaded ? -LoadedDrop : 0.0f, 0.0f};
    const auto a = ToVec(from) + offset;
    const auto b = ToVec(to) + offset;
    std::array<Engine::Physics::Collider*, OverlapCapacity> found{};
    const auto count = physics->OverlapBox(b, half, Engine::IdentityRotation(), found);
    for (std::size_t i = 0; i < count; ++i) {
        if (Blocks(found[i], ignoreBoxId)) {
            return false;
        }
    }
    const float distance = glm::length(b - a);
    // For a hover the overlap at the end point has already decided, and dividing by so small a
    // distance would give no usable sweep direction.
    if (distance < 0.001f) {
        return true;
    }
    const auto hits = physics->BoxCastAll(a, half, Engine::IdentityRotation(), (b - a) / distance, distance);
    return std::none_of(hits.begin(), hits.end(),
                        [ignoreBoxId](const auto& hit) { return Blocks(hit.HitCollider, ignoreBoxId); });
}

// Looks for a truly clear route first. Only when that fails and the bypass is on does it plan
// again with every step accepted, so a bypassing drone still avoids obstacles where it can.
bool DroneWorld::TryRoute(const DronePoint& from, const DronePoint& to, bool loaded, std::string_view ignoreBoxId,
                          DroneRoute& route) const {
    const float cruise = _s.StoreBalance().Drone.CruiseHeight;
    const std::string ignore(ignoreBoxId);
    if (DroneFlightRoute::TryPlan(from, to, cruise,
                                  [this, loaded, &ignore](const DronePoint& a, const DronePoint& b) {
                                      return ClearPhysicalStep(a, b, loaded, ignore);
                                  },
                                  route)) {
        return true;
    }
    return _obstacleBypass &&
           DroneFlightRoute::TryPlan(from, to, cruise, [](const DronePoint&, const DronePoint&) { return true; },
                                     route);
}

bool DroneWorld::ClearStep(const DronePoint& from, const DronePoint& to, bool loaded,
                           std::string_view ignoreBoxId) const {
    return _obstacleBypass || ClearPhysicalStep(from, to, loaded, ignoreBoxId);
}

// `boxId` is the box being set down; it is ignored because it may itself be inside the tested
// space.
bool DroneWorld::GroundClear(const DronePoint& point, std::string_view boxId) const {
    auto* physics = Physics();
    if (physics == nullptr || !Valid(point)) {
        return false;
    }
    std::array<Engine::Physics::Collider*, OverlapCapacity> found{};
    const auto count = physics->OverlapBox(ToVec(point) + Engine::Vec3(0.0f, GroundRise, 0.0f), GroundHalfExtents(),
                                           Engine::IdentityRotation(), found);
    for (std::size_t i = 0; i < count; ++i) {
        if (Blocks(found[i], boxId)) {
            return false;
        }
    }
    return true;
}

// Finds another landing spot around the first delivery drop position for a box that cannot be set
// down where the drone is. Takes the first grid point with level ground, free space and a loaded
// route, not the nearest, and writes `destination` only on success.
bool DroneWorld::TryRecovery(const DronePoint& origin, std::string_view boxId, DronePoint& destination) const {
    auto* delivery = _drones.Delivery();
    auto* physics = Physics();
    if (delivery == nullptr || physics == nullptr) {
        return false;
    }
    Engine::Vec3 spot;
    try {
        spot = delivery->GetDropPosition(0);
    } catch (const std::exception&) {
        return false;
    }
    const float lift = _s.StoreBalance().Drone.LiftOffset;
    for (std::int32_t i = 0; i < RecoverySamples; ++i) {
        // Eight columns and five rows, 0.8 apart: sample 0 lies at (-1.2, -1.2) from the drop
        // position, sample 8 starts the second row and sample 39 ends at (+4.4, +2.0).
        const float x = spot.x + static_cast<float>(i % 8) * 0.8f - 1.2f;
        const float z = spot.z + static_cast<float>(i / 8) * 0.8f - 1.2f;
        std::array<Engine::Physics::RaycastHit, 1> hit{};
        // The hit count must be tested first, since hit[0] holds nothing useful after a miss.
        if (physics->Raycast({x, RecoveryRayHeight, z}, {0.0f, -1.0f, 0.0f}, RecoveryRayLength, hit,
                             RecoveryLayers) == 0 ||
            hit[0].Normal.y < RecoveryMinimumNormalY) {
            continue;
        }
        const auto candidate = ToPoint(hit[0].Point + Engine::Vec3(0.0f, RecoveryRaise, 0.0f));
        DroneRoute route;
        if (GroundClear(candidate, boxId) && TryRoute(origin, Raised(candidate, lift), true, boxId, route)) {
            destination = candidate;
            return true;
        }
    }
    return false;
}

// ---- inventory plans ----------------------------------------------------------------------------------------------

DroneWorld::Plan DroneWorld::Pickup(std::string_view padId, std::string_view boxId, const DronePoint& position) {
    auto* inventory = _s.InventoryAuthority();
    if (inventory == nullptr || !Valid(position)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict);
    }
    return inventory->PlanDronePickup(padId, boxId, InventoryPositionDto{position[0], position[1], position[2]});
}

DroneWorld::Plan DroneWorld::Drop(std::string_view padId, std::string_view boxId, std::string_view slotId,
                                  const DronePoint& destination) {
    auto* inventory = _s.InventoryAuthority();
    if (inventory == nullptr || !Valid(destination)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict);
    }
    // Only a ground drop is tested for space here; a drop with a slot id goes straight to the
    // inventory's plan.
    if (slotId.empty() && !GroundClear(destination, boxId)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(DropOccupied));
    }
    return inventory->PlanDroneDrop(padId, boxId, slotId,
                                    InventoryPositionDto{destination[0], destination[1], destination[2]}, HostId());
}

DroneWorld::Plan DroneWorld::Release(std::string_view padId, std::string_view boxId, const DronePoint& position) {
    if (!Valid(position)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(DropOccupied));
    }
    DronePoint spot = position;
    // Prefers the given position and falls back to the recovery grid. The chosen spot then passes
    // through Drop, which tests the ground once more before planning.
    if (!GroundClear(spot, boxId) && !TryRecovery(position, boxId, spot)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(DropOccupied));
    }
    return Drop(padId, boxId, {}, spot);
}

// ---- escape and cargo ---------------------------------------------------------------------------------------------

bool DroneWorld::TryEscapeRoute(const DronePoint& origin, DroneRoute& route) {
    auto* escape = Escape();
    auto* inventory = _s.InventoryAuthority();
    if (escape == nullptr || inventory == nullptr) {
        return false;
    }
    // Loose boxes only, neither stored nor held. The ids are gathered once, so the planner's
    // question per collider is a set lookup. The callback refers to this local set and is valid
    // only during the TryPlan call.
    std::set<std::string, std::less<>> movable;
    for (const auto& box : inventory->Capture().Boxes) {
        if (!box.IsInBoxStorage() && box.HeldByDroneId.empty() && box.HeldByEmployeeId.empty() &&
            box.HeldByPlayerId.empty()) {
            movable.insert(box.BoxEntityId);
        }
    }
    return escape->TryPlan(
        origin,
        [&movable](const Engine::Physics::Collider& collider) {
            const auto* box = collider.Object().GetComponentInParent<Features::Interaction::CarryableEntity>(true);
            return box != nullptr && box->Kind() == Features::Interaction::CarryableKind::ProductBox &&
                   movable.contains(box->EntityId());
        },
        route);
}

bool DroneWorld::ClearEscapeStep(const DronePoint& from, const DronePoint& to) const {
    auto* escape = Escape();
    // Without a planner no escape step counts as clear.
    return escape != nullptr && escape->ClearStep(from, to);
}

void DroneWorld::EndEscape() {
    if (auto* escape = Escape()) {
        escape->Clear();
    }
}

// Finds a slot for a box already under the drone, over several calls if need be. Pending means
// slots remain to be tried; Exhausted means none is left, or that the pad, the origin or the box's
// hold by this pad does not check out.
DroneCargoStorageSearchResult DroneWorld::FindCargoStorage(const DronePoint& origin, std::string_view heldBoxId,
                                                          std::string_view preferredSlotId,
                                                          Features::Drones::Shared::DroneCargoStorageRoute& route) {
    std::string padId;
    DronePoint home;
    bool available = false;
    const auto held = FindBox(heldBoxId);
    if (!TryPad(padId, home, available) || !held || held->HeldByDroneId != padId || !Valid(origin)) {
        return DroneCargoStorageSearchResult::Exhausted;
    }
    // Not null here, because FindBox finds no box without an inventory and the check above has
    // then returned.
    auto* inventory = _s.InventoryAuthority();
    std::vector<std::pair<double, std::string>> bySlot;
    for (const auto& id : FreeSlots()) {
        std::optional<Features::Inventory::Server::InventoryAuthorityRuntime::BoxStorageSlot> slot;
        if (inventory->TryDroneStorage(id, slot) && slot) {
            bySlot.emplace_back(DroneWire::Distance(origin, {slot->Position.X, slot->Position.Y, slot->Position.Z}),
                                id);
        }
    }
    std::sort(bySlot.begin(), bySlot.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : Ordinal(a.second, b.second);
    });
    std::vector<std::string> ordered;
    for (auto& entry : bySlot) {
        ordered.push_back(std::move(entry.second));
    }
    bool complete = false;
    for (const auto& slotId : _cargoStorageSearch.Next(heldBoxId, preferredSlotId, ordered, complete)) {
        DronePoint approach;
        DronePoint destination;
        DroneRoute points;
        if (TrySlot(slotId, approach, destination) && TryRoute(origin, approach, true, heldBoxId, points)) {
            route = {slotId, destination, std::move(points)};
            // Drops the search progress, so the next search starts over and does not resume after
            // this slot.
            _cargoStorageSearch.Clear();
            return DroneCargoStorageSearchResult::Found;
        }
    }
    return complete ? DroneCargoStorageSearchResult::Exhausted : DroneCargoStorageSearchResult::Pending;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
