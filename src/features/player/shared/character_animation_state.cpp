/*
 * Checks animation states and motion samples for usable values and makes changed copies of a
 * state.
 */
#include "features/player/shared/character_animation_state.hpp"

#include <cmath>

namespace Quorvane::Pellowick::Features::Player::Shared {

bool CharacterAnimationState::IsFiniteValue(float value) noexcept { return std::isfinite(value); }

bool CharacterAnimationState::IsValid() const noexcept {
    // Infinity would pass the sign test, so finiteness is checked too. Repair is the highest
    // action: a raw 6 fails, and an action added after it must move this bound.
    return IsFiniteValue(MovementSpeed) && MovementSpeed >= 0.0f && ActionStartTick >= 0 &&
           static_cast<std::uint8_t>(ActionType) <= static_cast<std::uint8_t>(CharacterAnimationActionType::Repair);
}

CharacterAnimationState CharacterAnimationState::WithMovementSpeed(float speed) const {
    CharacterAnimationState copy = *this;
    copy.MovementSpeed = speed;
    return copy;
}

bool CharacterMotionSample::IsFiniteValue(float value) noexcept { return std::isfinite(value); }

bool CharacterMotionSample::IsValid() const noexcept {
    // Velocities may be negative; speed may not.
    return IsFiniteValue(LocalVelocityX) && IsFiniteValue(LocalVelocityForward) && IsFiniteValue(Speed) &&
           Speed >= 0.0f;
}

}  // namespace Quorvane::Pellowick::Features::Player::Shared
