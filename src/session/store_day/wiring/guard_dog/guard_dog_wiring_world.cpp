/*
 * Answers the dogs' questions about places, people, sight and movement from the session's live
 * state at the moment of each call. Position gives where a player or customer stands and Sample
 * snaps a wanted point onto the walkable floor, and the larger queries are built on these two.
 * TryThief picks a target through QualifiedThief, and Catch applies that test again with reach and
 * sight before it asks combat for a hit. The Try and move queries write their outputs only when
 * they return true. TryCompanion and Move both overwrite the one path buffer, so a path must be
 * used before the next query.
 */
#include "session/store_day/wiring/guard_dog/guard_dog_wiring_world.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/foundation/text.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "engine/physics/physics_world.hpp"
#include "features/customers/scene/customer_navigation_areas.hpp"
#include "features/events/server/combat_authority.hpp"
#include "features/staff/guard_dog/shared/dog_wire.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/guard_dog/guard_dog_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Customers::Shared::CustomerActivityPhase;
using Features::Customers::Shared::CustomerShoppingOutcome;
using Features::Customers::Shared::CustomerVisitKind;
using Features::StoreDog::Shared::DogWire;

namespace {

// The default physics layer: the walls, shelves and fixtures a dog cannot see through.
constexpr Engine::Physics::LayerMask SightLayers = 1u;
// Distances in metres from the player, tried in this order, so a spot on the near ring is
// preferred to one on the far ring.
constexpr std::array<float, 2> CompanionRings{1.3f, 2.0f};

Engine::Vec3 ToVec(const GuardDogWorld::DogPoint& p) { return {p[0], p[1], p[2]}; }
GuardDogWorld::DogPoint ToPoint(Engine::Vec3 v) { return {v.x, v.y, v.z}; }

}  // namespace

// Both arguments are kept as references, so the session and the dog wiring must outlive this
// object.
GuardDogWorld::GuardDogWorld(StoreDayContext& session, const GuardDogWiring& dogs) : _s(session), _dogs(dogs) {}

// Empty while there is no router, so a caller must not take an empty id for a real host.
std::string GuardDogWorld::HostId() const {
    const auto& router = _s.Router();
    return router ? router->AuthorityPlayerId() : std::string();
}

// Without navigation every sample fails, which in turn fails the home, roam, companion and Move
// queries.
bool GuardDogWorld::Sample(Engine::Vec3 point, Engine::Vec3& sampled) const {
    const auto& navigation = _s.Shopping().Navigation();
    return navigation && navigation->SamplePosition(point, SampleMeters, sampled);
}

// The flag chooses between customers and players, and it must match the kind of id passed.
std::optional<Engine::Vec3> GuardDogWorld::Position(bool customer, std::string_view id) const {
    const auto at = _s.Services().PositionOf(customer, id);
    // The position comes as a sequence of numbers, and the three reads below are valid only for
    // exactly three of them.
    if (!at || at->size() != 3) {
        return std::nullopt;
    }
    return Engine::Vec3{(*at)[0], (*at)[1], (*at)[2]};
}

// The home marker need not stand exactly on the floor; the dog gets the sampled point, and false
// when no floor is found near the marker.
bool GuardDogWorld::TryHome(DogPoint& point) const {
    auto* scene = _dogs.DogScene();
    auto* home = scene != nullptr ? scene->Home.Get() : nullptr;
    Engine::Vec3 sampled{0.0f};
    if (home == nullptr || !Sample(home->GetTransform().Position(), sampled)) {
        return false;
    }
    point = ToPoint(sampled);
    return true;
}

bool GuardDogWorld::TryRoam(std::int32_t index, DogPoint& point) const {
    auto* scene = _dogs.DogScene();
    // A scene without roam points sends the dog home. An empty list must not get past this test,
    // since the modulo below divides by its size.
    if (scene == nullptr || scene->RoamPoints.empty()) {
        return TryHome(point);
    }
    // Dropping the sign bit makes any index usable, negative ones included. With 4 points, index 5
    // gives point 1, and index -1 becomes 2147483647 and gives point 3.
    const auto unsignedIndex = static_cast<std::uint32_t>(index) & 0x7FFFFFFFu;
    auto* roam = scene->RoamPoints[unsignedIndex % scene->RoamPoints.size()].Get();
    Engine::Vec3 sampled{0.0f};
    // A roam point that is gone or off the floor fails this one index; there is no fall back to
    // home here, so the caller has to try another.
    if (roam == nullptr || !Sample(roam->GetTransform().Position(), sampled)) {
        return false;
    }
    point = ToPoint(sampled);
    return true;
}

// Gives the player's position as it is, not snapped to the floor, so it may lie where a dog cannot
// walk; Move samples its target itself.
bool GuardDogWorld::TryPlayer(std::string_view playerId, DogPoint& point) const {
    const auto at = Position(false, playerId);
    if (!at) {
        return false;
    }
    point = ToPoint(*at);
    return true;
}

bool GuardDogWorld::IsBegging(std::string_view playerId) const {
    return _s.Services().AtBeggingStall(playerId);
}

bool GuardDogWorld::PlayerDisabled(std::string_view playerId) const {
    return _s.Services().KnockedDown(playerId);
}

bool GuardDogWorld::Clear(const DogPoint& a, const DogPoint& b) const {
    // Invalid points count as blocked, and this is tested before the scene, so they are refused
    // even where no scene is bound.
    if (!DogWire::Point(a) || !DogWire::Point(b)) {
        return false;
    }
    auto* scene = _s.Scene();
    if (scene == nullptr) {
        return true;
    }
    const Engine::Vec3 from = ToVec(a) + Engine::Vec3(0.0f, SightRise, 0.0f);
    const Engine::Vec3 to = ToVec(b) + Engine::Vec3(0.0f, SightRise, 0.0f);
    const float distance = glm::length(to - from);
    // Two equal points have no direction, and the division by distance below would give no valid
    // ray.
    if (distance <= 0.0f) {
        return true;
    }
    // Room for a single hit is enough, because only whether the count is zero matters, not what
    // was hit or where.
    std::array<Engine::Physics::RaycastHit, 1> hit{};
    return scene->EngineInstance().Physics().Raycast(from, (to - from) / distance, distance, hit, SightLayers) == 0;
}

bool GuardDogWorld::CanPet(std::string_view playerId, const DogPoint& dogPosition, float reach) const {
    const auto at = Position(false, playerId);
    // The missing position is tested first because the later terms read it. Reach is inclusive, so
    // a player exactly at that distance may still pet the dog.
    if (!at || !DogWire::Point(dogPosition) || DogWire::Distance(ToPoint(*at), dogPosition) > reach ||
        !Clear(ToPoint(*at), dogPosition) || PlayerDisabled(playerId) || IsBegging(playerId)) {
        return false;
    }
    // Without an inventory authority the test for empty hands is skipped and does not refuse the
    // player.
    if (auto* inventory = _s.InventoryAuthority(); inventory != nullptr && !inventory->HasEmptyHands(playerId)) {
        return false;
    }
    const auto& services = _s.Services();
    return !services.CarriesCarOrderCarton(playerId) && !services.CarriesFlyers(playerId);
}

// Being a thief by visit kind is not enough: one who has taken nothing yet counts only while in
// the phase of taking a product.
bool GuardDogWorld::QualifiedThief(std::string_view customerId) const {
    auto* customers = _s.CustomerEntityAuthority();
    std::optional<Features::Customers::Server::CustomerEntityAuthorityRuntime::State> state;
    if (customers == nullptr || !customers->TryCaptureCustomer(customerId, state) || !state) {
        return false;
    }
    return state->VisitKind == CustomerVisitKind::Thief && !state->IsInterrupted &&
           state->Outcome != CustomerShoppingOutcome::TheftStopped &&
           (!state->Items.empty() || state->Phase == CustomerActivityPhase::TakingProduct);
}

// A preferred id limits the search to that one customer, with no fall back to another thief. A
// range of zero or less means no limit.
bool GuardDogWorld::TryThief(const DogPoint& origin, std::string_view preferredThiefId, float range,
                             std::string& thiefId, DogPoint& point) const {
    auto* customers = _s.CustomerEntityAuthority();
    if (customers == nullptr || !DogWire::Point(origin)) {
        return false;
    }
    auto active = customers->CaptureActiveCustomers();
    // Sorting by id makes the choice among equally near thieves independent of the order in which
    // the customers were captured.
    std::sort(active.begin(), active.end(), [](const auto& a, const auto& b) {
        return Foundation::Text::Utf16OrdinalCompare(a.EntityId, b.EntityId) < 0;
    });
    bool found = false;
    for (const auto& customer : active) {
        if (!preferredThiefId.empty() && customer.EntityId != preferredThiefId) {
            continue;
        }
        if (!QualifiedThief(customer.EntityId)) {
            continue;
        }
        const auto at = Position(true, customer.EntityId);
        if (!at) {
            continue;
        }
        const float distance = DogWire::Distance(origin, ToPoint(*at));
        // The nearest wins; of two equally near ones the later in id order.
        if (range > 0.0f && distance > range) {
            continue;
        }
        // Each accepted thief shrinks the range to its own distance. With no limit and thieves at
        // 4, 2 and 3 m, the range becomes 4, then 2, and the third is skipped. The tiny minimum
        // keeps the range above zero for a thief at distance 0, since zero would mean no limit
        // again.
        range = std::max(distance, std::numeric_limits<float>::min());
        thiefId = customer.EntityId;
        point = ToPoint(*at);
        found = true;
    }
    return found;
}

// Takes the first player in order for whom a reachable spot exists, which need not be the nearest
// player.
bool GuardDogWorld::TryCompanion(const DogPoint& origin, std::string& playerId, DogPoint& point,
                                 bool& begging) const {
    auto* server = _s.AuthorityServer();
    const auto& navigation = _s.Shopping().Navigation();
    if (server == nullptr || !navigation || !DogWire::Point(origin)) {
        return false;
    }
    struct Candidate {
        std::string Id;
        bool Begging;
    };
    std::vector<Candidate> peers;
    for (const auto* peer : server->Peers().Snapshot()) {
        if (peer != nullptr) {
            peers.push_back({peer->PlayerId, IsBegging(peer->PlayerId)});
        }
    }
    // Begging players come before all others, and id order within each group keeps the choice
    // stable between calls.
    std::sort(peers.begin(), peers.end(), [](const Candidate& a, const Candidate& b) {
        if (a.Begging != b.Begging) {
            return a.Begging;
        }
        return Foundation::Text::Utf16OrdinalCompare(a.Id, b.Id) < 0;
    });
    const Engine::Vec3 start = ToVec(origin);
    for (const auto& peer : peers) {
        const auto at = Position(false, peer.Id);
        // Measured in a straight line from the dog, so the walk to an accepted player may be
        // longer than this limit.
        if (!at || glm::length(*at - start) > CompanionMeters || PlayerDisabled(peer.Id)) {
            continue;
        }
        for (const float ring : CompanionRings) {
            for (int step = 0; step < 8; ++step) {
                // Eight directions 45 degrees apart, starting along x: step 0 on the near ring is
                // 1.3 m along x from the player, step 2 is 1.3 m along z. With two rings that
                // makes at most 16 spots for each player.
                const double angle = std::numbers::pi / 4.0 * step;
                const Engine::Vec3 desired{at->x + ring * static_cast<float>(std::cos(angle)), at->y,
                                           at->z + ring * static_cast<float>(std::sin(angle))};
                Engine::Vec3 sampled{0.0f};
                // The spot must still be close to the player after sampling, and a path to it must
                // exist. The path itself is not used; Move computes its own.
                if (!Sample(desired, sampled) || glm::length(sampled - *at) > CompanionPointMeters ||
                    !navigation->CalculatePath(start, sampled, _path)) {
                    continue;
                }
                playerId = peer.Id;
                point = ToPoint(sampled);
                begging = peer.Begging;
                return true;
            }
        }
    }
    return false;
}

// Advances at most one step along the walking path, round corners included. It returns true
// without progress when the step is not positive, so true does not mean that the dog moved.
bool GuardDogWorld::Move(const DogPoint& from, const DogPoint& to, float step, DogPoint& next) const {
    const auto& navigation = _s.Shopping().Navigation();
    if (!navigation || !DogWire::Point(from) || !DogWire::Point(to) || !std::isfinite(step)) {
        return false;
    }
    Engine::Vec3 start{0.0f};
    Engine::Vec3 end{0.0f};
    if (!Sample(ToVec(from), start) || !Sample(ToVec(to), end) || !navigation->CalculatePath(start, end, _path)) {
        return false;
    }
    // There is nothing to walk, but the answer is the sampled start, so a dog slightly off the
    // floor is put back on it.
    if (step <= 0.0f || _path.size() < 2) {
        next = ToPoint(start);
        return true;
    }
    // The mesh ray of each leg, where the scene has a mesh: a leg blocked both ways leaves the walkable floor.
    const Engine::Navigation::NavigationWorld* mesh = nullptr;
    Engine::Navigation::AreaMask areas = Engine::Navigation::AllAreas;
    if (auto* scene = _s.Scene()) {
        // Without a built surface the mesh pointer stays null and the legs below are walked on the
        // path's word alone.
        if (auto* surface = Engine::Navigation::NavigationSurface::Find(scene->GameplayScene());
            surface != nullptr && surface->World().IsBuilt()) {
            mesh = &surface->World();
            areas = Features::Customers::Client::CustomerNavigationAreas::PublicMask(mesh->Areas());
        }
    }
    Engine::Vec3 at = start;
    float remaining = step;
    for (std::size_t i = 1; i < _path.size() && remaining > 0.0f; ++i) {
        const Engine::Vec3 corner = _path[i];
        const float leg = glm::length(corner - at);
        // Stops within a leg when the step runs out. With corners 1 m and then 3 m further on and
        // a step of 2, the first leg leaves 1 m, and the second ends a third of the way along.
        const Engine::Vec3 target = leg <= remaining || leg <= 0.0f ? corner : at + (corner - at) * (remaining / leg);
        if (mesh != nullptr) {
            Engine::Navigation::NavigationRaycastHit forward;
            Engine::Navigation::NavigationRaycastHit back;
            if (mesh->Raycast(at, target, areas, forward) && mesh->Raycast(target, at, areas, back)) {
                return false;
            }
        }
        // Takes off the whole leg even when only part was walked, so the remainder falls to zero
        // or below and the loop ends.
        remaining -= leg;
        at = target;
    }
    next = ToPoint(at);
    return true;
}

// Moves in a straight line with no navigation or sight test, so it works where Move finds no path.
// It refuses only an invalid point or a step that is not finite.
bool GuardDogWorld::RecoverMove(const DogPoint& from, const DogPoint& to, float step, DogPoint& next) const {
    if (!DogWire::Point(from) || !DogWire::Point(to) || !std::isfinite(step)) {
        return false;
    }
    const Engine::Vec3 a = ToVec(from);
    const Engine::Vec3 b = ToVec(to);
    const float distance = glm::length(b - a);
    // A negative step counts as zero and leaves the dog at its start. With 10 m to go and a step
    // of 2 the result is a fifth of the way. The division is reached only when the distance is
    // above zero.
    next = distance <= std::max(step, 0.0f) ? to : ToPoint(a + (b - a) * (std::max(step, 0.0f) / distance));
    return true;
}

GuardDogWorld::Plan GuardDogWorld::Catch(std::string_view thiefId, const DogPoint& from, float reach) {
    // The thief's id also fills the employee's place, so both forms share one set of checks.
    return Catch(thiefId, thiefId, from, reach);
}

GuardDogWorld::Plan GuardDogWorld::Catch(std::string_view, std::string_view thiefId, const DogPoint& from,
                                         float reach) {
    // The thief is judged and located anew, because it may have moved, been stopped or left since
    // TryThief named it.
    const auto at = QualifiedThief(thiefId) ? Position(true, thiefId) : std::nullopt;
    auto* combat = _s.Services().Fights;
    if (!at || !DogWire::Point(from) || DogWire::Distance(from, ToPoint(*at)) > reach || !Clear(from, ToPoint(*at)) ||
        combat == nullptr) {
        return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                            std::string(BiteUnreachable));
    }
    return combat->PlanGuardDogHit(thiefId, from, reach);
}

// Lists the employees in the security role; without an employee authority the list is empty.
std::vector<Features::StoreDog::Shared::DogEmployment> GuardDogWorld::CaptureGuards() const {
    std::vector<Features::StoreDog::Shared::DogEmployment> guards;
    auto* employees = _s.Services().EmployeeAuthority;
    if (employees == nullptr) {
        return guards;
    }
    for (const auto& e : employees->Capture().Employees) {
        if (e.Role == Features::Employees::Shared::EmployeeRole::Security) {
            // A guard who is paused or about to be dismissed stays in the list with the flag
            // false, and so can be told from one who is no longer employed.
            guards.push_back({e.Id, !e.Paused && !e.DismissRequested, {e.Position.X, e.Position.Y, e.Position.Z}});
        }
    }
    return guards;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
