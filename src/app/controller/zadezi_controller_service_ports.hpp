#pragma once

// What the controller's analytics, leaderboard and gift work reads of the parts that own the room side (the
// lobby flow, the runtime handle, the running store, the store choice) and of the UI root (the leaderboard panel,
// the settings panel). Every member may be empty: an empty reader answers "none" (no snapshot, no runtime, no
// store, no panel), an empty step does nothing. Set once after construction, before the first frame. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/analytics/analytics_account_key.hpp"
#include "app/leaderboards/game_leaderboard_service.hpp"
#include "app/leaderboards/leaderboard_submission.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "app/slots/store_slot_records.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "features/personal/sync/account_gift_service.hpp"
#include "features/rewarded_ads/integration/ad_gap_telemetry_pump.hpp"

namespace Quorvane::Pellowick::App::Controller {

// The running room's runtime handle as the analytics and the score submission read it.
struct ZadEziRuntimeFacts {
    bool Host = false;         // the handle's composition is the host
    bool RouterReady = false;  // its router's session state is Ready
};

// The store's revenue record (whole days, cents).
struct ZadEziStoreRevenue {
    std::int32_t LastDay = 0;  // the last completed day; 0 before the first
    std::int64_t BestDayCents = 0;
    std::int64_t TotalCents = 0;
};

// One running store-day session, as the controller's analytics and leaderboards see it.
class IZadEziStoreDaySession {
public:
    virtual ~IZadEziStoreDaySession() = default;
    // The player's analytics presence: the lobby attempt, whether the application is paused, the join attempt.
    virtual void ConfigureAnalyticsPresence(std::string_view roomSession, bool paused,
                                            std::string_view joinAttempt) = 0;
    // The advert gap telemetry the store's features record into (null: none yet).
    virtual void SetAdGapTelemetry(Features::RewardedAds::Shared::IAdGapTelemetry* telemetry) = 0;
    // The store-day replica's revenue record, or none.
    virtual std::optional<ZadEziStoreRevenue> Revenue() const = 0;

protected:
    IZadEziStoreDaySession() = default;
    IZadEziStoreDaySession(const IZadEziStoreDaySession&) = default;
    IZadEziStoreDaySession& operator=(const IZadEziStoreDaySession&) = default;
};

// The gift area of a settings panel on the UI root.
class IZadEziGiftPanel {
public:
    virtual ~IZadEziGiftPanel() = default;
    // Raised with the typed code when the player presses redeem.
    virtual Foundation::Event<const std::string&>& GiftRequested() = 0;
    // Shows the gift service's state and records as the lobby shows them.
    virtual void PresentLobbyGifts(Features::Personal::Sync::AccountGiftService& gifts) = 0;

protected:
    IZadEziGiftPanel() = default;
    IZadEziGiftPanel(const IZadEziGiftPanel&) = default;
    IZadEziGiftPanel& operator=(const IZadEziGiftPanel&) = default;
};

// The leaderboard panel's page loader: (total board, friends only, next-page cursor, period, cancellation).
using ZadEziLeaderboardLoader = std::function<Foundation::Threading::Task<Leaderboards::LeaderboardPage>(
    bool total, bool friends, std::optional<std::string> nextPage, std::optional<std::string> period,
    Foundation::Threading::CancellationToken cancellation)>;

struct ZadEziServiceSources {
    // The lobby flow's current snapshot, or null.
    std::function<const Runtime::ZadEziLobbySnapshot*()> LobbySnapshot;
    // The lobby module's join attempt id ("" when none).
    std::function<std::string()> AnalyticsJoinAttemptId;
    // The room's runtime handle, or none without one.
    std::function<std::optional<ZadEziRuntimeFacts>()> RuntimeFacts;
    // The gameplay scene is presented; its load has started.
    std::function<bool()> GameplayPresentationActive, GameplayLoadStarted;
    // The selected store slot, or null.
    std::function<const Slots::StoreSlotSelection*()> SelectedStore;
    // The store-day sessions of the runtime's contributors, in their order.
    std::function<std::vector<IZadEziStoreDaySession*>()> StoreDaySessions;

    // The lobby-side steps the leaderboard tick runs first, in this order (the local-network directory runs in
    // the controller's Tick). Without a personal cloud step the tick runs the gift part of it itself.
    std::function<void()> TickSinglePlayerStart, TickStoreCloud, TickPersonalCloud, TickLobbyCoupons;
    // Starts a flush of the personal cloud save (on pause).
    std::function<void()> FlushPersonalCloud;

    // Opens the leaderboard panel on the UI root and binds it with the loader and the notice (source panels are
    // not closed); false when it cannot be shown. Closes it again.
    std::function<bool(ZadEziLeaderboardLoader loader, std::function<std::string()> notice)> ShowLeaderboardPanel;
    std::function<void()> CloseLeaderboardPanel;
    // The settings panel the UI root holds now, or null; the same object for the same panel.
    std::function<IZadEziGiftPanel*()> SettingsPanel;

    // The advert process's gap event source, made on the first analytics tick; none: no gap telemetry.
    std::function<std::unique_ptr<Features::RewardedAds::Integration::IAdGapEventSource>()> CreateAdGapSource;
    // The installation's analytics key (a setting); none: the analytics user stays "".
    std::shared_ptr<const Analytics::AnalyticsAccountKey> AnalyticsKey;
    // The device's model and operating system text for the telemetry's fallback environment.
    std::string DeviceModel = "unknown";
    std::string OperatingSystem = "unknown";
    // Unix milliseconds; none: the system clock.
    std::function<std::int64_t()> UtcNow;
};

}  // namespace Quorvane::Pellowick::App::Controller
