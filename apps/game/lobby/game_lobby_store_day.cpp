/*
 * Passes the controller's calls on to whichever store is running. The store is asked for anew in
 * each call and never kept, so a store that has ended is not reached through an old pointer, and
 * with none running the calls do nothing or return no value.
 */
#include "lobby/game_lobby_store_day.hpp"

#include <memory>
#include <utility>

#include "features/store_day/client/store_day_replica.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/analytics/analytics_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {

GameLobbyStoreDay::GameLobbyStoreDay(std::function<Session::StoreDay::StoreDayRuntimeSession*()> store)
    : _store(std::move(store)) {}

// Tests the function itself first, since calling an empty std::function throws.
bool GameLobbyStoreDay::Running() const { return _store && _store() != nullptr; }

void GameLobbyStoreDay::ConfigureAnalyticsPresence(std::string_view roomSession, bool paused,
                                                   std::string_view joinAttempt) {
    if (auto* store = _store ? _store() : nullptr) {
        store->Analytics().ConfigureAnalyticsPresence(roomSession, paused, joinAttempt);
    }
}

void GameLobbyStoreDay::SetAdGapTelemetry(Features::RewardedAds::Shared::IAdGapTelemetry* telemetry) {
    auto* store = _store ? _store() : nullptr;
    if (store == nullptr) return;
    // Not owned: the controller keeps the telemetry and sets it again before it goes.
    store->RewardedAds().ConfigureAdGapTelemetry(
        telemetry != nullptr
            ? std::shared_ptr<Features::RewardedAds::Shared::IAdGapTelemetry>(telemetry, [](auto*) {})
            : nullptr);
}

std::optional<App::Controller::ZadEziStoreRevenue> GameLobbyStoreDay::Revenue() const {
    auto* store = _store ? _store() : nullptr;
    // A store may run without a replica yet; that also counts as no revenue, not as a revenue of
    // zero.
    if (store == nullptr || !store->Replica()) return std::nullopt;
    const auto revenue = store->Replica()->Capture().Revenue;
    return App::Controller::ZadEziStoreRevenue{revenue.LastDay, revenue.BestDayCents, revenue.TotalCents};
}

}  // namespace Quorvane::Pellowick::Apps::Game
