/*
 * Connects the scene binding to the live player feature root. The constructor raises the root's
 * tick and remote player events again as its own, reduced to a delta or a player id, and the
 * queries fetch the root anew on each call. The root may be gone by then, so each query tests for
 * null before it goes further.
 */
#include "features/inventory/scene/inventory_scene_players.hpp"

#include "engine/core/scene_object.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/root/player_feature_root.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

using Features::Player::Client::RemotePlayerPresenter;

PlayerFeatureRootScenePlayers::PlayerFeatureRootScenePlayers(Features::Player::Client::PlayerFeatureRoot& root)
    : _root(root) {
    // The handlers capture this, so the subscriptions are held as members and belong to this
    // object's lifetime.
    _tickedSubscription = root.PresentationTicked().Subscribe([this](float delta) { _ticked.Raise(delta); });
    _initializedSubscription = root.RemotePlayerInitialized().Subscribe(
        [this](RemotePlayerPresenter& presenter) { _initialized.Raise(presenter.PlayerId()); });
    _removingSubscription = root.RemotePlayerRemoving().Subscribe(
        [this](RemotePlayerPresenter& presenter) { _removing.Raise(presenter.PlayerId()); });
}

Engine::Transform* PlayerFeatureRootScenePlayers::LocalPlayerTransform() const {
    auto* root = _root.Get();
    auto* avatar = root != nullptr ? root->LocalPlayer() : nullptr;
    return avatar != nullptr ? &avatar->GetTransform() : nullptr;
}

bool PlayerFeatureRootScenePlayers::TryGetCarryBody(std::string_view playerId, Engine::Transform*& socket,
                                                    Features::Player::Client::RemoteCarryIk*& carryIk) const {
    // Cleared first, so a failed lookup leaves both outputs null and no stale pointer from an
    // earlier call.
    socket = nullptr;
    carryIk = nullptr;
    auto* root = _root.Get();
    RemotePlayerPresenter* presenter = nullptr;
    if (root == nullptr || !root->TryGetPlayerBody(playerId, presenter) || presenter == nullptr ||
        presenter->RemoteCarrySocket() == nullptr) {
        return false;
    }
    socket = &presenter->RemoteCarrySocket()->GetTransform();
    carryIk = presenter->CarryIk();
    return true;
}

}  // namespace Quorvane::Pellowick::Session::Inventory
