/*
 * Takes control of an animator, samples a clip on its own clock and then corrects the bones in
 * place. Each Tick removes the previous lift, samples the clip, and either joins the hands or
 * grounds the feet and blends toward joined hands by the clap weight. The corrections build on the
 * fresh sample, so they must come after it. Only the hips' lift is carried from one tick to the
 * next, and Dispose removes it before restoring the animator's saved settings.
 */
#include "features/events/ui/begging_seat_pose.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {

using Engine::Quat;
using Engine::Vec3;

namespace {

// Gives a zero vector for a length too small to divide by; FromTo detects that case by the squared
// length, which is 1 for a unit vector and 0 here.
Vec3 Normalized(Vec3 v) {
    const float length = glm::length(v);
    return length <= 0.00001f ? Vec3(0.0f) : v / length;
}

// The shortest rotation taking direction `from` to direction `to`.
Quat FromTo(Vec3 from, Vec3 to) {
    const Vec3 a = Normalized(from);
    const Vec3 b = Normalized(to);
    if (glm::dot(a, a) < 0.5f || glm::dot(b, b) < 0.5f) {
        return Engine::IdentityRotation();
    }
    // Rounding can push the dot product just past 1, where acos would return NaN.
    const float cosine = std::clamp(glm::dot(a, b), -1.0f, 1.0f);
    if (cosine > 0.99999f) {
        return Engine::IdentityRotation();
    }
    Vec3 axis = glm::cross(a, b);
    // Opposite directions have no usable cross product, so a perpendicular axis is built from X,
    // or from Y when the direction lies nearly along X.
    if (glm::dot(axis, axis) < 1e-12f) {
        axis = std::abs(a.x) < 0.9f ? glm::cross(a, Vec3(1.0f, 0.0f, 0.0f)) : glm::cross(a, Vec3(0.0f, 1.0f, 0.0f));
    }
    return glm::angleAxis(std::acos(cosine), glm::normalize(axis));
}

// Multiplying on the left applies the rotation about world axes, on top of the bone's present
// orientation.
void RotateWorld(Engine::Transform& bone, Quat rotation) { bone.SetRotation(rotation * bone.Rotation()); }

}  // namespace

BeggingSeatPose::BeggingSeatPose(Engine::Animation::Animator* animator, std::shared_ptr<const IBeggingPoseClip> clip,
                                 bool prayerHands, Engine::Transform* ground, ClapCurve clap)
    : _animator(animator), _clip(std::move(clip)), _prayerHands(prayerHands), _ground(ground), _clap(std::move(clap)) {
    // The length later divides the time. Writing the test as "not greater than 0" refuses NaN as
    // well, and throwing here leaves the animator untouched.
    if (animator == nullptr || !animator->IsHuman() || !_clip || !(_clip->Length() > 0.0f)) {
        throw Foundation::ArgumentError("Performance needs a humanoid and animation.", "animator");
    }
    // The four settings have to be read before they are overwritten below, since Dispose puts
    // these values back.
    _savedController = animator->Controller();
    _savedRootMotion = animator->ApplyRootMotion();
    _savedEnabled = animator->Enabled();
    _savedCulling = animator->CullingMode();
    animator->SetController(nullptr);
    animator->SetApplyRootMotion(false);
    animator->SetEnabled(true);
    animator->SetCullingMode(Engine::Animation::AnimatorCullingMode::AlwaysAnimate);
    // Poses the body at once, so it is not seen unposed before the first regular tick.
    Tick(0.0f);
}

Engine::Transform* BeggingSeatPose::BoneOf(Bone bone) const {
    auto* animator = _animator.Get();
    return animator != nullptr ? animator->GetBoneTransform(bone) : nullptr;
}

void BeggingSeatPose::Tick(float deltaSeconds) {
    auto* animator = _animator.Get();
    if (!_active || animator == nullptr) {
        return;
    }
    // Takes back the last lift first; otherwise lifts would pile up under a clip that does not
    // write the hips.
    if (auto* hips = BoneOf(Bone::Hips)) {
        hips->SetLocalPosition(hips->LocalPosition() - _groundOffset);
    }
    _groundOffset = Vec3(0.0f);
    // A negative step counts as 0, and the time wraps at the clip's end: 1.5 s plus 0.3 s in a 1.6
    // s clip gives 0.2 s.
    _time = std::fmod(_time + std::max(0.0f, deltaSeconds), _clip->Length());
    _clip->Sample(*animator, _time);
    if (_prayerHands) {
        JoinHands();
    } else {
        GroundFeet();
        MatchClap();
    }
}

void BeggingSeatPose::GroundFeet() {
    auto* hips = BoneOf(Bone::Hips);
    std::vector<Engine::Transform*> feet;
    for (const auto bone : {Bone::LeftFoot, Bone::RightFoot}) {
        if (auto* foot = BoneOf(bone)) {
            feet.push_back(foot);
        }
    }
    if (hips == nullptr || feet.empty()) {
        return;
    }
    const float ground = _ground != nullptr ? _ground->Position().y : _animator.Get()->GetTransform().Position().y;
    float lowest = std::numeric_limits<float>::infinity();
    for (auto* foot : feet) {
        lowest = std::min(lowest, foot->Position().y);
    }
    // Lifts but never lowers: with the ground at 0.2 and the lowest foot at 0.05 the lift is
    // 0.151, the extra 0.001 keeping the foot just above the ground.
    const float lift = std::max(0.0f, ground + 0.001f - lowest);
    if (lift <= 0.0f) {
        return;
    }
    const Vec3 before = hips->LocalPosition();
    hips->SetPosition(hips->Position() + Vec3(0.0f, lift, 0.0f));
    // The lift is made in world space but remembered in the hips' local space, which is where Tick
    // and Dispose subtract it; the two differ under a scaled or rotated parent.
    _groundOffset = hips->LocalPosition() - before;
}

void BeggingSeatPose::MatchClap() {
    const float weight = _clap ? std::clamp(_clap(_time / _clip->Length()), 0.0f, 1.0f) : 0.0f;
    if (weight <= 0.0f) {
        return;
    }
    const std::array<Bone, 6> bones = {Bone::LeftUpperArm,  Bone::LeftLowerArm,  Bone::LeftHand,
                                       Bone::RightUpperArm, Bone::RightLowerArm, Bone::RightHand};
    // The animated rotations are kept before JoinHands overwrites them, as the blend needs both
    // ends: weight 0.5 lands halfway between clip and joined hands.
    std::array<std::optional<Quat>, 6> animated;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (auto* bone = BoneOf(bones[i])) {
            animated[i] = bone->LocalRotation();
        }
    }
    JoinHands();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (auto* bone = BoneOf(bones[i]); bone != nullptr && animated[i]) {
            bone->SetLocalRotation(glm::slerp(*animated[i], bone->LocalRotation(), weight));
        }
    }
}

void BeggingSeatPose::JoinHands() {
    auto* leftHand = BoneOf(Bone::LeftHand);
    auto* rightHand = BoneOf(Bone::RightHand);
    if (BoneOf(Bone::LeftLowerArm) == nullptr || BoneOf(Bone::RightLowerArm) == nullptr || leftHand == nullptr ||
        rightHand == nullptr) {
        return;
    }
    const auto& root = _animator.Get()->GetTransform();
    const Vec3 right = root.Right();
    const float scale = root.LossyScale().y;
    const float target = BoneGap * scale;
    // Measures the gap again after each move and stops once each hand is within 0.0001 of its
    // place; the limit of three ends the loop when the arms cannot reach.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const float e1 = glm::dot(leftHand->Position(), right);
        const float e2 = glm::dot(rightHand->Position(), right);
        // Half the missing gap goes to each hand: at -0.7 and 0.7 with a target of 0.04, c is
        // -0.68, so both move inward to -0.02 and 0.02.
        const float c = (target - (e2 - e1)) / 2.0f;
        if (std::abs(c) <= 0.0001f) {
            break;
        }
        MoveArm(Bone::LeftUpperArm, Bone::LeftLowerArm, Bone::LeftHand, -c * right);
        MoveArm(Bone::RightUpperArm, Bone::RightLowerArm, Bone::RightHand, c * right);
    }
}

// Solves shoulder, elbow and hand as a triangle: the upper arm turns to put the elbow in place,
// then the forearm turns to point at the target.
void BeggingSeatPose::MoveArm(Bone upper, Bone lower, Bone handBone, Vec3 offset) {
    auto* forearm = BoneOf(lower);
    auto* hand = BoneOf(handBone);
    if (forearm == nullptr || hand == nullptr) {
        return;
    }
    const Quat kept = hand->Rotation();
    const Vec3 target = hand->Position() + offset;
    if (auto* arm = BoneOf(upper)) {
        const Vec3 s = arm->Position();
        const Vec3 e = forearm->Position();
        const Vec3 h = hand->Position();
        const Vec3 dir = Normalized(target - s);
        const float u = glm::length(s - e);
        const float l = glm::length(e - h);
        // Keeps the distance within what the two bones can span, so the triangle exists and d is
        // never 0.
        const float d = std::clamp(glm::length(s - target), std::abs(u - l) + 0.0001f, u + l - 0.0001f);
        Vec3 bend = e - s;
        if (glm::dot(dir, dir) >= std::numeric_limits<float>::min()) {
            // Removing the part along the reach leaves the side the elbow already bends to, so the
            // arm does not flip over.
            bend -= dir * glm::dot(bend, dir);
        }
        bend = Normalized(bend);
        // By the law of cosines, a is how far along the reach the elbow sits and height how far
        // off it: bones of 0.5 and 0.5 with d = 0.6 give 0.3 and 0.4.
        const float a = (u * u - l * l + d * d) / (2.0f * d);
        const float height = std::sqrt(std::max(0.0f, u * u - a * a));
        RotateWorld(*arm, FromTo(e - s, a * dir + height * bend));
    }
    // Positions are read anew here because turning the upper arm has moved the forearm and hand.
    RotateWorld(*forearm, FromTo(hand->Position() - forearm->Position(), target - forearm->Position()));
    // The hand turned along with the arm, so its earlier world rotation is put back.
    hand->SetRotation(kept);
}

void BeggingSeatPose::Dispose() {
    // Makes a second call harmless, which the destructor relies on after an explicit Dispose.
    if (!_active) {
        return;
    }
    _active = false;
    if (auto* hips = BoneOf(Bone::Hips)) {
        hips->SetLocalPosition(hips->LocalPosition() - _groundOffset);
    }
    _groundOffset = Vec3(0.0f);
    if (auto* animator = _animator.Get()) {
        animator->SetController(_savedController);
        animator->SetApplyRootMotion(_savedRootMotion);
        animator->SetCullingMode(_savedCulling);
        animator->SetEnabled(_savedEnabled);
    }
}

}  // namespace Quorvane::Pellowick::Features::Begging::Client
