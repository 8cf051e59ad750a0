/*
 * Answers the flyer rules' questions by looking up the session's authorities, services and player
 * positions on each call. Distance questions build on one another: a player's position and a
 * rack's or character's position are resolved first, and a missing one makes the answer false.
 * Recruiting is the one operation that yields a plan, which is returned to the caller and not
 * committed here.
 */
#include "session/store_day/wiring/flyers/flyer_world.hpp"

#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "features/customers/street/server/street_population_authority.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::StoreDay::Server::CustomerBusinessDayState;
using Features::StoreDay::Shared::StoreDayPhase;
using Pellowick::Server::Commands::AuthorityCommandRejection;
using Pellowick::Server::Replication::AuthorityPeerSyncState;

bool FlyersWiring::FlyerWorld::Within(const Engine::Vec3& a, const Engine::Vec3& b, float metres) {
    // Widened to double before subtracting, and compared as squares to avoid a root. An offset of
    // 3, 4 and 0 metres gives 25, which is still within 5 metres.
    const double dx = double{a.x} - b.x;
    const double dy = double{a.y} - b.y;
    const double dz = double{a.z} - b.z;
    return dx * dx + dy * dy + dz * dz <= double{metres} * metres;
}

std::int32_t FlyersWiring::FlyerWorld::Day() const {
    auto* day = _s.StoreDayAuthority();
    return day != nullptr ? day->CaptureSnapshot().DayNumber : 0;
}

bool FlyersWiring::FlyerWorld::Open() const {
    auto* day = _s.StoreDayAuthority();
    if (day == nullptr) {
        return false;
    }
    // Phase and pause come from one snapshot, so they describe the same moment.
    const auto snapshot = day->CaptureSnapshot();
    return snapshot.Phase == StoreDayPhase::Open && !snapshot.AdmissionsPaused &&
           _s.Customers()->Runtime().Statistics().State == CustomerBusinessDayState::Open;
}

bool FlyersWiring::FlyerWorld::Ready(std::string_view playerId) const {
    auto* server = _s.AuthorityServer();
    const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
    // An unknown player and a peer that is still synchronising both count as not ready.
    return server != nullptr && server->Peers().TryGet(playerId, peer) && peer != nullptr &&
           peer->State == AuthorityPeerSyncState::Ready;
}

bool FlyersWiring::FlyerWorld::CanAct(std::string_view playerId) const {
    const auto& services = _s.Services();
    return !services.KnockedDown(playerId) && !services.AtBeggingStall(playerId);
}

bool FlyersWiring::FlyerWorld::EmptyHands(std::string_view playerId) const {
    auto* inventory = _s.InventoryAuthority();
    if (inventory == nullptr || !inventory->HasEmptyHands(playerId)) {
        return false;
    }
    const auto& services = _s.Services();
    return !services.PushesCart(playerId) && !services.CarriesCarOrderCarton(playerId);
}

std::optional<Engine::Vec3> FlyersWiring::FlyerWorld::PlayerPosition(std::string_view playerId) const {
    const auto& positions = _s.Inventory()->Positions();
    Engine::Vec3 at{0.0f};
    // A player who is not ready has no position here, even if one is still stored, and so is near
    // nothing.
    if (!Ready(playerId) || !positions || !positions->TryGetPlayerPosition(playerId, at.x, at.y, at.z)) {
        return std::nullopt;
    }
    return at;
}

std::optional<Engine::Vec3> FlyersWiring::FlyerWorld::CharacterPosition(std::string_view id) const {
    // The street is asked first. An id it does not know, or a position without exactly three
    // numbers, falls through to the customers.
    if (auto* street = _s.Services().Pedestrians) {
        if (const auto pedestrian = street->TryGet(id); pedestrian && pedestrian->Position.size() == 3) {
            return Engine::Vec3{pedestrian->Position[0], pedestrian->Position[1], pedestrian->Position[2]};
        }
    }
    if (auto* customers = _s.Shopping().Presentation()) {
        Engine::Vec3 at{0.0f};
        if (customers->TryGetPosition(id, at)) {
            return at;
        }
    }
    return std::nullopt;
}

std::optional<Engine::Vec3> FlyersWiring::FlyerWorld::RackAnchor() const {
    // The reference yields null once the rack is gone, so a lost rack reads as no anchor.
    auto* rack = _w._rack.Get();
    auto* anchor = rack != nullptr ? rack->PickupAnchor() : nullptr;
    if (anchor == nullptr) {
        return std::nullopt;
    }
    return anchor->Position();
}

bool FlyersWiring::FlyerWorld::Near(std::string_view playerId, const Engine::Vec3& point, float metres) const {
    const auto at = PlayerPosition(playerId);
    return at && Within(*at, point, metres);
}

bool FlyersWiring::FlyerWorld::NearRack(std::string_view playerId, float metres) const {
    const auto anchor = RackAnchor();
    return anchor && Near(playerId, *anchor, metres);
}

bool FlyersWiring::FlyerWorld::CanOffer(std::string_view playerId, std::string_view pedestrianId,
                                        float metres) const {
    const auto at = CharacterPosition(pedestrianId);
    return at && Near(playerId, *at, metres);
}

FlyersWiring::FlyerWorld::Plan FlyersWiring::FlyerWorld::Recruit(std::string_view pedestrianId) {
    // Checked before any recruit is planned, so a passer-by in conversation is not pulled away
    // from the stall.
    if (_s.Services().Attended(pedestrianId)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "这位客人正在交谈，请稍后再试");
    }
    auto* customers = _s.CustomerEntityAuthority();
    if (customers == nullptr) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "No passer-by can be recruited here.");
    }
    return customers->PlanRecruitPedestrian(pedestrianId);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
