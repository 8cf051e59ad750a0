/*
 * Puts each question to the bound callbacks at the moment it is asked and caches nothing, so the
 * offer and the count in its text follow the store's current state.
 */
#include "session/store_day/wiring/flyers/flyer_npc_action.hpp"

#include <utility>

namespace Quorvane::Pellowick::Session::StoreDay {

void FlyerNpcAction::Bind(std::string characterId, std::function<bool(std::string_view)> canGive,
                          std::function<bool(std::string_view)> give, std::function<std::int32_t()> count) {
    _id = std::move(characterId);
    _canGive = std::move(canGive);
    _give = std::move(give);
    _count = std::move(count);
}

void FlyerNpcAction::Unbind() {
    // Dropping the callbacks is enough to disable the action; the id is kept.
    _canGive = nullptr;
    _give = nullptr;
    _count = nullptr;
}

bool FlyerNpcAction::CanInteract(Features::Interaction::PlayerCarrySlot*) {
    return IsActiveAndEnabled() && _canGive && _give && _canGive(_id);
}

bool FlyerNpcAction::TryInteract(Features::Interaction::PlayerCarrySlot* carrySlot) {
    // Asks again at the press, since the offer may have lapsed since it was shown.
    return CanInteract(carrySlot) && _give(_id);
}

std::string FlyerNpcAction::ActionText() const {
    return "发传单（" + std::to_string(_count ? _count() : 0) + "）";
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
