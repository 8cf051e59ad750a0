#pragma once

// What a feature's component implements to be used through an InteractionTarget
// on the same scene object. IInteractionAction is the primary action; the other
// interfaces are optional companions the target looks for on that same action
// component (IInteractionPromptSubject and IInteractionVolume on any component
// of the target's object). An empty string stands for "no value" throughout.

#include <cstdint>
#include <memory>
#include <string>

namespace Quorvane::Pellowick::Engine {
class Sprite;
namespace Physics {
class Collider;
}
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Interaction {

class PlayerCarrySlot;

class IInteractionAction {
public:
    virtual ~IInteractionAction() = default;
    // Whether the primary action is possible now with what the player holds (null:
    // no slot). Asked several times per frame; no side effects.
    virtual bool CanInteract(PlayerCarrySlot* carrySlot) = 0;
    // Performs it (typically by sending an intent to the host); true when it started.
    virtual bool TryInteract(PlayerCarrySlot* carrySlot) = 0;
    virtual std::string DisplayName() const = 0;
    virtual std::string ActionText() const = 0;
    virtual std::shared_ptr<const Engine::Sprite> Icon() const = 0;
};

class ISecondaryInteractionAction {
public:
    virtual ~ISecondaryInteractionAction() = default;
    virtual bool CanInteractSecondary(PlayerCarrySlot* carrySlot) = 0;
    virtual bool TryInteractSecondary(PlayerCarrySlot* carrySlot) = 0;
    virtual std::string SecondaryActionText() const = 0;
};

class IHoldInteractionAction {
public:
    virtual ~IHoldInteractionAction() = default;
    // Above 0: the primary action is press-and-hold for that many seconds.
    virtual float HoldDurationSeconds() const = 0;
};

class IHoldInteractionPresentation {
public:
    virtual ~IHoldInteractionPresentation() = default;
    virtual void BeginHold() = 0;
    // For any reason; on completion before the action runs.
    virtual void EndHold() = 0;
};

class IRepeatInteractionAction {
public:
    virtual ~IRepeatInteractionAction() = default;
    virtual bool CanRepeat() const = 0;
    virtual float RepeatDelaySeconds() const = 0;
    virtual float RepeatIntervalSeconds() const = 0;
    virtual void CancelRepeat() = 0;
};

class IRepeatInteractionProgress {
public:
    virtual ~IRepeatInteractionProgress() = default;
    // Units of work left, such as items still to place.
    virtual std::int32_t GetRemainingRepeatWork(PlayerCarrySlot* carrySlot) = 0;
};

class IInteractionSelectionPersistence {
public:
    virtual ~IInteractionSelectionPersistence() = default;
    // True keeps the target selected after a successful primary action while it can still be used.
    virtual bool KeepSelectionAfterPrimaryAction() const = 0;
};

class IInteractionPromptSubject {
public:
    virtual ~IInteractionPromptSubject() = default;
    virtual std::string PromptSubject() const = 0;
};

class IInteractionIconAction {
public:
    virtual ~IInteractionIconAction() = default;
    // The mobile primary button's icon key; empty means "interact".
    virtual std::string ActionIconKey() const = 0;
};

class IInteractionHighlight {
public:
    virtual ~IInteractionHighlight() = default;
    // The action draws its own highlight; the target forwards every highlight change here.
    virtual void SetInteractionHighlighted(bool highlighted) = 0;
};

class IInteractionVolume {
public:
    virtual ~IInteractionVolume() = default;
    // This trigger is an interaction volume of the target; other triggers are ignored by targeting.
    virtual bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const = 0;
    // This collider is part of the target's own body and never hides it.
    virtual bool IsOwnBodyCollider(const Engine::Physics::Collider& collider) const = 0;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
