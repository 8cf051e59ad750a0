#pragma once

// The flyer authority's questions of the running store (host), answered from the session at each call; it keeps
// nothing itself and answers false or a rejection for anything it cannot find. Distances are three-dimensional
// and inclusive. Private to the flyers wiring.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/math.hpp"
#include "features/flyers/server/flyer_world.hpp"
#include "session/store_day/wiring/flyers/flyers_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class FlyersWiring::FlyerWorld final : public Features::Flyers::Server::IFlyerWorld {
public:
    using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;

    FlyerWorld(FlyersWiring& wiring, StoreDayContext& session) : _w(wiring), _s(session) {}

    // The store-day snapshot's day number; 0 without a store day.
    std::int32_t Day() const override;
    // The store open with admissions running and the customers' day open.
    bool Open() const override;
    // A peer in the ready state.
    bool Ready(std::string_view playerId) const override;
    // Not knocked down (combat) and not seated at a begging stall.
    bool CanAct(std::string_view playerId) const override;
    // Not pushing the shared cart, nothing in the inventory carry, no curbside carton.
    bool EmptyHands(std::string_view playerId) const override;
    bool NearRack(std::string_view playerId, float metres) const override;
    bool CanOffer(std::string_view playerId, std::string_view pedestrianId, float metres) const override;
    // Conflict "这位客人正在交谈，请稍后再试" while a begging stall attends to the passer-by; else the
    // customers' recruit of the passer-by (Conflict without a customer authority).
    Plan Recruit(std::string_view pedestrianId) override;

    // The player's last admitted pose position.
    std::optional<Engine::Vec3> PlayerPosition(std::string_view playerId) const;
    // A passer-by on the street, else a customer of the host's presentation.
    std::optional<Engine::Vec3> CharacterPosition(std::string_view id) const;
    // The rack's pickup anchor, while a rack is bound.
    std::optional<Engine::Vec3> RackAnchor() const;

    static bool Within(const Engine::Vec3& a, const Engine::Vec3& b, float metres);

private:
    bool Near(std::string_view playerId, const Engine::Vec3& point, float metres) const;

    FlyersWiring& _w;
    StoreDayContext& _s;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
