#pragma once

// The local player's scene object on every device. Each presentation frame: the motor reads the input and moves
// the character, InputSampled hands the frame on, the own body (a RemotePlayerPresenter in local mode) animates
// from the movement, and at a fixed rate one pose goes to the other devices through the pose bridge. It owns the
// first-person split of the own body (LocalBodyVisibility). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/event.hpp"
#include "features/player/avatar/pose_send_schedule.hpp"
#include "features/player/shared/player_pose_bridges.hpp"
#include "features/player/input/player_input_frame.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
class Transform;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Player::Client {

class FirstPersonMotor;
class InputSystemPlayerInputSource;
class LocalBodyVisibility;
class RemotePlayerPresenter;

class LocalPlayerAvatar final : public Engine::Component {
public:
    // Sent view pitch stays within this, whatever the motor's limit.
    static constexpr float MaximumSentPitch = 89.0f;

    LocalPlayerAvatar();
    ~LocalPlayerAvatar() override;

    // Scene-set motor; the one on this object when unset.
    void SetMotor(FirstPersonMotor* motor);

    // ArgumentNullError ("bridge"); InvalidOperationError "LocalPlayerAvatar requires a FirstPersonMotor." and the
    // motor's own reference errors. Takes the first camera below (inactive ones included) as the view and
    // submits a first pose at once when the bridge is ready. Pose sequences go on after the bridge's
    // LastLocalSequence. The bridge must outlive the avatar or its Shutdown.
    void Initialize(Shared::IPlayerPoseReplicationBridge* bridge, Engine::Vec3 spawnPosition,
                    Engine::Quat spawnRotation);
    // Makes `body` the own body: a child at the avatar's origin in local mode, split for the first-person camera.
    // ArgumentNullError ("body"); the split's errors (LocalBodyVisibility) propagate.
    void BindBody(RemotePlayerPresenter* body, std::string_view playerId);
    // Skipped entirely when not initialised or dt is not a finite number of 0 or more.
    void Tick(float unscaledDeltaTime, bool processInput);
    void SetPaused(bool paused);
    void Shutdown();

    // ArgumentOutOfRangeError ("rate") unless finite and within 1 to 30 poses per second.
    void ConfigurePoseSendRate(float rate) { _schedule.ConfigureRate(rate); }
    float PoseSendRate() const noexcept { return _schedule.Rate(); }
    // True hides the own head from the first-person camera (the default); false shows the whole body.
    void SetFirstPersonBody(bool firstPerson);
    bool FirstPersonBody() const noexcept { return _firstPersonBody; }
    // Rebuilds the first-person split around the body's outfit swap; the swap's failure still propagates, with
    // the split rebuilt on the old outfit.
    void ReplaceOutfit(const Engine::SceneObject& outfit);
    void SetCarrying(bool carrying);
    void SetWardrobeBonuses(float movePercent, float carryPercent);
    // Warps the character to `position` (FirstPersonMotor::Warp).
    void RestoreLocomotion(Engine::Vec3 position);

    // When set, poses carry its result in place of the avatar's position.
    void SetReplicatedPositionOverride(std::function<Engine::Vec3()> positionOverride) {
        _replicatedPositionOverride = std::move(positionOverride);
    }
    const std::function<Engine::Vec3()>& ReplicatedPositionOverride() const noexcept {
        return _replicatedPositionOverride;
    }

    Foundation::Event<const PlayerInputFrame&>& InputSampled() noexcept { return _inputSampled; }
    RemotePlayerPresenter* Body() const;
    // The first-person camera's node; null before Initialize.
    Engine::Transform* ViewTransform() const;
    // The node whose local rotation describes how a carried item is held (the body's carry action socket).
    Engine::SceneObject* ViewHoldSocket() const noexcept { return _viewHoldSocket.Get(); }
    // The motor's input source, or null without a motor.
    InputSystemPlayerInputSource* InputSource() const;
    FirstPersonMotor* Motor() const;
    bool IsInitialized() const noexcept { return _initialized; }
    const LocalBodyVisibility* BodyVisibility() const noexcept { return _bodyVisibility.get(); }
    const PoseSendSchedule& Schedule() const noexcept { return _schedule; }

protected:
    void OnDestroy() override;

private:
    FirstPersonMotor* ResolveMotor();
    Engine::Camera* ViewCamera() const;
    void BuildBodyVisibility();
    void DisposeBodyVisibility();
    void SubmitPose();

    Engine::ObjectRef<Engine::Component> _motor;  // a FirstPersonMotor
    Engine::ObjectRef<Engine::SceneObject> _viewHoldSocket;
    PoseSendSchedule _schedule;
    Shared::IPlayerPoseReplicationBridge* _bridge = nullptr;
    bool _initialized = false;
    std::unique_ptr<LocalBodyVisibility> _bodyVisibility;
    bool _firstPersonBody = true;
    Engine::ObjectRef<Engine::Component> _body;  // a RemotePlayerPresenter
    Foundation::Event<const PlayerInputFrame&> _inputSampled;
    std::function<Engine::Vec3()> _replicatedPositionOverride;
    Engine::ObjectRef<Engine::Component> _viewCamera;  // an Engine::Camera
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
