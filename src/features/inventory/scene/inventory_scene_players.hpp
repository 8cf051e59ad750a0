#pragma once

// What the scene binding needs of the player presentation: the local player,
// each presented body's carry socket and carry IK, the presentation tick and
// the remote players' arrivals and removals. PlayerFeatureRootScenePlayers
// forwards to the scene's PlayerFeatureRoot.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/bounds.hpp"
#include "engine/core/object_ref.hpp"
#include "core/foundation/event.hpp"
#include "features/player/root/player_feature_root.hpp"

namespace Quorvane::Pellowick::Engine {
class Transform;
}

namespace Quorvane::Pellowick::Features::Player::Client {
class RemoteCarryIk;
}

namespace Quorvane::Pellowick::Session::Inventory {

class IInventoryScenePlayers {
public:
    virtual ~IInventoryScenePlayers() = default;
    // False once the presentation it stands for is gone.
    virtual bool IsAlive() const = 0;
    // The local player's transform, or null without a local player.
    virtual Engine::Transform* LocalPlayerTransform() const = 0;
    // A presented body (the local player's own included) with a remote carry socket.
    virtual bool TryGetCarryBody(std::string_view playerId, Engine::Transform*& socket,
                                 Features::Player::Client::RemoteCarryIk*& carryIk) const = 0;
    // Display culling of fixtures (with the presentation's own hysteresis for bounds that were near).
    virtual bool WithinDisplayDistance(const Engine::Bounds& bounds, float nearMeters, float standardMeters,
                                       bool previouslyNear) const = 0;
    virtual bool IntersectsDisplayView(const Engine::Bounds& bounds) const = 0;
    // 0 near, 1 standard, 2 unlimited.
    virtual std::int32_t DisplayDistanceTier() const = 0;
    // Once per rendered frame with the unscaled delta.
    virtual Foundation::Event<float>& PresentationTicked() = 0;
    virtual Foundation::Event<const std::string&>& RemotePlayerInitialized() = 0;
    virtual Foundation::Event<const std::string&>& RemotePlayerRemoving() = 0;
};

class PlayerFeatureRootScenePlayers final : public IInventoryScenePlayers {
public:
    explicit PlayerFeatureRootScenePlayers(Features::Player::Client::PlayerFeatureRoot& root);

    bool IsAlive() const override { return _root.IsAlive(); }
    Engine::Transform* LocalPlayerTransform() const override;
    bool TryGetCarryBody(std::string_view playerId, Engine::Transform*& socket,
                         Features::Player::Client::RemoteCarryIk*& carryIk) const override;
    bool WithinDisplayDistance(const Engine::Bounds& bounds, float nearMeters, float standardMeters,
                               bool previouslyNear) const override {
        auto* root = _root.Get();
        return root == nullptr || root->WithinDisplayDistance(bounds, nearMeters, standardMeters, previouslyNear);
    }
    bool IntersectsDisplayView(const Engine::Bounds& bounds) const override {
        auto* root = _root.Get();
        return root == nullptr || root->IntersectsDisplayView(bounds);
    }
    std::int32_t DisplayDistanceTier() const override {
        auto* root = _root.Get();
        return root != nullptr ? root->DisplayDistanceTier() : 2;
    }
    Foundation::Event<float>& PresentationTicked() override { return _ticked; }
    Foundation::Event<const std::string&>& RemotePlayerInitialized() override { return _initialized; }
    Foundation::Event<const std::string&>& RemotePlayerRemoving() override { return _removing; }

private:
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _root;
    Foundation::Event<float> _ticked;
    Foundation::Event<const std::string&> _initialized;
    Foundation::Event<const std::string&> _removing;
    Foundation::Subscription _tickedSubscription;
    Foundation::Subscription _initializedSubscription;
    Foundation::Subscription _removingSubscription;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
