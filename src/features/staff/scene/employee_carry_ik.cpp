/*
 * Steers the hand goals and elbow hints of a humanoid animator towards the anchors of the held
 * object. Initialize comes first, because it finds the layer index that OnAnimatorIk compares
 * with. SetBox then picks the object, and each matching IK pass reads its anchors afresh.
 */
#include "features/staff/scene/employee_carry_ik.hpp"

#include "core/foundation/errors.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

using Engine::Animation::AvatarIkGoal;
using Engine::Animation::AvatarIkHint;

namespace {

// A null hand sets the goal's weights to 0, which gives the arm back to the clip. The elbow hint
// counts only together with a hand.
void PlaceHand(Engine::Animation::Animator& animator, AvatarIkGoal goal, AvatarIkHint hint, Engine::SceneObject* hand,
               Engine::SceneObject* elbow) {
    const float handWeight = hand != nullptr ? 1.0f : 0.0f;
    animator.SetIkPositionWeight(goal, handWeight);
    animator.SetIkRotationWeight(goal, handWeight);
    animator.SetIkHintPositionWeight(hint, hand != nullptr && elbow != nullptr ? 1.0f : 0.0f);
    if (hand != nullptr) {
        // World-space values read on each pass, so the hand keeps up with a sweeping broom or a
        // moving cart.
        animator.SetIkPosition(goal, hand->GetTransform().Position());
        animator.SetIkRotation(goal, hand->GetTransform().Rotation());
    }
    if (elbow != nullptr) {
        animator.SetIkHintPosition(hint, elbow->GetTransform().Position());
    }
}

}  // namespace

void EmployeeCarryIk::Initialize(Engine::Animation::Animator* animator) {
    if (animator == nullptr) {
        throw Foundation::ArgumentNullError("animator");
    }
    _layer = animator->GetLayerIndex("Carrying");
    if (_layer < 0) {
        throw Foundation::InvalidOperationError("Employee controller requires a Carrying IK layer.");
    }
}

// Looks on the object itself before its children. A pose that lacks either hand counts as no grip.
Player::Client::RemoteCarryPose* EmployeeCarryIk::GripOf(Engine::SceneObject& object) {
    auto* pose = object.GetComponent<Player::Client::RemoteCarryPose>();
    if (pose == nullptr) {
        pose = object.GetComponentInChildren<Player::Client::RemoteCarryPose>(true);
    }
    return pose != nullptr && pose->LeftHand() != nullptr && pose->RightHand() != nullptr ? pose : nullptr;
}

void EmployeeCarryIk::SetBox(Engine::SceneObject* object) {
    if (object == nullptr) {
        _pose = nullptr;
        return;
    }
    auto* pose = GripOf(*object);
    if (pose == nullptr) {
        throw Foundation::InvalidOperationError("Employee box requires explicit hand grip anchors.");
    }
    // Assigned after the check, so when SetBox throws the previous pose stays in use.
    _pose = pose;
}

void EmployeeCarryIk::OnAnimatorIk(Engine::Animation::Animator& animator, int layerIndex) {
    if (!animator.IsHuman() || layerIndex != _layer) {
        return;
    }
    auto* pose = _pose.Get();
    if (pose != nullptr && pose->IsActiveAndEnabled()) {
        PlaceHand(animator, AvatarIkGoal::LeftHand, AvatarIkHint::LeftElbow, pose->LeftHand(), pose->LeftElbow());
        PlaceHand(animator, AvatarIkGoal::RightHand, AvatarIkHint::RightElbow, pose->RightHand(), pose->RightElbow());
    } else {
        // The weights must be cleared explicitly, or the hands would stay drawn to the place of
        // the last object.
        PlaceHand(animator, AvatarIkGoal::LeftHand, AvatarIkHint::LeftElbow, nullptr, nullptr);
        PlaceHand(animator, AvatarIkGoal::RightHand, AvatarIkHint::RightElbow, nullptr, nullptr);
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
