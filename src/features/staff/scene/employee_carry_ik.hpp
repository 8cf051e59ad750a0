#pragma once

// Puts an employee's hands on what it carries: on the animator's IK pass of the "Carrying" layer (humanoid rigs
// only) the hands go to the carried object's RemoteCarryPose hand anchors with the elbows as hints, or are
// released when nothing active is held.

#include "engine/animation/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/player/client/remote_carry_pose.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

class EmployeeCarryIk final : public Engine::Component, public Engine::Animation::IAnimatorIkListener {
public:
    // ArgumentNullError "animator"; InvalidOperationError "Employee controller requires a Carrying IK layer."
    void Initialize(Engine::Animation::Animator* animator);
    // The held object (null releases). InvalidOperationError "Employee box requires explicit hand grip anchors."
    // for an object without a RemoteCarryPose with both hand anchors.
    void SetBox(Engine::SceneObject* object);
    // The RemoteCarryPose of `object` (on it or below it) with both hand anchors, or null.
    static Player::Client::RemoteCarryPose* GripOf(Engine::SceneObject& object);

    void OnAnimatorIk(Engine::Animation::Animator& animator, int layerIndex) override;

    int CarryingLayer() const noexcept { return _layer; }
    Player::Client::RemoteCarryPose* Pose() const noexcept { return _pose.Get(); }

private:
    int _layer = -1;
    Engine::ObjectRef<Player::Client::RemoteCarryPose> _pose;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
