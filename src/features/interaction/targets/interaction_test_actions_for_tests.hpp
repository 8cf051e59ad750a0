#pragma once

// Feature actions for target tests: a plain primary action, and one that
// implements every optional companion, each with settable answers and counters.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/image.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"

namespace Quorvane::Pellowick::Features::Interaction::Testing {

// Left open for derivation so that the full fake shares its primary action and counters.
class FakeAction : public Engine::Component, public IInteractionAction {
public:
    bool Can = true;
    bool Accept = true;
    int Tries = 0;
    // Written by both the question and the attempt, so it shows the slot of the latest call of
    // either kind.
    PlayerCarrySlot* LastSlot = nullptr;
    std::string Name = "货架";
    std::string Action = "补货";
    std::shared_ptr<const Engine::Sprite> ActionIcon = std::make_shared<Engine::Sprite>("icon.shelf");

    bool CanInteract(PlayerCarrySlot* carrySlot) override {
        LastSlot = carrySlot;
        return Can;
    }
    // Ignores Can and returns Accept, so permission and outcome can be set apart.
    bool TryInteract(PlayerCarrySlot* carrySlot) override {
        ++Tries;
        LastSlot = carrySlot;
        return Accept;
    }
    std::string DisplayName() const override { return Name; }
    std::string ActionText() const override { return Action; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return ActionIcon; }
};

// Puts all the companions on one component, so a target that picked this action can reach each of
// them from it.
class FullFakeAction final : public FakeAction,
                             public ISecondaryInteractionAction,
                             public IHoldInteractionAction,
                             public IHoldInteractionPresentation,
                             public IRepeatInteractionAction,
                             public IInteractionSelectionPersistence,
                             public IInteractionIconAction,
                             public IInteractionHighlight {
public:
    bool CanSecondary = true;
    int SecondaryTries = 0;
    std::string Secondary = "取回";
    float Hold = 1.5f;
    bool Keep = true;
    std::string IconKey = "stock";
    std::vector<bool> HighlightCalls;

    bool CanInteractSecondary(PlayerCarrySlot*) override { return CanSecondary; }
    // Succeeds whatever CanSecondary says, and counts the call.
    bool TryInteractSecondary(PlayerCarrySlot*) override {
        ++SecondaryTries;
        return true;
    }
    std::string SecondaryActionText() const override { return Secondary; }
    float HoldDurationSeconds() const override { return Hold; }
    // Holding and cancelling a repeat have no effect here and leave no record.
    void BeginHold() override {}
    void EndHold() override {}
    bool CanRepeat() const override { return true; }
    float RepeatDelaySeconds() const override { return 0.3f; }
    float RepeatIntervalSeconds() const override { return 0.1f; }
    void CancelRepeat() override {}
    bool KeepSelectionAfterPrimaryAction() const override { return Keep; }
    std::string ActionIconKey() const override { return IconKey; }
    // Keeps repeats and order, so a test can tell forwarding on each call from forwarding on
    // changes only.
    void SetInteractionHighlighted(bool highlighted) override { HighlightCalls.push_back(highlighted); }
};

class FakePromptSubject final : public Engine::Component, public IInteractionPromptSubject {
public:
    explicit FakePromptSubject(std::string subject) : Subject(std::move(subject)) {}
    // Public and read afresh by PromptSubject, so a test can blank it after the target exists.
    std::string Subject;
    std::string PromptSubject() const override { return Subject; }
};

// Claims the listed triggers as interaction volumes and the listed colliders as the target's own body.
class FakeVolume final : public Engine::Component, public IInteractionVolume {
public:
    std::vector<const Engine::Physics::Collider*> Volumes;
    std::vector<const Engine::Physics::Collider*> Body;

    // An empty list claims nothing, so a collider belongs to neither group until a test adds it.
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override {
        return Contains(Volumes, collider);
    }
    bool IsOwnBodyCollider(const Engine::Physics::Collider& collider) const override {
        return Contains(Body, collider);
    }

private:
    static bool Contains(const std::vector<const Engine::Physics::Collider*>& list,
                         const Engine::Physics::Collider& collider) {
        for (const auto* entry : list) {
            // Compares addresses: only the very same collider object matches, not one with equal
            // settings.
            if (entry == &collider) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace Quorvane::Pellowick::Features::Interaction::Testing
