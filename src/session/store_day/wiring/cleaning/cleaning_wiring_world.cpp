/*
 * Answers the cleaning rules' questions about the live store: the day, the customers, who may
 * sweep a piece of litter, where litter can land and whether a customer can see it. Customer
 * questions start from Presented, which finds where the customer stands. Both ways of placing
 * litter go through GroundPoint, while sweeping, seeing and landing all depend on ClearLine, which
 * in turn lets Transient decide which colliders count. Positions are handed back through an output
 * vector that is written only on success.
 */
#include "session/store_day/wiring/cleaning/cleaning_wiring_world.hpp"

#include <cmath>

#include "engine/navigation/navigation_surface.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/physics_world.hpp"
#include "features/events/ui/broom_attack_target.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "features/staff/cleaning/shared/cleaning_wire.hpp"
#include "features/staff/cleaning/view/litter_view.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/cleaning/cleaning_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Customers::Shared::CustomerActivityPhase;
using Features::Customers::Shared::CustomerVisitKind;

namespace {

Engine::Vec3 Up(float metres) { return {0.0f, metres, 0.0f}; }

}  // namespace

CleaningWorld::CleaningWorld(StoreDayContext& session, const CleaningWiring& cleaning)
    : _s(session), _cleaning(cleaning) {}

// Without a day authority the answer is day 0.
std::int32_t CleaningWorld::Day() const {
    auto* day = _s.StoreDayAuthority();
    return day != nullptr ? day->CaptureSnapshot().DayNumber : 0;
}

std::vector<Features::Cleaning::Server::CleaningCustomer> CleaningWorld::Customers() const {
    std::vector<Features::Cleaning::Server::CleaningCustomer> customers;
    CollectCustomers(customers);
    return customers;
}

// Fills the list from the front and counts as it goes, so the caller can pass the same vector each
// time and keep its storage. With active customers A, a thief and B, the result is A and B with no
// gap.
void CleaningWorld::CollectCustomers(std::vector<Features::Cleaning::Server::CleaningCustomer>& into) const {
    // Read in place and written over the caller's entries: copying every record each tick was most of the
    // cleaning's allocations.
    std::size_t count = 0;
    if (auto* authority = _s.CustomerEntityAuthority()) {
        authority->VisitActive([&](const auto& c) {
            // Leaving before the count moves means a thief takes up no entry.
            if (c.VisitKind == CustomerVisitKind::Thief) {
                return;
            }
            if (count == into.size()) {
                into.emplace_back();
            }
            auto& customer = into[count++];
            // The entry may still describe another customer from an earlier call, so these fields
            // are set on every pass, with no case left out.
            customer.Id = c.EntityId;
            customer.Seed = c.VisualSeed;
            customer.Eligible = !c.IsInterrupted && c.Phase != CustomerActivityPhase::Entering &&
                                c.Phase != CustomerActivityPhase::Leaving;
            customer.CareerNatural = !c.DevelopmentSpawn;
        });
    }
    // Cuts off what an earlier, longer call left behind: five entries before and three customers
    // now leave three. With no authority the count is 0 and the list ends up empty.
    into.resize(count);
}

// Takes the position from the presentation if there is one, else from the shopping walker. A
// coordinate that is not finite counts as no position, which keeps NaN out of the distance and ray
// tests that follow.
std::optional<Engine::Vec3> CleaningWorld::Presented(std::string_view customerId) const {
    auto* presentation = _s.Shopping().Presentation();
    Engine::Vec3 at{0.0f};
    if (presentation == nullptr) {
        // A headless host walks its customers without a presentation: where its walker has them.
        ShoppingWorld::Point point{};
        if (!_s.Shopping().TryGetCustomerPosition(customerId, point)) {
            return std::nullopt;
        }
        at = ShoppingWorld::ToMeters(point);
        return std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) ? std::optional(at) : std::nullopt;
    }
    if (presentation == nullptr || !presentation->TryGetPosition(customerId, at) || !std::isfinite(at.x) ||
        !std::isfinite(at.y) || !std::isfinite(at.z)) {
        return std::nullopt;
    }
    return at;
}

bool CleaningWorld::TryDropPosition(std::string_view customerId, std::vector<float>& position) const {
    const auto at = Presented(customerId);
    // The offset, about 0.3 m long, runs along the world axes and does not turn with the customer:
    // one at (5, 0, 5) aims for (5.28, 0, 5.1). The customer's own position is the origin, so a
    // wall between the two refuses the spot.
    const auto spot = at ? GroundPoint(*at + Engine::Vec3(0.28f, 0.0f, 0.1f), *at) : std::nullopt;
    if (!spot) {
        return false;
    }
    position = {spot->x, spot->y, spot->z};
    return true;
}

// Checks run from cheap to costly: knockdown, then broom or bare hands, then the position, then
// distance, and the ray last.
bool CleaningWorld::CanClean(std::string_view playerId, const Features::Cleaning::Shared::LitterState& litter,
                             float reach) const {
    const auto& services = _s.Services();
    if (services.KnockedDown(playerId)) {
        return false;
    }
    if (!services.HasBroom(playerId)) {
        auto* inventory = _s.InventoryAuthority();
        // Bare hands need all three: an inventory that reports empty hands, a callback that is
        // set, and its consent. The callback is tested first because calling an empty one would
        // throw.
        if (inventory == nullptr || !inventory->HasEmptyHands(playerId) || !_cleaning.CanCleanBarehanded ||
            !_cleaning.CanCleanBarehanded(playerId)) {
            return false;
        }
    }
    const auto at = services.PositionOf(false, playerId);
    // Both positions are checked before they are indexed below.
    if (!at || at->size() != 3 || !Features::Cleaning::Shared::CleaningWire::Position(litter.Position)) {
        return false;
    }
    const Engine::Vec3 player{(*at)[0], (*at)[1], (*at)[2]};
    const Engine::Vec3 spot{litter.Position[0], litter.Position[1], litter.Position[2]};
    const Engine::Vec3 offset = spot - player;
    // Compares squares to spare a root, and height counts as part of the distance. The ray from
    // eye height to just above the litter is cast only when the reach holds.
    return glm::dot(offset, offset) <= reach * reach && ClearLine(player + Up(EyeRise), spot + Up(LitterRise));
}

bool CleaningWorld::TryTestPosition(std::string_view playerId, float distance, std::vector<float>& position) const {
    auto* server = _s.AuthorityServer();
    const auto& router = _s.Router();
    const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
    // Only a peer that has finished synchronising gets test litter, and a NaN or infinite distance
    // is refused before it can reach the navigation query.
    if (server == nullptr || !router || !server->Peers().TryGet(playerId, peer) || peer == nullptr ||
        peer->State != Pellowick::Server::Replication::AuthorityPeerSyncState::Ready || !std::isfinite(distance)) {
        return false;
    }
    // The pose as the router holds it, read and checked by the pose handler: one that does not read is no pose.
    Features::Player::Shared::PlayerPoseFrame pose;
    if (!Features::Player::Replication::PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(*router, playerId, pose)) {
        return false;
    }
    const Engine::Vec3 origin{pose.PositionX, pose.PositionY, pose.PositionZ};
    const float yaw = glm::radians(pose.Yaw);
    // Yaw 0 points along +z and 90 degrees along +x, so a player at the origin with yaw 90 and a
    // distance of 1.5 gets (1.5, 0, 0).
    const Engine::Vec3 desired = origin + Engine::Vec3(std::sin(yaw), 0.0f, std::cos(yaw)) * distance;
    const auto spot = GroundPoint(desired, origin);
    if (!spot) {
        return false;
    }
    position = {spot->x, spot->y, spot->z};
    return true;
}

// Uses the same distance test and the same two ray heights as CanClean, with the customer in the
// player's place.
bool CleaningWorld::IsNearVisible(std::string_view customerId, const std::vector<float>& position,
                                  float radius) const {
    const auto at = Presented(customerId);
    if (!at || !Features::Cleaning::Shared::CleaningWire::Position(position)) {
        return false;
    }
    const Engine::Vec3 spot{position[0], position[1], position[2]};
    const Engine::Vec3 offset = spot - *at;
    return glm::dot(offset, offset) <= radius * radius && ClearLine(*at + Up(EyeRise), spot + Up(LitterRise));
}

std::optional<Engine::Vec3> CleaningWorld::GroundPoint(Engine::Vec3 desired, Engine::Vec3 origin) const {
    auto* scene = _s.Scene();
    std::optional<Engine::Vec3> sampled;
    auto* surface = scene != nullptr ? Engine::Navigation::NavigationSurface::Find(scene->GameplayScene()) : nullptr;
    // A built mesh has the final word: if it has no point near enough, the shopping navigation is
    // not asked, since that branch runs only when no built mesh exists.
    if (surface != nullptr && surface->World().IsBuilt()) {
        if (const auto nearest =
                surface->World().FindNearest(desired, GroundSampleMeters, Engine::Navigation::AllAreas)) {
            sampled = nearest->Position;
        }
    } else if (const auto& navigation = _s.Shopping().Navigation()) {
        Engine::Vec3 point{0.0f};
        if (navigation->SamplePosition(desired, GroundSampleMeters, point)) {
            sampled = point;
        }
    }
    // The step is measured to the sampled point, not the desired one, so litter can't land on a
    // shelf or a lower floor that happens to be within sampling range.
    if (!sampled || std::abs(sampled->y - origin.y) > GroundStepMeters ||
        !ClearLine(origin + Up(GroundSightRise), *sampled + Up(SpotSightRise))) {
        return std::nullopt;
    }
    if (scene != nullptr) {
        // With both capsule ends at the same point this is a sphere, reaching from 0.03 m below
        // the spot to 0.27 m above it.
        const Engine::Vec3 centre = *sampled + Up(SpotCentreRise);
        for (auto* collider : scene->EngineInstance().Physics().OverlapCapsuleAll(centre, centre, SpotRadius)) {
            // The sphere also touches the floor, so an overlap alone can't refuse the spot; the
            // collider's top must be more than 0.15 m over it. A mat 0.1 m high passes and a box
            // 0.3 m high does not.
            if (collider != nullptr && !Transient(*collider) &&
                collider->Bounds().Max().y > sampled->y + SpotClearance) {
                return std::nullopt;
            }
        }
    }
    // The lift is added only now, so the checks above all work from the true floor height.
    return *sampled + Up(SpotLift);
}

bool CleaningWorld::ClearLine(Engine::Vec3 from, Engine::Vec3 to) const {
    auto* scene = _s.Scene();
    const float distance = glm::length(to - from);
    // A zero length has no direction, and the division below would turn it into NaN.
    if (scene == nullptr || !(distance > 0.0f)) {
        return true;
    }
    // Every hit is looked at, not just the nearest, because a loose crate in front may hide a wall
    // behind it.
    for (const auto& hit : scene->EngineInstance().Physics().RaycastAll(from, (to - from) / distance, distance)) {
        if (hit.HitCollider != nullptr && !Transient(*hit.HitCollider)) {
            return false;
        }
    }
    return true;
}

// Tells movable or passing things from the fixed store. The last two checks search the parents as
// well, so a collider on a child object of a litter view or broom target counts too.
bool CleaningWorld::Transient(const Engine::Physics::Collider& collider) {
    if (dynamic_cast<const Engine::Physics::CharacterController*>(&collider) != nullptr ||
        collider.AttachedRigidBody() != nullptr) {
        return true;
    }
    const auto& object = collider.Object();
    return object.GetComponentInParent<Features::Cleaning::View::LitterView>(true) != nullptr ||
           object.GetComponentInParent<Features::Combat::UI::BroomAttackTarget>(true) != nullptr;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
