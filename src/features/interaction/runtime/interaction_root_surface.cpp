/*
 * Passes each call on to the player feature root, looking the root up again through its object
 * reference every time because it can be destroyed while this surface is still in use. Queries
 * then fall back to false or null, commands do nothing, and the event accessors hand out events
 * owned by the surface.
 */
#include "features/interaction/runtime/interaction_root_surface.hpp"

#include <utility>

#include "features/player/root/player_feature_root.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

using Player::Client::LocalPlayerAvatar;

PlayerFeatureRootSurface::PlayerFeatureRootSurface(Player::Client::PlayerFeatureRoot& root) : _root(root) {}

Foundation::Event<LocalPlayerAvatar&>& PlayerFeatureRootSurface::LocalPlayerInitialized() {
    auto* root = _root.Get();
    // A reference has to be returned even without a root, so subscribers get the spare event and
    // their subscription simply stays silent. Which event they get is settled at the time of the
    // call: a later change in the root does not move existing subscriptions.
    return root != nullptr ? root->LocalPlayerInitialized() : _spareLocalPlayerInitialized;
}

Foundation::Event<float>& PlayerFeatureRootSurface::PresentationTicked() {
    auto* root = _root.Get();
    return root != nullptr ? root->PresentationTicked() : _sparePresentationTicked;
}

Foundation::Event<>& PlayerFeatureRootSurface::InteractionInputBlocked() {
    auto* root = _root.Get();
    return root != nullptr ? root->InteractionInputBlocked() : _spareInteractionInputBlocked;
}

bool PlayerFeatureRootSurface::IsInteractionInputBlocked() const {
    auto* root = _root.Get();
    // With the root gone input counts as not blocked, so a caller that needs a live root must
    // check IsInitialized or LocalPlayer as well.
    return root != nullptr && root->IsInteractionInputBlocked();
}

bool PlayerFeatureRootSurface::IsInitialized() const {
    auto* root = _root.Get();
    return root != nullptr && root->IsInitialized();
}

LocalPlayerAvatar* PlayerFeatureRootSurface::LocalPlayer() const {
    auto* root = _root.Get();
    return root != nullptr ? root->LocalPlayer() : nullptr;
}

void PlayerFeatureRootSurface::SetDropControlVisible(bool visible) {
    if (auto* root = _root.Get()) {
        root->SetDropControlVisible(visible);
    }
}

void PlayerFeatureRootSurface::SetInteractionControl(bool visible, std::string_view actionText,
                                                     std::shared_ptr<const Engine::Sprite> icon, float holdProgress,
                                                     std::string_view actionIconKey) {
    if (auto* root = _root.Get()) {
        // The icon is taken by value and moved on, which spares a second change of its reference
        // count.
        root->SetInteractionControl(visible, actionText, std::move(icon), holdProgress, actionIconKey);
    }
}

void PlayerFeatureRootSurface::SetSecondaryInteractionControl(bool visible, std::string_view actionText) {
    if (auto* root = _root.Get()) {
        root->SetSecondaryInteractionControl(visible, actionText);
    }
}

void PlayerFeatureRootSurface::SetTargetActionPrompt(bool visible, std::string_view text, Engine::Vec3 worldPoint,
                                                     const Engine::Camera* camera) {
    if (auto* root = _root.Get()) {
        root->SetTargetActionPrompt(visible, text, worldPoint, camera);
    }
}

}  // namespace Quorvane::Pellowick::Features::Interaction
