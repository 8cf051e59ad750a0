#pragma once

// The swing offered on every customer, passer-by and remote player: with the broom in hand (or an empty hand
// where the store allows bare hands) and the target available, the primary action attacks. A context action on
// the character (another interaction) takes precedence while it can be used.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"

namespace Quorvane::Pellowick::Features::Combat::UI {

class BroomAttackTarget final : public Engine::Component,
                                public Interaction::IInteractionAction,
                                public Interaction::IInteractionIconAction {
public:
    static constexpr std::string_view SwingText = "挥击";
    static constexpr std::string_view SwingIconKey = "strike";

    void Bind(std::string label, std::function<bool()> available, std::function<bool()> attack,
              std::function<bool()> barehanded);
    // Optional; must outlive the binding or be reset to null.
    void SetContextAction(Interaction::IInteractionAction* action) { _context = action; }

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return _label; }
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override;

private:
    std::string _label;
    std::function<bool()> _available;
    std::function<bool()> _attack;
    std::function<bool()> _barehanded;
    Interaction::IInteractionAction* _context = nullptr;
    bool _contextActive = false;
};

}  // namespace Quorvane::Pellowick::Features::Combat::UI
