/*
 * Ties a held prop to a socket and to the RemoteCarryIk that puts hands on it. The link has two
 * ends, the prop's owner and the owner's current pose: Attach sets both and Release clears both.
 * Disabling clears only the owner's end, so that enabling can set it again.
 */
#include "features/player/client/remote_carry_pose.hpp"

#include "engine/core/scene_object.hpp"
#include "features/player/client/remote_carry_ik.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

void RemoteCarryPose::Attach(Engine::SceneObject& instance, Engine::Transform* socket, RemoteCarryIk* owner) {
    Engine::Transform& transform = instance.GetTransform();
    transform.SetParent(socket, false);
    auto* pose = instance.GetComponent<RemoteCarryPose>();
    if (pose != nullptr) {
        pose->RestoreSocketPose();
    } else {
        transform.SetLocalPositionAndRotation(Engine::Vec3(0.0f), Engine::IdentityRotation());
    }
    transform.SetLocalScale(Engine::Vec3(1.0f));
    if (pose == nullptr) {
        return;
    }
    RemoteCarryIk* previous = pose->Owner();
    // The old owner is released while _owner still points to it; after the assignment below it
    // could no longer be told. Attaching to the same owner again skips this.
    if (previous != nullptr && previous != owner) {
        pose->Release();
    }
    pose->_owner = owner;
    if (owner != nullptr) {
        owner->SetPose(pose);
    }
}

void RemoteCarryPose::Detach(Engine::SceneObject& instance) {
    if (auto* pose = instance.GetComponent<RemoteCarryPose>()) {
        pose->Release();
    }
}

RemoteCarryIk* RemoteCarryPose::Owner() const noexcept { return static_cast<RemoteCarryIk*>(_owner.Get()); }

void RemoteCarryPose::Release() {
    if (RemoteCarryIk* owner = Owner()) {
        // ClearPose ignores the call when the owner already holds another prop.
        owner->ClearPose(this);
    }
    _owner.Reset();
}

void RemoteCarryPose::RestoreSocketPose() {
    GetTransform().SetLocalPositionAndRotation(_socketPosition, Engine::Euler(_socketEuler));
}

// Only stores the offset; the prop moves at the next RestoreSocketPose, from Attach or the reach
// fit.
void RemoteCarryPose::SetSocketOffset(Engine::Vec3 position, Engine::Vec3 eulerDegrees) noexcept {
    _socketPosition = position;
    _socketEuler = eulerDegrees;
}

void RemoteCarryPose::SetHandTargets(Engine::SceneObject* leftHand, Engine::SceneObject* rightHand,
                                     Engine::SceneObject* leftElbow, Engine::SceneObject* rightElbow) {
    _leftHand = leftHand;
    _rightHand = rightHand;
    _leftElbow = leftElbow;
    _rightElbow = rightElbow;
}

void RemoteCarryPose::OnEnable() {
    if (RemoteCarryIk* owner = Owner()) {
        owner->SetPose(this);
    }
}

void RemoteCarryPose::OnDisable() {
    if (RemoteCarryIk* owner = Owner()) {
        owner->ClearPose(this);
    }
}

void RemoteCarryPose::OnDestroy() { Release(); }

}  // namespace Quorvane::Pellowick::Features::Player::Client
