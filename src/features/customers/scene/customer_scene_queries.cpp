// What other features ask of the customers' characters (active ones only), the spawn and exit points, the
// checkout stations' look targets and queue points, and the bubble hooks of other features.

#include <utility>

#include "engine/core/transform.hpp"
#include "features/customers/scene/customer_animator_states.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Engine::Vec3;
using Shared::CustomerEntityStateDto;

// Both results are cleared first, so a failed call leaves no old pointer behind. True promises a
// character but not an animator, which can still be null.
bool CustomerPresentationSceneRoot::TryGetCharacter(std::string_view id, Engine::SceneObject*& root,
                                                    Engine::Animation::Animator*& animator) const {
    root = nullptr;
    animator = nullptr;
    const auto* view = FindActive(id);
    if (view == nullptr || !view->Transform) {
        return false;
    }
    root = view->Transform.Get();
    animator = view->Animator.Get();
    return true;
}

// On failure the position is set to the origin, which is a valid place too, so callers must go by
// the result.
bool CustomerPresentationSceneRoot::TryGetPosition(std::string_view id, Vec3& position) const {
    const auto* view = FindActive(id);
    const auto* character = view != nullptr ? view->Transform.Get() : nullptr;
    position = character != nullptr ? character->GetTransform().Position() : Vec3(0.0f);
    return character != nullptr;
}

// Null can mean an unknown or inactive customer as well as one without a bag.
CustomerShoppingBag* CustomerPresentationSceneRoot::TryGetShoppingBag(std::string_view id) {
    const auto* view = FindActive(id);
    return view != nullptr ? view->Bag.Get() : nullptr;
}

Engine::Transform* CustomerPresentationSceneRoot::TryGetRightHand(std::string_view id) {
    const auto* view = FindActive(id);
    const auto* animator = view != nullptr ? view->Animator.Get() : nullptr;
    // The hand is looked up through the human bone mapping, so a character whose animator is not
    // human has no answer here.
    if (animator == nullptr || !animator->IsHuman()) {
        return nullptr;
    }
    return animator->GetBoneTransform(Engine::Animation::HumanBone::RightHand);
}

Engine::SceneObject* CustomerPresentationSceneRoot::SpawnPoint() const {
    return _settings.StreetPopulation != nullptr ? _settings.StreetPopulation->SpawnPoint() : _settings.SpawnPoint;
}

// With a street, customers enter from both of its ends according to the lowest bit of the seed: 6
// starts at the spawn point, 7 at the despawn point. Without a street the seed makes no
// difference.
Engine::SceneObject* CustomerPresentationSceneRoot::GetSpawnPoint(std::uint64_t seed) const {
    if (_settings.StreetPopulation != nullptr && (seed & 1u) != 0) {
        return _settings.StreetPopulation->DespawnPoint();
    }
    return SpawnPoint();
}

// Without a street there is one point for both directions, so customers leave where they came in.
Engine::SceneObject* CustomerPresentationSceneRoot::ExitPoint() const {
    return _settings.StreetPopulation != nullptr ? _settings.StreetPopulation->DespawnPoint() : _settings.SpawnPoint;
}

// Registers, updates or, with a null target, removes a station. An update keeps the earlier queue
// points when the list is empty, but drops the earlier resolver in any case, so a caller that
// still wants one must pass it each time.
void CustomerPresentationSceneRoot::SetCheckoutLookTarget(std::string_view stationId, Engine::SceneObject* target,
                                                          std::vector<Engine::SceneObject*> queuePoints,
                                                          QueueResolver queueResolver) {
    const std::string id(stationId);
    // Done before the target is looked at, so the old resolver is gone whichever way the call
    // ends.
    if (auto found = _stations.find(id); found != _stations.end()) {
        found->second.Resolver = nullptr;
    }
    if (target == nullptr) {
        _stations.erase(id);
        return;
    }
    auto& station = _stations[id];
    station.LookTarget = target;
    if (queueResolver) {
        station.Resolver = std::move(queueResolver);
    }
    if (!queuePoints.empty()) {
        station.QueuePoints.clear();
        for (auto* point : queuePoints) {
            station.QueuePoints.emplace_back(point);
        }
    }
}

void CustomerPresentationSceneRoot::PresentExternalReaction(std::string_view id, std::string_view text,
                                                            Engine::SceneObject* root) {
    if (_bubbles) {
        _bubbles->ShowExternal(id, text, root);
    }
}

void CustomerPresentationSceneRoot::SetFeedbackHead(std::string_view id, Engine::SceneObject* head) {
    if (_bubbles) {
        _bubbles->SetHeadAnchor(id, head);
    }
}

// Lets a pedestrian speak through the customers' bubbles by filling a customer state with only its
// id, look seed, hit count and reason. An interrupted pedestrian speaks as attacked; otherwise
// there is no reason to speak. The bubbles are keyed by id, so RemovePedestrianFeedback must get
// the same one.
void CustomerPresentationSceneRoot::PresentPedestrianFeedback(const Shared::StreetPedestrianState& state,
                                                              Engine::SceneObject* root, bool snapshot) {
    if (!_bubbles) {
        return;
    }
    CustomerEntityStateDto speaker;
    speaker.EntityId = state.Id;
    speaker.VisualSeed = state.VisualSeed;
    speaker.HitSequence = state.Hit;
    speaker.Feedback =
        state.Interrupted ? Shared::CustomerFeedbackReason::Attacked : Shared::CustomerFeedbackReason::None;
    _bubbles->Apply(speaker, root, snapshot);
}

void CustomerPresentationSceneRoot::RemovePedestrianFeedback(std::string_view id) {
    if (_bubbles) {
        _bubbles->Remove(id);
    }
}

// Answers whether the customer stands at this very target, not merely whether its last walk has
// ended. A customer in conversation, knocked down or without a target has not arrived, and neither
// has one without an agent.
bool CustomerPresentationSceneRoot::HasReachedTarget(std::string_view id, Vec3 target) {
    if (ConversationLookTarget && ConversationLookTarget(id)) {
        return false;
    }
    const Vec3 resolved = ResolveNavigationTarget(target);
    const auto* view = FindActive(id);
    const auto* character = view != nullptr ? view->Transform.Get() : nullptr;
    if (character == nullptr || view->Interrupted || !view->HasTarget) {
        return false;
    }
    // The character may still be following an earlier state. Comparing its resolved target with
    // the resolved question keeps an arrival at the old place from counting for the new one.
    const Vec3 apart = view->Target - resolved;
    if (glm::dot(apart, apart) > SameTargetSquared) {
        return false;
    }
    const auto* agent = view->Agent.get();
    return agent != nullptr && agent->HasReachedTarget(resolved);
}

// Puts a stopped thief straight into the escaping animation. All conditions are checked before the
// animator is touched, so false means that nothing was changed.
bool CustomerPresentationSceneRoot::PrepareCombatRecoveryPose(std::string_view id) {
    auto* view = FindActive(id);
    auto* animator = view != nullptr ? view->Animator.Get() : nullptr;
    if (view == nullptr || !view->TheftStopped || animator == nullptr || !animator->HasController()) {
        return false;
    }
    auto* states = animator->Object().GetComponent<CustomerAnimatorStates>();
    if (states == nullptr || !states->HasState(0, EscapingState)) {
        return false;
    }
    // The parameters are set before the state is played, so the controller's inputs already agree
    // with the state it is put into.
    SetAnimatorBool(animator, "IsEscaping", true);
    SetMoving(*view, true);
    states->Play(EscapingState, 0, 0.0f);
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
