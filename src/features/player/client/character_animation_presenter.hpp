#pragma once

// Turns a body's presented movement and its animation state into the parameters of its animation controller:
// smoothed move direction and speed, carrying, one-shot action triggers and a run-speed playback boost.

#include "engine/animation/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "features/player/shared/character_animation_state.hpp"

#include <cstdint>
#include <unordered_map>

namespace Quorvane::Pellowick::Features::Player::Client {

class CharacterAnimationPresenter final : public Engine::Component {
public:
    using ParameterKind = Engine::Animation::AnimatorParameterKind;

    static std::int32_t MoveXId();
    static std::int32_t MoveYId();
    static std::int32_t IsMovingId();
    static std::int32_t IsCarryingId();
    static std::int32_t ActionTypeId();
    static std::int32_t ActionStartedId();

    static constexpr float RunBoost = 0.35f;           // extra playback speed at full run
    static constexpr float MovingSpeedFraction = 0.01f;  // "IsMoving" holds while the smoothed fraction is above

    // Scene-set parts and tuning (defaults in code, a template may override them).
    void SetAnimator(Engine::Animation::Animator* animator) noexcept { _animator = animator; }
    void SetWalkSpeed(float speed) noexcept { _walkSpeed = speed; }
    void SetRunSpeed(float speed) noexcept { _runSpeed = speed; }
    void SetDamping(float damping) noexcept { _damping = damping; }
    void SetMovementEpsilon(float epsilon) noexcept { _movementEpsilon = epsilon; }
    float WalkSpeed() const noexcept { return _walkSpeed; }
    float RunSpeed() const noexcept { return _runSpeed; }

    // Takes the animator (this object's when unset), switches root motion off, records the controller's
    // parameters, zeroes the smoothing and forgets the action sequence.
    void Initialize();
    // Initialises on first use; ignores dt <= 0 and invalid states or samples.
    void Tick(float dt, const Shared::CharacterAnimationState& state, const Shared::CharacterMotionSample& motion);

    // Write only when the controller has a parameter of that id and kind.
    void SetFloat(std::int32_t id, float value);
    void SetBool(std::int32_t id, bool value);
    void SetInteger(std::int32_t id, std::int32_t value);
    void SetTrigger(std::int32_t id);

    Engine::Animation::Animator* GetAnimator() const noexcept { return _animator.Get(); }
    std::uint32_t LastAppliedActionSequence() const noexcept { return _lastAppliedActionSequence; }
    bool IsInitialized() const noexcept { return _initialized; }
    Engine::Vec2 SmoothedDirection() const noexcept { return _smoothedDirection; }
    float SmoothedSpeed() const noexcept { return _smoothedSpeed; }

    // The playback speed for a moving body: 1 at walk speed and below, up to 1 + RunBoost at run speed.
    static float PlaybackSpeed(float speed, float walkSpeed, float runSpeed) noexcept;

private:
    bool Has(std::int32_t id, ParameterKind kind) const;

    Engine::ObjectRef<Engine::Animation::Animator> _animator;
    float _walkSpeed = 3.2f;
    float _runSpeed = 5.2f;
    float _damping = 12.0f;
    float _movementEpsilon = 0.03f;
    std::unordered_map<std::int32_t, ParameterKind> _parameters;
    Engine::Vec2 _smoothedDirection{0.0f};
    float _smoothedSpeed = 0.0f;
    std::uint32_t _lastAppliedActionSequence = 0;
    bool _hasActionSequence = false;
    bool _initialized = false;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
