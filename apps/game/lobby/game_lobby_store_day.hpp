#pragma once

// The room's running store as the application controller's leaderboards and analytics read it: the store-day
// replica's revenue record (the score the boards are given), the player's analytics presence and the advert gap
// telemetry the store's adverts record into. Main thread only.

#include <functional>
#include <optional>
#include <string_view>

#include "app/controller/zadezi_controller_service_ports.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
class StoreDayRuntimeSession;
}

namespace Quorvane::Pellowick::Apps::Game {

class GameLobbyStoreDay final : public App::Controller::IZadEziStoreDaySession {
public:
    // `store` answers the running store, null while none runs; each call reads it anew.
    explicit GameLobbyStoreDay(std::function<Session::StoreDay::StoreDayRuntimeSession*()> store);

    // Whether a store runs now.
    bool Running() const;
    // Hands the presence to the store's analytics; nothing without a store.
    void ConfigureAnalyticsPresence(std::string_view roomSession, bool paused, std::string_view joinAttempt) override;
    // The store's adverts record their gaps into `telemetry` (owned by the controller, which outlives the store's
    // use of it: it is set again, or to null, before it goes); nothing without a store.
    void SetAdGapTelemetry(Features::RewardedAds::Shared::IAdGapTelemetry* telemetry) override;
    // The replica's revenue record; none without a store.
    std::optional<App::Controller::ZadEziStoreRevenue> Revenue() const override;

private:
    std::function<Session::StoreDay::StoreDayRuntimeSession*()> _store;
};

}  // namespace Quorvane::Pellowick::Apps::Game
