#pragma once

// The local player's flyer stack as a carryable: the host decides when it is held, and dropping it means
// returning it to the rack.

#include <functional>

#include "engine/core/component.hpp"
#include "features/interaction/carry/carryable_entity.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Client {

class FlyerHeldView final : public Engine::Component, public Interaction::IAuthoritativeCarryableAction {
public:
    // Sends the return command; true when sent.
    std::function<bool()> Return;

    Interaction::CarryableEntity* Carryable() const { return Object().GetComponent<Interaction::CarryableEntity>(); }

    bool UsesAuthority() const override { return true; }
    bool TryRequestPickup(Interaction::PlayerCarrySlot&) override { return false; }
    bool TryRequestDrop(Interaction::PlayerCarrySlot& carrySlot, Engine::Vec3 position,
                        Engine::Quat rotation) override;
};

}  // namespace Quorvane::Pellowick::Features::Flyers::Client
