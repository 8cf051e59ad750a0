/*
 * Passes the player root's local-player event on without its avatar argument, and searches the
 * local player's children for a camera anew on each call.
 */
#include "features/customers/scene/player_feature_root_scene_player.hpp"

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/camera.hpp"
#include "features/player/avatar/local_player_avatar.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

PlayerFeatureRootScenePlayer::PlayerFeatureRootScenePlayer(Player::Client::PlayerFeatureRoot* root) : _root(root) {
    if (root == nullptr) {
        throw Foundation::ArgumentNullError("root");
    }
    // The callback captures this, so the object must stay at its address while the subscription
    // held in _initialized is live.
    _initialized = root->LocalPlayerInitialized().Subscribe(
        [this](Player::Client::LocalPlayerAvatar&) { _localPlayerInitialized.Raise(); });
}

Engine::Camera* PlayerFeatureRootScenePlayer::LocalPlayerCamera() const {
    const auto* player = _root->LocalPlayer();
    if (player == nullptr) {
        return nullptr;
    }
    const auto& object = player->Object();
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        // Child order decides when several children hold a camera; one on the player's own object
        // is not looked for.
        if (auto* camera = object.Child(i).GetComponentInChildren<Engine::Camera>(true)) {
            return camera;
        }
    }
    return nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
