#pragma once

// What the flyer authority needs of the store-day session: the world it acts in, and the labour record it fills
// for the career when a hand-out recruits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/labor/labor_records.hpp"
#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Server {

class IFlyerWorld {
public:
    virtual ~IFlyerWorld() = default;

    // The current store day number; a different value starts a new flyer day.
    virtual std::int32_t Day() const = 0;
    // Flyers may be taken and handed out now (the store is open and admitting customers).
    virtual bool Open() const = 0;
    // The player is a connected, ready participant.
    virtual bool Ready(std::string_view playerId) const = 0;
    // The player is free to act (not knocked down, not seated).
    virtual bool CanAct(std::string_view playerId) const = 0;
    // The player carries nothing else that would block a flyer stack.
    virtual bool EmptyHands(std::string_view playerId) const = 0;
    // The player's authoritative position lies within `metres` of the rack's pickup anchor.
    virtual bool NearRack(std::string_view playerId, float metres) const = 0;
    // The passer-by exists and lies within `metres` of the player.
    virtual bool CanOffer(std::string_view playerId, std::string_view pedestrianId, float metres) const = 0;
    // An uncommitted plan that turns the passer-by into an entering customer; a rejection means it cannot be
    // recruited now.
    virtual ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan Recruit(std::string_view pedestrianId) = 0;
};

using Labor::CareerActionKind;
using Labor::CareerLaborRecord;

}  // namespace Quorvane::Pellowick::Features::Flyers::Server
