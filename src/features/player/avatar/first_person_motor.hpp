#pragma once

// The local player's first-person locomotion: reads one PlayerInputFrame per frame, turns the look into yaw on
// the object and pitch on the camera pivot, and moves the character controller by a walk-to-fast speed blend
// (carrying multiplier, wardrobe bonuses) plus gravity and jumping. No acceleration, no crouch, no step handling
// of its own (the controller climbs steps). Main thread only.

#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/player/input/player_input_frame.hpp"

namespace Quorvane::Pellowick::Engine::Physics {
class CharacterController;
}

namespace Quorvane::Pellowick::Features::Player::Client {

class InputSystemPlayerInputSource;

// Template-tunable values; each must be finite and not negative.
struct FirstPersonMotorTuning {
    float WalkSpeed = 3.2f;          // m/s
    float FastSpeed = 5.2f;          // m/s
    float FastMoveThreshold = 0.9f;  // stick deflection at which the fast blend starts
    float CarryingSpeedMultiplier = 0.85f;
    float Gravity = 24.0f;     // m/s^2
    float JumpHeight = 0.55f;  // m
    float LookDegreesPerPixel = 0.12f;
    float PitchLimit = 80.0f;  // degrees either way

    friend bool operator==(const FirstPersonMotorTuning&, const FirstPersonMotorTuning&) = default;
};

class FirstPersonMotor final : public Engine::Component {
public:
    // The vertical velocity that keeps a grounded character pressed to the floor.
    static constexpr float GroundedVerticalVelocity = -2.0f;

    // Scene-set parts; looked up on first use when unset (controller and input source on this object, the pivot
    // as the first camera below it, inactive ones included).
    void SetCharacterController(Engine::Physics::CharacterController* controller);
    void SetCameraPivot(Engine::SceneObject* pivot) noexcept { _cameraPivot = pivot; }
    void SetInputSource(InputSystemPlayerInputSource* source);
    // Raises ArgumentOutOfRangeError ("tuning") when a value is not finite or negative.
    void SetTuning(const FirstPersonMotorTuning& tuning);
    const FirstPersonMotorTuning& Tuning() const noexcept { return _tuning; }

    // Places the object at the pose, takes the yaw of `rotation`, levels the view, enables gameplay input.
    // InvalidOperationError when the controller, the input source or the camera pivot is missing.
    void Initialize(Engine::Vec3 position, Engine::Quat rotation);
    // Reads input and moves; an empty frame (nothing read) for dt <= 0 or while paused.
    // InvalidOperationError "FirstPersonMotor must be initialized before ticking." before Initialize.
    PlayerInputFrame Tick(float unscaledDeltaTime);
    // Stops vertical motion; gameplay input is enabled exactly while initialised and not paused.
    void SetPaused(bool paused);
    void SetCarrying(bool carrying) noexcept { _carrying = carrying; }
    // For a program with no display (set by its composition): a tick that reads no move, look or jump and starts
    // where and as the last such tick that moved started (position, vertical velocity, grounded), so that the
    // frame brought the character back to that start, leaves the controller alone: the same move would only do it
    // again. Off by default: every tick moves.
    void SetRestsWhenIdle(bool rests) noexcept;
    bool RestsWhenIdle() const noexcept { return _restsWhenIdle; }
    // Whether the last tick left the controller alone (SetRestsWhenIdle).
    bool IsResting() const noexcept { return _resting; }
    // ArgumentOutOfRangeError ("movePercent") "Wardrobe bonuses must be finite and nonnegative."
    void SetWardrobeBonuses(float movePercent, float carryPercent);
    // Moves the object with the controller disabled for the jump (its enabled state is kept).
    void Warp(Engine::Vec3 position);
    // Clears the bonuses, pauses, disables gameplay input and disposes the input source's action map.
    void Shutdown();

    // Degrees in [-180, 180].
    float Yaw() const;
    // Degrees in [-180, 180], positive looking down.
    float Pitch() const;
    float VerticalVelocity() const noexcept { return _verticalVelocity; }
    float WardrobeSpeedMultiplier() const noexcept;
    bool IsInitialized() const noexcept { return _initialized; }
    bool IsPaused() const noexcept { return _paused; }
    bool IsCarrying() const noexcept { return _carrying; }
    InputSystemPlayerInputSource* InputSource() const;
    Engine::Physics::CharacterController* Controller() const;
    Engine::SceneObject* CameraPivot() const noexcept { return _cameraPivot.Get(); }

    // ((a + 180) mod 360, clamped to [0, 360]) - 180.
    static float NormalizeAngle(float degrees) noexcept;

private:
    void ResolveReferences();
    void ApplyLook();
    float HorizontalSpeed(float deflection) const noexcept;

    Engine::ObjectRef<Engine::Component> _characterController;  // a CharacterController
    Engine::ObjectRef<Engine::SceneObject> _cameraPivot;
    Engine::ObjectRef<Engine::Component> _inputSource;  // an InputSystemPlayerInputSource
    FirstPersonMotorTuning _tuning;
    float _yaw = 0.0f;
    float _pitch = 0.0f;
    float _verticalVelocity = 0.0f;
    bool _initialized = false;
    bool _paused = false;
    bool _carrying = false;
    float _wardrobeMoveBonusPercent = 0.0f;
    float _wardrobeCarryBonusPercent = 0.0f;
    bool _restsWhenIdle = false;
    bool _resting = false;
    // How the last idle tick that moved began; none after a tick with input.
    struct IdleStart {
        Engine::Vec3 Position{0.0f};
        float VerticalVelocity = 0.0f;
        bool Grounded = false;
        friend bool operator==(const IdleStart&, const IdleStart&) = default;
    };
    std::optional<IdleStart> _idleMoveFrom;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
