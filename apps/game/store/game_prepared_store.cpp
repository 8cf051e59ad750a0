/*
 * Moves a store's start forward in two steps: the content is edited before the device is built
 * from it, and the licence level is raised later on the composed device.
 */
#include "store/game_prepared_store.hpp"

#include <algorithm>

#include "features/progression/server/license_authority_runtime.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {

void PrepareBusinessContent(Session::StoreRoom::StoreRoomContent& content) {
    content.Balance.BusinessGrowth.UnlockDay = 1;
    // A floor, so richer content keeps its own amount.
    content.Balance.InitialPrimaryAmountCents =
        std::max<std::int64_t>(content.Balance.InitialPrimaryAmountCents, PreparedBusinessCashCents);
}

void PrepareBusinessStore(Session::StoreRoom::StoreRoomDevice& device) {
    auto* licences = device.Store() != nullptr ? device.Store()->Licences() : nullptr;
    auto* authority = licences != nullptr ? licences->Authority() : nullptr;
    if (authority == nullptr) {
        return;
    }
    auto save = authority->CaptureSave();
    // Raises but never lowers: level 1 becomes 3, level 5 stays 5.
    save.Level = std::max(save.Level, PreparedBusinessLevel);
    authority->RestoreBeforeActivation(save);
}

}  // namespace Quorvane::Pellowick::Apps::Game
