#pragma once

// Where a carried prop sits on a body's carry socket and where the hands and elbows go on it. Sits on every
// carryable prop template; belongs to at most one carry IK at a time.

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

class RemoteCarryIk;

class RemoteCarryPose final : public Engine::Component {
public:
    // Parents `instance` under `socket` keeping its local values, puts it at its socket offset (origin and
    // identity without a RemoteCarryPose) with scale 1, and hands its pose to `owner` (released from a
    // different previous owner first).
    static void Attach(Engine::SceneObject& instance, Engine::Transform* socket, RemoteCarryIk* owner);
    // Releases the object's RemoteCarryPose, if any.
    static void Detach(Engine::SceneObject& instance);

    // Tells the owner to forget this pose and clears the owner.
    void Release();
    // Puts the prop back at its socket offset.
    void RestoreSocketPose();

    // Template data.
    void SetSocketOffset(Engine::Vec3 position, Engine::Vec3 eulerDegrees) noexcept;
    void SetHandTargets(Engine::SceneObject* leftHand, Engine::SceneObject* rightHand, Engine::SceneObject* leftElbow,
                        Engine::SceneObject* rightElbow);
    void SetFingerGrip(float grip) noexcept { _fingerGrip = grip; }

    Engine::Vec3 SocketPosition() const noexcept { return _socketPosition; }
    Engine::Vec3 SocketEuler() const noexcept { return _socketEuler; }
    Engine::SceneObject* LeftHand() const noexcept { return _leftHand.Get(); }
    Engine::SceneObject* RightHand() const noexcept { return _rightHand.Get(); }
    Engine::SceneObject* LeftElbow() const noexcept { return _leftElbow.Get(); }
    Engine::SceneObject* RightElbow() const noexcept { return _rightElbow.Get(); }
    float FingerGrip() const noexcept { return _fingerGrip; }
    RemoteCarryIk* Owner() const noexcept;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Engine::Vec3 _socketPosition{0.0f};
    Engine::Vec3 _socketEuler{0.0f};
    Engine::ObjectRef<Engine::SceneObject> _leftHand;
    Engine::ObjectRef<Engine::SceneObject> _rightHand;
    Engine::ObjectRef<Engine::SceneObject> _leftElbow;
    Engine::ObjectRef<Engine::SceneObject> _rightElbow;
    float _fingerGrip = 1.0f;
    Engine::ObjectRef<Engine::Component> _owner;  // a RemoteCarryIk
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
