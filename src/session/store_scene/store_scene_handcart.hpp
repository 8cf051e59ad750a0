#pragma once

// The store's shared handcart "PlayerHandcart": our flat-shaded cart (a deck, two uprights, two cross bars and the
// handle), its six trigger volumes, and the handle the interaction aims at ("手推车"). The running store places it
// where the replicated cart stands (or in its driver's hands) and shows it only while the business tree unlocks a
// cart; its action and label are delegates the running store sets (none: inert). Nothing of it is solid, so the
// customers' navigation never routes round its home.

#include <array>
#include <functional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/scene.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"

namespace Quorvane::Pellowick::Engine::Physics {
class BoxCollider;
}

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneHandcart final : public Engine::Component,
                                 public Features::Interaction::IInteractionAction,
                                 public Features::Interaction::IInteractionIconAction,
                                 public Features::Interaction::IInteractionVolume {
public:
    static constexpr std::string_view TargetId = "player.handcart";
    static constexpr std::string_view DisplayText = "手推车";
    static constexpr std::string_view PushText = "推车";
    static constexpr float ReachMeters = 3.25f;

    // Hidden at the cart's home (the business tree's HomeXcm, HomeZcm) until the running store places it.
    static StoreSceneHandcart& Build(Engine::Scene scene);

    std::function<std::string()> PrimaryLabel;
    std::function<bool(Features::Interaction::PlayerCarrySlot*)> Available;
    std::function<bool()> Submit;

    // Stands the cart at `position` turned `yawDegrees` about the vertical; its volumes take aim only while
    // `aimable` (nobody drives it from this device).
    void Place(Engine::Vec3 position, float yawDegrees, bool aimable);
    void SetShown(bool shown);
    bool Shown() const;

    bool CanInteract(Features::Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Features::Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(DisplayText); }
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override { return "interact"; }
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider& collider) const override;

private:
    std::array<Engine::Physics::BoxCollider*, 6> _volumes{};
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
