/*
 * Each Tick picks movement targets from the motion sample and animation state, eases the stored
 * direction and speed towards them, writes them as animator parameters, then handles the action
 * sequence and playback speed. Initialize must have recorded the controller's parameters first, as
 * the setters consult that record through Has and drop writes that don't match. A different
 * animator or controller therefore needs another Initialize.
 */
#include "features/player/client/character_animation_presenter.hpp"

#include "engine/core/scene_object.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Features::Player::Client {

using Engine::Animation::Animator;

std::int32_t CharacterAnimationPresenter::MoveXId() {
    // A function-local static hashes the name once, on first call; the other ids do the same.
    static const std::int32_t id = Animator::Hash("MoveX");
    return id;
}
std::int32_t CharacterAnimationPresenter::MoveYId() {
    static const std::int32_t id = Animator::Hash("MoveY");
    return id;
}
std::int32_t CharacterAnimationPresenter::IsMovingId() {
    static const std::int32_t id = Animator::Hash("IsMoving");
    return id;
}
std::int32_t CharacterAnimationPresenter::IsCarryingId() {
    static const std::int32_t id = Animator::Hash("IsCarrying");
    return id;
}
std::int32_t CharacterAnimationPresenter::ActionTypeId() {
    static const std::int32_t id = Animator::Hash("ActionType");
    return id;
}
std::int32_t CharacterAnimationPresenter::ActionStartedId() {
    static const std::int32_t id = Animator::Hash("ActionStarted");
    return id;
}

void CharacterAnimationPresenter::Initialize() {
    if (!_animator) {
        _animator = Object().GetComponent<Animator>();
    }
    _parameters.clear();
    if (Animator* animator = _animator.Get()) {
        animator->SetApplyRootMotion(false);
        if (animator->HasController()) {
            for (const auto& parameter : animator->Parameters()) {
                _parameters.emplace(parameter.NameHash, parameter.Kind);
            }
        }
    }
    _smoothedDirection = Engine::Vec2(0.0f);
    _smoothedSpeed = 0.0f;
    _lastAppliedActionSequence = 0;
    _hasActionSequence = false;
    _initialized = true;
}

float CharacterAnimationPresenter::PlaybackSpeed(float speed, float walkSpeed, float runSpeed) noexcept {
    const float maxSpeed = std::max(walkSpeed, runSpeed);
    // Not above zero when run speed does not exceed walk speed, which skips the division. With 3.2
    // and 5.2, a speed of 4.2 gives 1.0 / 2.0 = 0.5 and playback 1.175.
    const float span = maxSpeed - walkSpeed;
    const float boost = span > 0.0f ? std::clamp((speed - walkSpeed) / span, 0.0f, 1.0f) : 0.0f;
    return 1.0f + RunBoost * boost;
}

void CharacterAnimationPresenter::Tick(float dt, const Shared::CharacterAnimationState& state,
                                       const Shared::CharacterMotionSample& motion) {
    if (!_initialized) {
        Initialize();
    }
    // The negated comparison also rejects NaN. Returning here leaves the smoothing, the parameters
    // and the recorded sequence as they were.
    if (!(dt > 0.0f) || !std::isfinite(dt) || !state.IsValid() || !motion.IsValid()) {
        return;
    }
    const float maxSpeed = std::max(_walkSpeed, _runSpeed);
    bool moving = false;
    float speed = 0.0f;
    Engine::Vec2 targetDirection(0.0f);
    float targetFraction = 0.0f;
    // A teleport keeps both targets at zero, so the jump is not played as a stride.
    if (motion.WasTeleported) {
        speed = std::max(0.0f, state.MovementSpeed);
    } else {
        // Either source can make the body move, but the direction comes from the sample alone.
        speed = std::max(motion.Speed, state.MovementSpeed);
        if (speed >= _movementEpsilon && maxSpeed > 0.0f) {
            moving = true;
            targetDirection = Engine::Vec2(motion.LocalVelocityX, motion.LocalVelocityForward) / maxSpeed;
            const float length = glm::length(targetDirection);
            // Only shortens: walking forward at 3.2 of 5.2 keeps its length of 0.615, so the
            // length still tells walk from run.
            if (length > 1.0f) {
                targetDirection /= length;
            }
            targetFraction = std::clamp(speed / maxSpeed, 0.0f, 1.0f);
        }
    }

    // Exponential easing makes the result independent of how time is cut into frames while the
    // target holds. Damping 12 and dt 0.1 give k = 0.70.
    const float k = std::clamp(1.0f - std::exp(-_damping * dt), 0.0f, 1.0f);
    _smoothedDirection += (targetDirection - _smoothedDirection) * k;
    _smoothedSpeed += (targetFraction - _smoothedSpeed) * k;

    SetFloat(MoveXId(), _smoothedDirection.x);
    SetFloat(MoveYId(), _smoothedDirection.y);
    SetBool(IsMovingId(), moving || _smoothedSpeed > MovingSpeedFraction);
    SetBool(IsCarryingId(), state.IsCarrying);
    SetInteger(ActionTypeId(), static_cast<std::int32_t>(state.ActionType));

    // The first state after Initialize only sets the baseline, so an action begun earlier is not
    // replayed.
    if (!_hasActionSequence) {
        _hasActionSequence = true;
        _lastAppliedActionSequence = state.ActionSequence;
    } else if (Shared::CharacterAnimationState::IsActionSequenceNewer(state.ActionSequence,
                                                                       _lastAppliedActionSequence)) {
        _lastAppliedActionSequence = state.ActionSequence;
        if (state.ActionType != Shared::CharacterAnimationActionType::None) {
            SetTrigger(ActionStartedId());
        }
    }

    if (Animator* animator = _animator.Get()) {
        // Uses the raw speed, not the smoothed one, so playback returns to 1 on the tick the body
        // stops.
        animator->SetSpeed(moving ? PlaybackSpeed(speed, _walkSpeed, _runSpeed) : 1.0f);
    }
}

bool CharacterAnimationPresenter::Has(std::int32_t id, ParameterKind kind) const {
    const auto found = _parameters.find(id);
    // The animator is tested here because the setters dereference it without a check of their own.
    return found != _parameters.end() && found->second == kind && _animator;
}

void CharacterAnimationPresenter::SetFloat(std::int32_t id, float value) {
    if (Has(id, ParameterKind::Float)) {
        _animator->SetFloat(id, value);
    }
}

void CharacterAnimationPresenter::SetBool(std::int32_t id, bool value) {
    if (Has(id, ParameterKind::Bool)) {
        _animator->SetBool(id, value);
    }
}

void CharacterAnimationPresenter::SetInteger(std::int32_t id, std::int32_t value) {
    if (Has(id, ParameterKind::Int)) {
        _animator->SetInteger(id, value);
    }
}

void CharacterAnimationPresenter::SetTrigger(std::int32_t id) {
    if (Has(id, ParameterKind::Trigger)) {
        _animator->SetTrigger(id);
    }
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
