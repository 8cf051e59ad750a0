#pragma once

// The trigger volume of a piece of store furniture (the radio, the wardrobe, the business board): the one collider
// the interaction aims at for it, and its only own body; other triggers on the object are not the piece's.

#include "engine/core/component.hpp"
#include "engine/physics/collider.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneTriggerVolume final : public Engine::Component, public Features::Interaction::IInteractionVolume {
public:
    void SetVolume(const Engine::Physics::Collider* volume) noexcept { _volume = volume; }
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override {
        return &collider == _volume;
    }
    bool IsOwnBodyCollider(const Engine::Physics::Collider& collider) const override { return &collider == _volume; }

private:
    const Engine::Physics::Collider* _volume = nullptr;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
