#pragma once

// Puts a body's hands in the animation system's IK pass: on world targets another feature set (a cart's
// handles, a machine's controls), else on the held prop (pulled in when out of arm's reach), else, with empty
// hands, raises the right arm in a pointing gesture that follows the carry rotation.

#include "engine/animation/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"

#include <string_view>

namespace Quorvane::Pellowick::Features::Player::Client {

class RemoteCarryPose;
class RemotePlayerPresenter;

class RemoteCarryIk final : public Engine::Component, public Engine::Animation::IAnimatorIkListener {
public:
    static constexpr std::string_view LeftFingersLayer = "RemoteCarryLeftFingers";
    static constexpr std::string_view RightFingersLayer = "RemoteCarryRightFingers";
    static constexpr float ReachFactor = 0.95f;
    static constexpr int MaximumFitPasses = 12;
    static constexpr float PointingFullWeightDegrees = 25.0f;

    // Scene-set parts; found on this object and in the parents when unset.
    void SetAnimator(Engine::Animation::Animator* animator) noexcept { _animator = animator; }
    void SetPresenter(RemotePlayerPresenter* presenter);

    void SetWorldTargets(Engine::SceneObject* owner, Engine::SceneObject* left, Engine::SceneObject* right,
                         Engine::SceneObject* leftElbow, Engine::SceneObject* rightElbow, float leftGrip,
                         float rightGrip, float rotationWeight);
    // Only the node that set the targets clears them.
    void ClearWorldTargets(Engine::SceneObject* owner);
    // A live, active owner and no external pose control of the body.
    bool WorldTargetsActive() const;
    Engine::SceneObject* WorldTargetOwner() const noexcept { return _worldOwner.Get(); }
    float WorldRotationWeight() const noexcept { return _worldRotationWeight; }

    void SetPose(RemoteCarryPose* pose);
    // Only when `pose` is the current pose.
    void ClearPose(RemoteCarryPose* pose);
    RemoteCarryPose* Pose() const noexcept;

    // Sets the weight of the named animation layer when it exists.
    void SetGripWeight(std::string_view layerName, float weight);
    // Finger weights from the world targets, else from the held pose, else 0.
    void RefreshGrip();

    void OnAnimatorIk(Engine::Animation::Animator& animator, int layerIndex) override;

    // How far to move a prop so that a hand target `target` comes within reach of an arm whose upper arm,
    // forearm and hand bones are at these positions; zero when it already is.
    static Engine::Vec3 ReachCorrection(Engine::Vec3 upperArm, Engine::Vec3 forearm, Engine::Vec3 hand,
                                        Engine::Vec3 target) noexcept;
    // The pointing weight for a carry socket's local rotation: its angle from identity over 25 degrees, in [0, 1].
    static float PointingWeight(Engine::Quat socketLocalRotation) noexcept;
    // The pointing direction in the carry look pivot's frame.
    static Engine::Vec3 PointingLocalDirection(Engine::Quat socketLocalRotation) noexcept;

private:
    Engine::Animation::Animator* ResolveAnimator();
    RemotePlayerPresenter* ResolvePresenter() const;
    bool UnderExternalPoseControl() const;
    bool PoseActive() const;
    void PlaceHand(Engine::Animation::Animator& animator, bool left, Engine::SceneObject* hand,
                   Engine::SceneObject* elbow, float rotationWeight);
    void FitPropToReach(Engine::Animation::Animator& animator, RemoteCarryPose& pose);
    void ApplyPointingGesture(Engine::Animation::Animator& animator);

    Engine::ObjectRef<Engine::Animation::Animator> _animator;
    Engine::ObjectRef<Engine::Component> _presenter;  // a RemotePlayerPresenter
    Engine::ObjectRef<Engine::Component> _pose;       // a RemoteCarryPose
    Engine::ObjectRef<Engine::SceneObject> _worldOwner;
    Engine::ObjectRef<Engine::SceneObject> _worldLeft;
    Engine::ObjectRef<Engine::SceneObject> _worldRight;
    Engine::ObjectRef<Engine::SceneObject> _worldLeftElbow;
    Engine::ObjectRef<Engine::SceneObject> _worldRightElbow;
    float _worldLeftGrip = 0.0f;
    float _worldRightGrip = 0.0f;
    float _worldRotationWeight = 1.0f;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
