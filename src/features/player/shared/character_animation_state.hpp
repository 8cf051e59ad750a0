#pragma once

// What a character's animator shows (movement, carrying, one-shot actions) and the motion of a character over
// the last presentation step.

#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Features::Player::Shared {

enum class CharacterAnimationActionType : std::uint8_t {
    None = 0,
    Carry = 1,
    Restock = 2,
    Scan = 3,
    Clean = 4,
    Repair = 5,
};

struct CharacterAnimationState {
    float MovementSpeed = 0.0f;  // metres per second, never negative in a valid state
    bool IsCarrying = false;
    CharacterAnimationActionType ActionType = CharacterAnimationActionType::None;
    std::string TargetId;             // stable id of the action's target, or empty
    std::uint32_t ActionSequence = 0;  // raised by the producer for every new one-shot action
    std::int64_t ActionStartTick = 0;  // never negative in a valid state

    static CharacterAnimationState Idle() { return {}; }

    // Finite, non-negative speed, non-negative start tick and a defined action type.
    bool IsValid() const noexcept;
    CharacterAnimationState WithMovementSpeed(float speed) const;

    static bool IsFiniteValue(float value) noexcept;
    static constexpr bool IsActionSequenceNewer(std::uint32_t candidate, std::uint32_t baseline) noexcept {
        return static_cast<std::int32_t>(candidate - baseline) > 0;
    }

    friend bool operator==(const CharacterAnimationState&, const CharacterAnimationState&) = default;
};

struct CharacterMotionSample {
    float LocalVelocityX = 0.0f;        // sideways, in the character's own frame
    float LocalVelocityForward = 0.0f;  // forward, in the character's own frame
    float Speed = 0.0f;                 // never negative in a valid sample
    bool WasTeleported = false;         // placed rather than moved: the step is not a movement

    bool IsValid() const noexcept;
    static bool IsFiniteValue(float value) noexcept;

    friend bool operator==(const CharacterMotionSample&, const CharacterMotionSample&) = default;
};

// The state a character's animation presenter reads each frame.
class ICharacterAnimationStateProvider {
public:
    virtual ~ICharacterAnimationStateProvider() = default;
    virtual const CharacterAnimationState& AnimationState() const = 0;
};

}  // namespace Quorvane::Pellowick::Features::Player::Shared
