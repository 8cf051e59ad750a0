#pragma once

// The small parts StoreRoomInteraction puts in the store scene beside the features' own: the trigger volume a
// loose box is aimed at by, and the surface that forwards the interaction runtime to the players' root and keeps
// the prompts it shows. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "features/interaction/runtime/interaction_root_surface.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/inventory/view/boxes/inventory_carry_requests.hpp"
#include "session/store_room/store_room_interaction.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

// The first box collider on its object (a trigger) is the target's interaction volume.
class StoreRoomTargetVolume final : public Engine::Component, public Features::Interaction::IInteractionVolume {
public:
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider&) const override { return false; }
};

// Forwards everything to the players' root and keeps what the prompts say: the primary action with its key and
// subject ("按E拾取 · 可乐"), the secondary ("按R装回"), and "按Q放下" while the hand holds something.
class StoreRoomInteractionSurface final : public Features::Interaction::IInteractionRootSurface {
public:
    explicit StoreRoomInteractionSurface(Features::Player::Client::PlayerFeatureRoot& root) : _root(root) {}

    const StoreRoomPrompt& Prompt() const noexcept { return _prompt; }

    Foundation::Event<Features::Player::Client::LocalPlayerAvatar&>& LocalPlayerInitialized() override {
        return _root.LocalPlayerInitialized();
    }
    Foundation::Event<float>& PresentationTicked() override { return _root.PresentationTicked(); }
    Foundation::Event<>& InteractionInputBlocked() override { return _root.InteractionInputBlocked(); }
    bool IsInteractionInputBlocked() const override { return _root.IsInteractionInputBlocked(); }
    bool IsInitialized() const override { return _root.IsInitialized(); }
    Features::Player::Client::LocalPlayerAvatar* LocalPlayer() const override { return _root.LocalPlayer(); }

    void SetDropControlVisible(bool visible) override;
    void SetInteractionControl(bool visible, std::string_view actionText, std::shared_ptr<const Engine::Sprite> icon,
                               float holdProgress, std::string_view actionIconKey) override;
    void SetSecondaryInteractionControl(bool visible, std::string_view actionText) override;
    void SetTargetActionPrompt(bool visible, std::string_view text, Engine::Vec3 worldPoint,
                               const Engine::Camera* camera) override;

private:
    void Compose();

    Features::Interaction::PlayerFeatureRootSurface _root;
    StoreRoomPrompt _prompt;
    bool _primaryVisible = false;
    std::string _primaryText;
    bool _secondaryVisible = false;
    std::string _secondaryText;
    bool _promptVisible = false;
    std::string _promptText;
    bool _dropVisible = false;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
