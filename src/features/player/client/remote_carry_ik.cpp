/*
 * Chooses on each IK pass where the hands go, and sets the finger layer weights by the same
 * choice. OnAnimatorIk and RefreshGrip test the sources in one order: active world targets, then
 * an enabled carry pose, then empty hands; external pose control of the body rules out all targets
 * and the pointing gesture. Hand goals are rewritten on each layer 0 pass, while grip weights are
 * refreshed when targets or pose are set or cleared. A new source must therefore be added to both
 * methods.
 */
#include "features/player/client/remote_carry_ik.hpp"

#include "features/player/client/remote_carry_pose.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/client/remote_pose_playback.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Quat;
using Engine::Vec3;
using Engine::Animation::Animator;
using Engine::Animation::AvatarIkGoal;
using Engine::Animation::AvatarIkHint;
using Engine::Animation::HumanBone;

struct ArmBones {
    HumanBone Upper;
    HumanBone Lower;
    HumanBone Hand;
};

constexpr ArmBones LeftArm{HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand};
constexpr ArmBones RightArm{HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand};

// The shortest rotation turning direction `from` onto direction `to`.
Quat FromToRotation(Vec3 from, Vec3 to) {
    const float fromLength = glm::length(from);
    const float toLength = glm::length(to);
    // A zero-length direction can't be normalized, since dividing by its length would give NaN, so
    // it yields no turn.
    if (fromLength <= 0.0f || toLength <= 0.0f) {
        return Engine::IdentityRotation();
    }
    from /= fromLength;
    to /= toLength;
    const float cosine = glm::dot(from, to);
    // Near 180 degrees the cross product vanishes and the general formula below breaks down, so a
    // half turn is made about an axis perpendicular to `from`. The up axis steps in when `from`
    // lies along the right axis.
    if (cosine < -0.999999f) {
        Vec3 axis = glm::cross(Engine::RightAxis(), from);
        if (glm::length(axis) < 1e-6f) {
            axis = glm::cross(Engine::UpAxis(), from);
        }
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    const Vec3 axis = glm::cross(from, to);
    // The quaternion (1 + cos, from x to) already has the half-angle direction, so normalizing it
    // is enough. At 90 degrees it is (1, axis) / sqrt(2), which is cos 45 and sin 45.
    return glm::normalize(Quat(1.0f + cosine, axis.x, axis.y, axis.z));
}

}  // namespace

void RemoteCarryIk::SetPresenter(RemotePlayerPresenter* presenter) { _presenter = presenter; }

// While no presenter is set, the parent search runs on each call and its result isn't stored;
// ResolveAnimator, by contrast, keeps what it finds.
RemotePlayerPresenter* RemoteCarryIk::ResolvePresenter() const {
    if (auto* presenter = static_cast<RemotePlayerPresenter*>(_presenter.Get())) {
        return presenter;
    }
    return Object().GetComponentInParent<RemotePlayerPresenter>(true);
}

Animator* RemoteCarryIk::ResolveAnimator() {
    if (!_animator) {
        _animator = Object().GetComponent<Animator>();
    }
    return _animator.Get();
}

bool RemoteCarryIk::UnderExternalPoseControl() const {
    const RemotePlayerPresenter* presenter = ResolvePresenter();
    // A body without a presenter counts as not externally controlled.
    return presenter != nullptr && presenter->ExternalPoseControl();
}

RemoteCarryPose* RemoteCarryIk::Pose() const noexcept { return static_cast<RemoteCarryPose*>(_pose.Get()); }

bool RemoteCarryIk::PoseActive() const {
    const RemoteCarryPose* pose = Pose();
    return pose != nullptr && pose->IsActiveAndEnabled();
}

// Replaces the whole set, whoever owned the previous one. With a null owner the targets are stored
// but don't become active. A rotation weight that isn't finite becomes 1, and 2.0 is clamped to 1.
void RemoteCarryIk::SetWorldTargets(Engine::SceneObject* owner, Engine::SceneObject* left, Engine::SceneObject* right,
                                    Engine::SceneObject* leftElbow, Engine::SceneObject* rightElbow, float leftGrip,
                                    float rightGrip, float rotationWeight) {
    _worldOwner = owner;
    _worldLeft = left;
    _worldRight = right;
    _worldLeftElbow = leftElbow;
    _worldRightElbow = rightElbow;
    _worldLeftGrip = leftGrip;
    _worldRightGrip = rightGrip;
    _worldRotationWeight = std::isfinite(rotationWeight) ? std::clamp(rotationWeight, 0.0f, 1.0f) : 1.0f;
    RefreshGrip();
}

void RemoteCarryIk::ClearWorldTargets(Engine::SceneObject* owner) {
    // The null test matters: with no owner stored, a null argument would otherwise match. The
    // grips can keep their old values because they are read only while an owner is set.
    if (owner == nullptr || owner != _worldOwner.Get()) {
        return;
    }
    _worldOwner.Reset();
    _worldLeft.Reset();
    _worldRight.Reset();
    _worldLeftElbow.Reset();
    _worldRightElbow.Reset();
    _worldRotationWeight = 1.0f;
    RefreshGrip();
}

bool RemoteCarryIk::WorldTargetsActive() const {
    const Engine::SceneObject* owner = _worldOwner.Get();
    // An inactive owner keeps its targets, so they count again once it is active.
    return owner != nullptr && owner->ActiveInHierarchy() && !UnderExternalPoseControl();
}

void RemoteCarryIk::SetPose(RemoteCarryPose* pose) {
    _pose = pose;
    RefreshGrip();
}

void RemoteCarryIk::ClearPose(RemoteCarryPose* pose) {
    // A prop that lets go late can't clear the pose of the one that replaced it.
    if (pose == nullptr || pose != Pose()) {
        return;
    }
    _pose.Reset();
    RefreshGrip();
}

void RemoteCarryIk::SetGripWeight(std::string_view layerName, float weight) {
    Animator* animator = ResolveAnimator();
    // A weight that isn't finite is dropped, leaving the layer at its last value.
    if (animator == nullptr || !std::isfinite(weight)) {
        return;
    }
    const int layer = animator->GetLayerIndex(layerName);
    if (layer >= 0) {
        animator->SetLayerWeight(layer, weight);
    }
}

void RemoteCarryIk::RefreshGrip() {
    const Animator* animator = ResolveAnimator();
    if (animator == nullptr || !animator->HasController()) {
        return;
    }
    // Both weights start at 0 and are written on every path below, so a hand that lost its target
    // opens again. Sources don't mix: world targets without a right hand give 0 on the right even
    // when a held prop has a right target.
    float left = 0.0f;
    float right = 0.0f;
    if (WorldTargetsActive()) {
        left = _worldLeft ? _worldLeftGrip : 0.0f;
        right = _worldRight ? _worldRightGrip : 0.0f;
    } else if (PoseActive() && !UnderExternalPoseControl()) {
        const RemoteCarryPose& pose = *Pose();
        left = pose.LeftHand() != nullptr ? pose.FingerGrip() : 0.0f;
        right = pose.RightHand() != nullptr ? pose.FingerGrip() : 0.0f;
    }
    SetGripWeight(LeftFingersLayer, left);
    SetGripWeight(RightFingersLayer, right);
}

void RemoteCarryIk::OnAnimatorIk(Animator& animator, int layerIndex) {
    if (layerIndex != 0 || !animator.IsHuman()) {
        return;
    }
    if (WorldTargetsActive()) {
        PlaceHand(animator, true, _worldLeft.Get(), _worldLeftElbow.Get(), _worldRotationWeight);
        PlaceHand(animator, false, _worldRight.Get(), _worldRightElbow.Get(), _worldRotationWeight);
        return;
    }
    const bool external = UnderExternalPoseControl();
    if (PoseActive() && !external) {
        RemoteCarryPose& pose = *Pose();
        // The fit comes before the hands are placed, because PlaceHand copies the targets' world
        // positions and would otherwise aim at where the prop was before the pull.
        FitPropToReach(animator, pose);
        PlaceHand(animator, true, pose.LeftHand(), pose.LeftElbow(), 1.0f);
        PlaceHand(animator, false, pose.RightHand(), pose.RightElbow(), 1.0f);
        return;
    }
    // Zeroing both hands first drops the weights of an earlier pass; the gesture then raises only
    // the right arm.
    PlaceHand(animator, true, nullptr, nullptr, 0.0f);
    PlaceHand(animator, false, nullptr, nullptr, 0.0f);
    if (!external) {
        ApplyPointingGesture(animator);
    }
}

void RemoteCarryIk::PlaceHand(Animator& animator, bool left, Engine::SceneObject* hand, Engine::SceneObject* elbow,
                              float rotationWeight) {
    const AvatarIkGoal goal = left ? AvatarIkGoal::LeftHand : AvatarIkGoal::RightHand;
    const AvatarIkHint hint = left ? AvatarIkHint::LeftElbow : AvatarIkHint::RightElbow;
    // Weights are written even for a null hand, which releases it. An elbow hint counts only
    // together with a hand target.
    const float positionWeight = hand != nullptr ? 1.0f : 0.0f;
    animator.SetIkPositionWeight(goal, positionWeight);
    animator.SetIkRotationWeight(goal, positionWeight * rotationWeight);
    animator.SetIkHintPositionWeight(hint, hand != nullptr && elbow != nullptr ? 1.0f : 0.0f);
    if (hand != nullptr) {
        animator.SetIkPosition(goal, hand->GetTransform().Position());
        animator.SetIkRotation(goal, hand->GetTransform().Rotation());
    }
    if (hand != nullptr && elbow != nullptr) {
        animator.SetIkHintPosition(hint, elbow->GetTransform().Position());
    }
}

Vec3 RemoteCarryIk::ReachCorrection(Vec3 upperArm, Vec3 forearm, Vec3 hand, Vec3 target) noexcept {
    // Reach stops at 95% of the arm's length, so a target at the limit still leaves the elbow a
    // little bent. With bones of 0.3 and 0.25 it is 0.5225, and a target 2.0 away gives a move of
    // 1.4775 towards the shoulder.
    const float reach = (glm::distance(upperArm, forearm) + glm::distance(forearm, hand)) * ReachFactor;
    const Vec3 offset = target - upperArm;
    const float d = glm::length(offset);
    // The lower bound on d keeps the division sound when the bones coincide and reach is 0.
    if (d > reach && d >= 0.0001f) {
        return -offset * ((d - reach) / d);
    }
    return Vec3(0.0f);
}

void RemoteCarryIk::FitPropToReach(Animator& animator, RemoteCarryPose& pose) {
    // Each pass starts from the socket pose, so corrections don't pile up from frame to frame and
    // the prop returns to its place once the arm can reach it.
    pose.RestoreSocketPose();
    Engine::Transform& prop = pose.GetTransform();
    auto fit = [&](const ArmBones& arm, const Engine::SceneObject* target) {
        const Engine::Transform* upper = animator.GetBoneTransform(arm.Upper);
        const Engine::Transform* lower = animator.GetBoneTransform(arm.Lower);
        const Engine::Transform* hand = animator.GetBoneTransform(arm.Hand);
        if (target == nullptr || upper == nullptr || lower == nullptr || hand == nullptr) {
            return false;
        }
        const Vec3 move =
            ReachCorrection(upper->Position(), lower->Position(), hand->Position(), target->GetTransform().Position());
        // ReachCorrection returns an exact zero within reach, so this comparison needs no
        // tolerance.
        if (move == Vec3(0.0f)) {
            return false;
        }
        prop.SetPosition(prop.Position() + move);
        return true;
    };
    // Pulling the prop in for one arm can carry the other arm's target out of reach, so the arms
    // take turns until neither moves it. The cap ends the loop for props that can't suit both; the
    // right arm then has the last word.
    for (int pass = 0; pass < MaximumFitPasses; ++pass) {
        const bool movedLeft = fit(LeftArm, pose.LeftHand());
        const bool movedRight = fit(RightArm, pose.RightHand());
        if (!movedLeft && !movedRight) {
            break;
        }
    }
}

float RemoteCarryIk::PointingWeight(Quat socketLocalRotation) noexcept {
    const Quat identity = Engine::IdentityRotation();
    // The absolute value is taken because q and -q are the same rotation. Turns below about 0.16
    // degrees count as none, so rounding noise can't raise the arm. Above that the weight grows
    // evenly: 12.5 degrees gives 0.5.
    if (std::abs(glm::dot(glm::normalize(socketLocalRotation), identity)) > 0.999999f) {
        return 0.0f;
    }
    return std::clamp(Engine::Angle(socketLocalRotation, identity) / PointingFullWeightDegrees, 0.0f, 1.0f);
}

Vec3 RemoteCarryIk::PointingLocalDirection(Quat socketLocalRotation) noexcept {
    const Vec3 euler = Engine::EulerAngles(socketLocalRotation);
    // Signed angles make a small turn to either side a small offset, where an angle near 360 would
    // swing the arm far over.
    const float yaw = NormalizeSignedDegrees(euler.y);
    const float pitch = NormalizeSignedDegrees(euler.x);
    // Before normalizing, no rotation gives (-0.4, 0.4, 1). A yaw of 90 moves x to -0.13 and a
    // pitch of 60 lowers y to 0.28, so the arm follows the carry rotation only in part.
    return glm::normalize(Vec3(yaw * 0.003f - 0.4f, 0.4f - pitch * 0.002f, 1.0f));
}

void RemoteCarryIk::ApplyPointingGesture(Animator& animator) {
    const RemotePlayerPresenter* presenter = ResolvePresenter();
    const Engine::SceneObject* socket = presenter != nullptr ? presenter->CarryActionSocket() : nullptr;
    if (socket == nullptr) {
        return;
    }
    const Engine::Transform& socketTransform = socket->GetTransform();
    const float w = PointingWeight(socketTransform.LocalRotation());
    const Engine::Transform* upper = animator.GetBoneTransform(HumanBone::RightUpperArm);
    const Engine::Transform* lower = animator.GetBoneTransform(HumanBone::RightLowerArm);
    const Engine::Transform* hand = animator.GetBoneTransform(HumanBone::RightHand);
    if (w <= 0.0f || upper == nullptr || lower == nullptr || hand == nullptr) {
        return;
    }
    Vec3 direction = PointingLocalDirection(socketTransform.LocalRotation());
    // The direction is in the frame of the socket's parent and must be in world space for the IK
    // goal; without a parent it is used as it is.
    if (const Engine::Transform* pivot = socketTransform.Parent()) {
        direction = pivot->TransformDirection(direction);
    }
    const Vec3 upperPosition = upper->Position();
    const float armLength =
        glm::distance(upperPosition, lower->Position()) + glm::distance(lower->Position(), hand->Position());
    animator.SetIkPositionWeight(AvatarIkGoal::RightHand, w);
    // The hand goes to 85% of the arm's length, which keeps the elbow bent: 0.4675 m for an arm of
    // 0.55 m.
    animator.SetIkPosition(AvatarIkGoal::RightHand, upperPosition + direction * armLength * 0.85f);
    const Engine::Transform& body = animator.GetTransform();
    animator.SetIkHintPositionWeight(AvatarIkHint::RightElbow, w);
    // The hint sits beside and below the shoulder in the body's own axes, so the elbow bends
    // outwards and down whichever way the body faces.
    animator.SetIkHintPosition(AvatarIkHint::RightElbow, upperPosition + body.Right() * 0.35f - body.Up() * 0.3f);
    if (const Engine::Transform* finger = animator.GetBoneTransform(HumanBone::RightMiddleProximal)) {
        // The turn is measured between world directions, so it multiplies the goal's rotation from
        // the left. A rig without this finger bone keeps the rotation weight of 0 that PlaceHand
        // set.
        const Quat turn = FromToRotation(finger->Position() - hand->Position(), direction);
        animator.SetIkRotationWeight(AvatarIkGoal::RightHand, w);
        animator.SetIkRotation(AvatarIkGoal::RightHand,
                               glm::normalize(turn * animator.GetIkRotation(AvatarIkGoal::RightHand)));
    }
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
