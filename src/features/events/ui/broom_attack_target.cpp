/*
 * Chooses between a context action and the swing. CanInteract makes the choice and stores it in
 * _contextActive; TryInteract refreshes it, while the text and icon use the last stored choice, so
 * CanInteract has to run before they are read.
 */
#include "features/events/ui/broom_attack_target.hpp"

#include <utility>

#include "features/events/shared/combat_records.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"

namespace Quorvane::Pellowick::Features::Combat::UI {

void BroomAttackTarget::Bind(std::string label, std::function<bool()> available, std::function<bool()> attack,
                             std::function<bool()> barehanded) {
    _label = std::move(label);
    _available = std::move(available);
    _attack = std::move(attack);
    _barehanded = std::move(barehanded);
}

bool BroomAttackTarget::CanInteract(Interaction::PlayerCarrySlot* carrySlot) {
    _contextActive = _context && _context->CanInteract(carrySlot);
    if (_contextActive) {
        return true;
    }
    if (!carrySlot || !_available || !_attack || !_barehanded) {
        return false;
    }
    const auto* held = carrySlot->HeldEntity();
    // Any other held item blocks the swing, even where bare hands are allowed; _barehanded is
    // asked only for an empty hand.
    const bool armed = held ? held->ContentId() == Shared::CombatWire::BroomContentId : _barehanded();
    return armed && _available();
}

bool BroomAttackTarget::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteract(carrySlot)) {
        return false;
    }
    return _contextActive ? _context->TryInteract(carrySlot) : _attack();
}

std::string BroomAttackTarget::ActionText() const {
    // The pointer is checked too, because SetContextAction can clear it while the stored choice is
    // still true.
    return _contextActive && _context ? _context->ActionText() : std::string(SwingText);
}

std::string BroomAttackTarget::ActionIconKey() const {
    if (!_contextActive || !_context) {
        return std::string(SwingIconKey);
    }
    const auto* icon = dynamic_cast<const Interaction::IInteractionIconAction*>(_context);
    const auto key = icon ? icon->ActionIconKey() : std::string();
    // A context without an icon interface, or with an empty key, gets "interact".
    return key.empty() ? std::string("interact") : key;
}

}  // namespace Quorvane::Pellowick::Features::Combat::UI
