/*
 * Runs the avatar's frame and keeps the motor, the body, the first-person split and the pose
 * bridge in step. Initialize has to come first, since Tick does nothing before it and BindBody
 * gives the split the camera found there. In a tick the motor moves the object, listeners get the
 * input frame and may still correct the position, the body animates from the distance covered, and
 * a pose goes out when the schedule says so. The split is tied to the renderers it was built from,
 * so it is disposed and rebuilt around a change of body or outfit.
 */
#include "features/player/avatar/local_player_avatar.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/avatar/first_person_motor.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/visibility/local_body_visibility.hpp"
#include "engine/render/camera.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

using Engine::Vec3;

// Constructor and destructor are defined here because the header only forward-declares
// LocalBodyVisibility, and the unique_ptr member needs the complete type to delete it.
LocalPlayerAvatar::LocalPlayerAvatar() = default;

LocalPlayerAvatar::~LocalPlayerAvatar() = default;

void LocalPlayerAvatar::SetMotor(FirstPersonMotor* motor) { _motor = motor; }

FirstPersonMotor* LocalPlayerAvatar::Motor() const { return static_cast<FirstPersonMotor*>(_motor.Get()); }

// The lookup runs when no motor is held and its result is kept. Motor() does not search, so Tick,
// SubmitPose and Shutdown use what was set or found earlier.
FirstPersonMotor* LocalPlayerAvatar::ResolveMotor() {
    if (!_motor) {
        _motor = Object().GetComponent<FirstPersonMotor>();
    }
    return Motor();
}

RemotePlayerPresenter* LocalPlayerAvatar::Body() const { return static_cast<RemotePlayerPresenter*>(_body.Get()); }

Engine::Camera* LocalPlayerAvatar::ViewCamera() const { return static_cast<Engine::Camera*>(_viewCamera.Get()); }

Engine::Transform* LocalPlayerAvatar::ViewTransform() const {
    Engine::Camera* camera = ViewCamera();
    return camera != nullptr ? &camera->GetTransform() : nullptr;
}

InputSystemPlayerInputSource* LocalPlayerAvatar::InputSource() const {
    FirstPersonMotor* motor = Motor();
    return motor != nullptr ? motor->InputSource() : nullptr;
}

void LocalPlayerAvatar::Initialize(Shared::IPlayerPoseReplicationBridge* bridge, Vec3 spawnPosition,
                                   Engine::Quat spawnRotation) {
    if (bridge == nullptr) {
        throw Foundation::ArgumentNullError("bridge");
    }
    FirstPersonMotor* motor = ResolveMotor();
    if (motor == nullptr) {
        throw Foundation::InvalidOperationError("LocalPlayerAvatar requires a FirstPersonMotor.");
    }
    // This runs before any field below is set, so if the motor throws on a first call, the avatar
    // stays uninitialised. It also places the object, so the pose sent at the end carries the
    // spawn position and yaw.
    motor->Initialize(spawnPosition, spawnRotation);
    _viewCamera = Object().GetComponentInChildren<Engine::Camera>(true);
    _bridge = bridge;
    // The bridge outlives avatars: a re-attached player goes on after its last pose.
    _schedule.Reset(bridge->LastLocalSequence());
    _initialized = true;
    SubmitPose();
}

void LocalPlayerAvatar::BindBody(RemotePlayerPresenter* body, std::string_view playerId) {
    if (body == nullptr) {
        throw Foundation::ArgumentNullError("body");
    }
    DisposeBodyVisibility();
    Engine::Transform& transform = body->GetTransform();
    transform.SetParent(&GetTransform(), false);
    transform.SetLocalPositionAndRotation(Vec3(0.0f), Engine::IdentityRotation());
    _body = body;
    body->InitializeLocal(playerId);
    BuildBodyVisibility();
    _viewHoldSocket = body->CarryActionSocket();
}

void LocalPlayerAvatar::BuildBodyVisibility() {
    RemotePlayerPresenter* body = Body();
    if (body == nullptr) {
        return;
    }
    // A body bound again: the old split gives its renderers back first, or the new one would split its parts and
    // the old one, disposed after, would make the source (head and all) visible again.
    DisposeBodyVisibility();
    _bodyVisibility = std::make_unique<LocalBodyVisibility>(body->BodyAnimator(), ViewCamera());
    // The choice is stored in the avatar, so one made before a body was bound, or before the split
    // was rebuilt, reaches the new split.
    _bodyVisibility->SetFirstPerson(_firstPersonBody);
}

// Does nothing without a split, so Shutdown followed by OnDestroy disposes it once.
void LocalPlayerAvatar::DisposeBodyVisibility() {
    if (_bodyVisibility != nullptr) {
        _bodyVisibility->Dispose();
        _bodyVisibility.reset();
    }
}

void LocalPlayerAvatar::Tick(float dt, bool processInput) {
    if (!_initialized || !std::isfinite(dt) || dt < 0.0f) {
        return;
    }
    // The clock advances before anything is sent, so a pose is stamped with the end of its frame,
    // and time goes on even while the bridge is not ready.
    _schedule.AdvanceClock(dt);
    const Vec3 before = GetTransform().Position();
    if (processInput) {
        if (FirstPersonMotor* motor = Motor()) {
            const PlayerInputFrame frame = motor->Tick(dt);
            // Listeners run after the move and before the velocity and the pose are worked out, so
            // a listener that warps the avatar changes both.
            _inputSampled.Raise(frame);
        }
    }
    if (RemotePlayerPresenter* body = Body()) {
        // A step of 0 is allowed through, and dividing by it would give no usable velocity, so the
        // body is told it stands still.
        const Vec3 velocity = dt > 0.0f ? (GetTransform().Position() - before) / dt : Vec3(0.0f);
        FirstPersonMotor* motor = Motor();
        body->TickLocal(dt, velocity, motor != nullptr ? motor->Pitch() : 0.0f);
    }
    if (_schedule.Advance(dt)) {
        SubmitPose();
    }
}

void LocalPlayerAvatar::SubmitPose() {
    // This check comes before TakeSequence, so a pose that cannot be sent uses up no sequence
    // number. The null case covers a listener that calls Shutdown in the middle of a tick.
    if (_bridge == nullptr || !_bridge->IsReady()) {
        return;
    }
    const Vec3 position = _replicatedPositionOverride ? _replicatedPositionOverride() : GetTransform().Position();
    Vec3 carry(0.0f);
    RemotePlayerPresenter* body = Body();
    Engine::SceneObject* socket = _viewHoldSocket.Get();
    if (body != nullptr && !body->ExternalPoseControl() && socket != nullptr && socket->ActiveInHierarchy()) {
        const Vec3 angles = socket->GetTransform().LocalEulerAngles();
        // Euler angles can come back as 330 where the pose carries -30, so the three are folded
        // before sending.
        carry = Vec3(PoseSendSchedule::NormalizeCarryAngle(angles.x), PoseSendSchedule::NormalizeCarryAngle(angles.y),
                     PoseSendSchedule::NormalizeCarryAngle(angles.z));
    }
    const std::uint32_t sequence = _schedule.TakeSequence();
    FirstPersonMotor* motor = Motor();
    const float yaw = motor != nullptr ? motor->Yaw() : 0.0f;
    const float pitch = motor != nullptr ? std::clamp(motor->Pitch(), -MaximumSentPitch, MaximumSentPitch) : 0.0f;
    _bridge->SubmitLocalPose(Shared::PlayerPoseFrame(sequence, position.x, position.y, position.z, yaw, pitch,
                                                     _schedule.SampleTimeSeconds(), carry.x, carry.y, carry.z));
}

void LocalPlayerAvatar::SetPaused(bool paused) {
    if (FirstPersonMotor* motor = ResolveMotor()) {
        motor->SetPaused(paused);
    }
}

void LocalPlayerAvatar::Shutdown() {
    _bridge = nullptr;
    _initialized = false;
    _schedule.ClearAccumulator();
    // The motor is shut down through Motor() rather than ResolveMotor(), so closing does not go
    // looking for a motor that was not in use.
    if (FirstPersonMotor* motor = Motor()) {
        motor->Shutdown();
    }
    DisposeBodyVisibility();
}

void LocalPlayerAvatar::SetFirstPersonBody(bool firstPerson) {
    _firstPersonBody = firstPerson;
    if (_bodyVisibility != nullptr) {
        _bodyVisibility->SetFirstPerson(firstPerson);
    }
}

void LocalPlayerAvatar::ReplaceOutfit(const Engine::SceneObject& outfit) {
    RemotePlayerPresenter* body = Body();
    if (body == nullptr) {
        throw Foundation::InvalidOperationError("LocalPlayerAvatar has no body to dress.");
    }
    // The split goes first so that the body swaps its own renderers, not the divided ones. A
    // failure is held until the split is built again; throwing at once would leave the
    // first-person camera without one.
    DisposeBodyVisibility();
    std::exception_ptr failure;
    try {
        body->ReplaceOutfit(outfit);
    } catch (...) {
        failure = std::current_exception();
    }
    BuildBodyVisibility();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void LocalPlayerAvatar::SetCarrying(bool carrying) {
    if (FirstPersonMotor* motor = ResolveMotor()) {
        motor->SetCarrying(carrying);
    }
}

void LocalPlayerAvatar::SetWardrobeBonuses(float movePercent, float carryPercent) {
    if (FirstPersonMotor* motor = ResolveMotor()) {
        motor->SetWardrobeBonuses(movePercent, carryPercent);
    }
}

void LocalPlayerAvatar::RestoreLocomotion(Vec3 position) {
    if (FirstPersonMotor* motor = ResolveMotor()) {
        motor->Warp(position);
    }
}

// The camera can outlive this object, and disposing the split gives it back the layers it was
// drawing before.
void LocalPlayerAvatar::OnDestroy() { DisposeBodyVisibility(); }

}  // namespace Quorvane::Pellowick::Features::Player::Client
