/*
 * Turns each frame's input into a look and one controller move. Initialize must run before Tick;
 * it resolves the controller, input source and camera pivot, which the other methods then reach
 * through object references that may have become null. Tick applies the look first, so the move
 * follows the new heading, then joins horizontal speed and vertical velocity in a single Move and
 * corrects the velocity from the collision flags. Yaw and pitch are kept as numbers and written to
 * the transforms by ApplyLook, while the public getters read the transforms back.
 */
#include "features/player/avatar/first_person_motor.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/character_controller.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "engine/render/camera.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

using Engine::Vec3;
using Engine::Physics::CollisionFlags;

namespace {

// NaN and infinity fail the finite test; zero passes.
bool FiniteNonNegative(float value) noexcept { return std::isfinite(value) && value >= 0.0f; }

}  // namespace

void FirstPersonMotor::SetCharacterController(Engine::Physics::CharacterController* controller) {
    _characterController = controller;
}

void FirstPersonMotor::SetInputSource(InputSystemPlayerInputSource* source) { _inputSource = source; }

void FirstPersonMotor::SetTuning(const FirstPersonMotorTuning& tuning) {
    const float values[] = {
        tuning.WalkSpeed, tuning.FastSpeed,  tuning.FastMoveThreshold,   tuning.CarryingSpeedMultiplier,
        tuning.Gravity,   tuning.JumpHeight, tuning.LookDegreesPerPixel, tuning.PitchLimit};
    // Every value is checked before the assignment below, so a throw leaves the old tuning whole.
    for (const float value : values) {
        if (!FiniteNonNegative(value)) {
            throw Foundation::ArgumentOutOfRangeError("tuning", "Motor tuning values must be finite and nonnegative.");
        }
    }
    _tuning = tuning;
}

Engine::Physics::CharacterController* FirstPersonMotor::Controller() const {
    // The cast holds because only CharacterController pointers are ever stored in this reference;
    // a null reference gives null.
    return static_cast<Engine::Physics::CharacterController*>(_characterController.Get());
}

InputSystemPlayerInputSource* FirstPersonMotor::InputSource() const {
    return static_cast<InputSystemPlayerInputSource*>(_inputSource.Get());
}

// Fills only the references that are unset, so parts given through the setters win over the
// lookup, and a part that has since gone is looked up again.
void FirstPersonMotor::ResolveReferences() {
    if (!_characterController) {
        _characterController = Object().GetComponent<Engine::Physics::CharacterController>();
    }
    if (!_characterController) {
        throw Foundation::InvalidOperationError("FirstPersonMotor requires a CharacterController.");
    }
    if (!_inputSource) {
        _inputSource = Object().GetComponent<InputSystemPlayerInputSource>();
    }
    if (!_inputSource) {
        throw Foundation::InvalidOperationError("FirstPersonMotor requires an InputSystemPlayerInputSource.");
    }
    if (!_cameraPivot) {
        if (auto* camera = Object().GetComponentInChildren<Engine::Camera>(true)) {
            _cameraPivot = &camera->Object();
        }
    }
    if (!_cameraPivot) {
        throw Foundation::InvalidOperationError("FirstPersonMotor requires a camera pivot.");
    }
}

void FirstPersonMotor::Initialize(Vec3 position, Engine::Quat rotation) {
    // Resolving comes first so that a missing part throws before the pose or any state changes.
    ResolveReferences();
    GetTransform().SetPositionAndRotation(position, rotation);
    // Only the yaw of `rotation` survives: ApplyLook below rewrites the object's rotation from it,
    // dropping any tilt.
    _yaw = NormalizeAngle(Engine::EulerAngles(rotation).y);
    _pitch = 0.0f;
    _verticalVelocity = 0.0f;
    _paused = false;
    InputSystemPlayerInputSource& source = *InputSource();
    source.Initialize();
    source.SetGameplayInputEnabled(true);
    ApplyLook();
    _initialized = true;
}

PlayerInputFrame FirstPersonMotor::Tick(float dt) {
    if (!_initialized) {
        throw Foundation::InvalidOperationError("FirstPersonMotor must be initialized before ticking.");
    }
    InputSystemPlayerInputSource* source = InputSource();
    Engine::Physics::CharacterController* controller = Controller();
    // Written as a negated comparison so that a NaN `dt` is turned away as well. Input is not read
    // on this path.
    if (!(dt > 0.0f) || _paused || source == nullptr || controller == nullptr) {
        _resting = false;
        return PlayerInputFrame::Empty();
    }
    const PlayerInputFrame frame = source->ReadFrame();

    // Wrapping keeps the yaw from growing as the player keeps turning. At the default 0.12 degrees
    // per pixel, 100 pixels turn 12 degrees.
    _yaw = Engine::WrapDegrees(_yaw + frame.Look.x * _tuning.LookDegreesPerPixel);
    // Looking up lowers the pitch, since positive pitch points down; the clamp stops the view at
    // the limit either way.
    _pitch = std::clamp(_pitch - frame.Look.y * _tuning.LookDegreesPerPixel, -_tuning.PitchLimit, _tuning.PitchLimit);
    ApplyLook();

    // Without the clamp a diagonal input of (1, 1) would have length 1.41 and move faster than a
    // straight one.
    const Engine::Vec2 move = ClampToUnitLength(frame.Move);
    const Engine::Transform& transform = GetTransform();
    // Resting: the last idle move began just so and the frame came back to it; this one would do the same.
    const bool idle = move == Engine::Vec2(0.0f) && frame.Look == Engine::Vec2(0.0f) && !frame.JumpPressed;
    const IdleStart start{transform.Position(), _verticalVelocity, controller->IsGrounded()};
    // The comparison is exact on purpose: only an identical start makes the skipped move a repeat.
    // A resting tick returns before `_idleMoveFrom` is written, so the remembered start stays
    // valid for the next one.
    _resting = _restsWhenIdle && idle && _idleMoveFrom == start;
    if (_resting) {
        return frame;
    }
    _idleMoveFrom = idle ? std::optional(start) : std::nullopt;
    const float speed = HorizontalSpeed(glm::length(move));
    const Vec3 horizontal = (transform.Right() * move.x + transform.Forward() * move.y) * (speed * dt);

    const float gravity = _tuning.Gravity;
    // The velocity test keeps a jump alive if the controller still reports grounded while the
    // character is rising.
    if (controller->IsGrounded() && _verticalVelocity <= 0.0f) {
        _verticalVelocity = GroundedVerticalVelocity;
        if (frame.JumpPressed && gravity > 0.0f && _tuning.JumpHeight > 0.0f) {
            // The launch speed that reaches JumpHeight under constant gravity: sqrt(2 * 24 * 0.55)
            // is about 5.14 m/s. Zero gravity or height means no jump.
            _verticalVelocity = std::sqrt(2.0f * gravity * _tuning.JumpHeight);
        }
    }
    // The half-gravity term makes the step exact for constant gravity, so jump height does not
    // depend on the frame rate. It needs the velocity from before the next line's change.
    const float vertical = _verticalVelocity * dt - 0.5f * gravity * dt * dt;
    _verticalVelocity -= gravity * dt;

    const CollisionFlags flags = controller->Move(horizontal + Engine::UpAxis() * vertical);
    // Hitting a ceiling ends the rise at once; otherwise the character would hang there until
    // gravity had used up the speed.
    if (Engine::Physics::HasFlag(flags, CollisionFlags::Above) && _verticalVelocity > 0.0f) {
        _verticalVelocity = 0.0f;
    }
    if (Engine::Physics::HasFlag(flags, CollisionFlags::Below) && _verticalVelocity < 0.0f) {
        _verticalVelocity = GroundedVerticalVelocity;
    }
    return frame;
}

float FirstPersonMotor::HorizontalSpeed(float deflection) const noexcept {
    // Capping the threshold at 0.99 keeps the divisor below at 0.01 or more, even for a threshold
    // of 1 or above.
    const float e = std::min(_tuning.FastMoveThreshold, 0.99f);
    const float t = std::clamp((deflection - e) / (1.0f - e), 0.0f, 1.0f);
    // Smoothstep eases both ends of the blend. With the defaults, deflection 0.95 gives t = 0.5
    // and s = 0.5, so 4.2 m/s, or 3.57 when carrying, before the bonus.
    const float s = 3.0f * t * t - 2.0f * t * t * t;
    float speed = _tuning.FastSpeed * s + _tuning.WalkSpeed * (1.0f - s);
    if (_carrying) {
        speed *= _tuning.CarryingSpeedMultiplier;
    }
    return speed * WardrobeSpeedMultiplier();
}

void FirstPersonMotor::SetPaused(bool paused) {
    // Cleared on resuming too, so a fall or jump cut off by the pause does not carry on
    // afterwards.
    _verticalVelocity = 0.0f;
    _paused = paused;
    if (InputSystemPlayerInputSource* source = InputSource()) {
        source->SetGameplayInputEnabled(_initialized && !paused);
    }
}

void FirstPersonMotor::SetWardrobeBonuses(float movePercent, float carryPercent) {
    if (!FiniteNonNegative(movePercent) || !FiniteNonNegative(carryPercent)) {
        throw Foundation::ArgumentOutOfRangeError("movePercent", "Wardrobe bonuses must be finite and nonnegative.");
    }
    _wardrobeMoveBonusPercent = movePercent;
    _wardrobeCarryBonusPercent = carryPercent;
}

void FirstPersonMotor::Warp(Vec3 position) {
    ResolveReferences();
    Engine::Physics::CharacterController& controller = *Controller();
    const bool enabled = controller.Enabled();
    // The previous enabled state is put back at the end, so a controller that was already disabled
    // stays so.
    controller.SetEnabled(false);
    GetTransform().SetPosition(position);
    _verticalVelocity = 0.0f;
    // Takes the yaw from the transform, which may have been rotated from outside; the pitch is
    // kept.
    _yaw = NormalizeAngle(GetTransform().EulerAngles().y);
    ApplyLook();
    controller.SetEnabled(enabled);
}

void FirstPersonMotor::SetRestsWhenIdle(bool rests) noexcept {
    _restsWhenIdle = rests;
    _resting = false;
    // Forgetting the start means that at least one idle tick must move before any can rest.
    _idleMoveFrom.reset();
}

void FirstPersonMotor::Shutdown() {
    _wardrobeMoveBonusPercent = 0.0f;
    _wardrobeCarryBonusPercent = 0.0f;
    // From here Tick throws until Initialize runs again. The carrying flag is left as it is.
    _initialized = false;
    _paused = true;
    _verticalVelocity = 0.0f;
    if (InputSystemPlayerInputSource* source = InputSource()) {
        source->SetGameplayInputEnabled(false);
        source->DisposeActions();
    }
}

// Yaw goes on the object and pitch only on the pivot, so looking down never tilts the directions
// Tick moves along.
void FirstPersonMotor::ApplyLook() {
    GetTransform().SetRotation(Engine::AngleAxis(_yaw, Engine::UpAxis()));
    if (Engine::SceneObject* pivot = _cameraPivot.Get()) {
        pivot->GetTransform().SetLocalRotation(Engine::AngleAxis(_pitch, Engine::RightAxis()));
    }
}

float FirstPersonMotor::Yaw() const { return NormalizeAngle(GetTransform().EulerAngles().y); }

float FirstPersonMotor::Pitch() const {
    if (Engine::SceneObject* pivot = _cameraPivot.Get()) {
        return NormalizeAngle(pivot->GetTransform().LocalEulerAngles().x);
    }
    // With the pivot gone, the last pitch applied stands in.
    return _pitch;
}

float FirstPersonMotor::WardrobeSpeedMultiplier() const noexcept {
    // Just one bonus counts at a time. A carry bonus of 10 gives 1.1, on top of the carrying
    // multiplier: 0.85 * 1.1 = 0.935.
    return 1.0f + (_carrying ? _wardrobeCarryBonusPercent : _wardrobeMoveBonusPercent) / 100.0f;
}

float FirstPersonMotor::NormalizeAngle(float degrees) noexcept {
    const float shifted = degrees + 180.0f;
    // Using floor makes negative angles wrap too: -190 shifts to -10, wraps to 350 and returns
    // 170. An input of 180 comes back as -180. The clamp catches rounding just outside the range.
    const float wrapped = std::clamp(shifted - 360.0f * std::floor(shifted / 360.0f), 0.0f, 360.0f);
    return wrapped - 180.0f;
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
