#pragma once

// What the interaction runtime uses of the player feature root: its three events, the input-block and
// initialisation state, the local avatar and the four control operations. PlayerFeatureRootSurface forwards to a
// PlayerFeatureRoot; tests and tools may supply their own surface.

#include <memory>
#include <string_view>

#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "core/foundation/event.hpp"
#include "features/player/root/player_feature_root.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
class Sprite;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Interaction {

class IInteractionRootSurface {
public:
    virtual ~IInteractionRootSurface() = default;

    virtual Foundation::Event<Player::Client::LocalPlayerAvatar&>& LocalPlayerInitialized() = 0;
    virtual Foundation::Event<float>& PresentationTicked() = 0;
    virtual Foundation::Event<>& InteractionInputBlocked() = 0;
    virtual bool IsInteractionInputBlocked() const = 0;
    virtual bool IsInitialized() const = 0;
    virtual Player::Client::LocalPlayerAvatar* LocalPlayer() const = 0;

    virtual void SetDropControlVisible(bool visible) = 0;
    virtual void SetInteractionControl(bool visible, std::string_view actionText,
                                       std::shared_ptr<const Engine::Sprite> icon, float holdProgress,
                                       std::string_view actionIconKey) = 0;
    virtual void SetSecondaryInteractionControl(bool visible, std::string_view actionText) = 0;
    virtual void SetTargetActionPrompt(bool visible, std::string_view text, Engine::Vec3 worldPoint,
                                       const Engine::Camera* camera) = 0;
};

// Forwards to the root while it is alive; once it is destroyed the state reads false/null, controls are ignored
// and the events are private spares nobody raises.
class PlayerFeatureRootSurface final : public IInteractionRootSurface {
public:
    explicit PlayerFeatureRootSurface(Player::Client::PlayerFeatureRoot& root);

    Player::Client::PlayerFeatureRoot* Root() const noexcept { return _root.Get(); }

    Foundation::Event<Player::Client::LocalPlayerAvatar&>& LocalPlayerInitialized() override;
    Foundation::Event<float>& PresentationTicked() override;
    Foundation::Event<>& InteractionInputBlocked() override;
    bool IsInteractionInputBlocked() const override;
    bool IsInitialized() const override;
    Player::Client::LocalPlayerAvatar* LocalPlayer() const override;

    void SetDropControlVisible(bool visible) override;
    void SetInteractionControl(bool visible, std::string_view actionText, std::shared_ptr<const Engine::Sprite> icon,
                               float holdProgress, std::string_view actionIconKey) override;
    void SetSecondaryInteractionControl(bool visible, std::string_view actionText) override;
    void SetTargetActionPrompt(bool visible, std::string_view text, Engine::Vec3 worldPoint,
                               const Engine::Camera* camera) override;

private:
    Engine::ObjectRef<Player::Client::PlayerFeatureRoot> _root;
    Foundation::Event<Player::Client::LocalPlayerAvatar&> _spareLocalPlayerInitialized;
    Foundation::Event<float> _sparePresentationTicked;
    Foundation::Event<> _spareInteractionInputBlocked;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
