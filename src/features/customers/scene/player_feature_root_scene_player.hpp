#pragma once

// ICustomerScenePlayer over the gameplay scene's PlayerFeatureRoot: its per-frame tick, the local player's
// camera (the first camera among the local player's child objects) and its display culling.

#include "engine/core/object_ref.hpp"
#include "features/customers/scene/customer_scene_ports.hpp"
#include "features/player/root/player_feature_root.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class PlayerFeatureRootScenePlayer final : public ICustomerScenePlayer {
public:
    // ArgumentNullError ("root"). The root must outlive this adapter.
    explicit PlayerFeatureRootScenePlayer(Player::Client::PlayerFeatureRoot* root);

    Foundation::Event<float>& PresentationTicked() override { return _root->PresentationTicked(); }
    Foundation::Event<>& LocalPlayerInitialized() override { return _localPlayerInitialized; }
    Engine::Camera* LocalPlayerCamera() const override;
    bool IntersectsDisplayView(const Engine::Bounds& bounds) const override {
        return _root->IntersectsDisplayView(bounds);
    }
    bool WithinDisplayDistance(const Engine::Bounds& bounds, float nearMeters, float standardMeters,
                               bool previouslyNear) const override {
        return _root->WithinDisplayDistance(bounds, nearMeters, standardMeters, previouslyNear);
    }

private:
    Player::Client::PlayerFeatureRoot* _root;
    Foundation::Event<> _localPlayerInitialized;
    Foundation::Subscription _initialized;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
