/*
 * Raises and lowers the right arm inside the animator's IK pass. A pass on the payment layer steps
 * one stored weight up or down, then, while it is above zero, sets the hand and elbow goals from
 * the shoulder, scaled to the figure's arm and turned with the figure.
 */
#include "features/customers/scene/customer_payment_reach.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "features/customers/scene/customer_character_art.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Engine::Vec3;
using Engine::Animation::AvatarIkGoal;
using Engine::Animation::AvatarIkHint;
using Engine::Animation::HumanBone;

Engine::Quat CustomerPaymentReach::HandRotation() { return Engine::Euler(-90.0f, 0.0f, 0.0f); }

void CustomerPaymentReach::OnAnimatorIk(Engine::Animation::Animator& animator, int layerIndex) {
    // Passes of other layers must not step the weight, or the arm would move faster than
    // ReachSeconds.
    if (!animator.IsHuman() || layerIndex != animator.GetLayerIndex(CustomerCharacterArt::PaymentLayerName)) {
        return;
    }
    const bool presenting = animator.GetBool(Engine::Animation::Animator::Hash("PresentPayment"));
    // A linear ramp: a 0.07 s frame moves the weight by 0.2, so a full rise takes five. Clearing
    // the flag midway lowers the arm from where it is.
    const float step = static_cast<float>(GetEngine().Time().DeltaTime()) / ReachSeconds;
    _weight = std::clamp(_weight + (presenting ? step : -step), 0.0f, 1.0f);
    const Engine::Transform* shoulder = animator.GetBoneTransform(HumanBone::RightUpperArm);
    const Engine::Transform* elbow = animator.GetBoneTransform(HumanBone::RightLowerArm);
    const Engine::Transform* hand = animator.GetBoneTransform(HumanBone::RightHand);
    if (_weight <= 0.0f || shoulder == nullptr || elbow == nullptr || hand == nullptr) {
        return;
    }
    // The figure's own arm gives the scale: palettes differ in height.
    const float arm = glm::length(elbow->LocalPosition()) + glm::length(hand->LocalPosition());
    // An arm of 0.27 m gives 0.5 and halves both offsets; a zero-length arm keeps them as they
    // are.
    const float scale = arm > 0.0f ? arm / ArmLength : 1.0f;
    const Engine::Transform& figure = animator.GetTransform();
    const Engine::Quat facing = figure.Rotation();
    const Vec3 from = shoulder->Position();
    animator.SetIkPosition(AvatarIkGoal::RightHand, from + facing * (WristFromShoulder * scale));
    animator.SetIkRotation(AvatarIkGoal::RightHand, facing * HandRotation());
    animator.SetIkPositionWeight(AvatarIkGoal::RightHand, _weight);
    animator.SetIkRotationWeight(AvatarIkGoal::RightHand, _weight);
    animator.SetIkHintPosition(AvatarIkHint::RightElbow, from + facing * (ElbowFromShoulder * scale));
    animator.SetIkHintPositionWeight(AvatarIkHint::RightElbow, _weight);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
