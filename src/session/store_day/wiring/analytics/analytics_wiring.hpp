#pragma once

// The store's analytics. On the host, from the scene's binding, every published authority commit goes through one
// StoreAnalyticsObserver for the whole session, which starts from the store as it is then (the tutorial's committed
// milestones, the last settled and opened day). On every device the player's participation and presence
// (PlayerAnalytics), the local player's personal progress facts (made by the personal progress wiring) and the two
// event builders of the advert coupon flow (TrackCoupon, TrackAdFlow). The front and the store's analytics id come
// from the application (ConfigureAnalytics); without a front nothing is built or sent. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/personal/shared/nested_profiles.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/personal/shared/wire_records.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/wiring/analytics/analytics_front.hpp"
#include "session/store_day/spine/personal_facts_analytics.hpp"
#include "session/store_day/wiring/analytics/player_analytics.hpp"
#include "session/store_day/wiring/analytics/store_analytics_observer.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

// Source and benefit of the advert in progress, kept by the coupon flow.
struct AnalyticsAdContext {
    std::string Id;  // 32 lower-case hex digits
    std::string Source;
    std::string Benefit;
};

class AnalyticsWiring final : public IStoreDayFeatureWiring {
public:
    using Clock = PlayerAnalytics::Clock;
    using UtcClock = std::function<std::int64_t()>;
    static constexpr double PersonalFlushSeconds = 60.0;

    // `clock` (monotonic seconds) and `utc` (Unix milliseconds) empty: the system's.
    explicit AnalyticsWiring(StoreDayContext& session, Clock clock = {}, UtcClock utc = {});
    ~AnalyticsWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Analytics; }

    // The application's front and the store's analytics id (null: none). Called again when the store is selected.
    void ConfigureAnalytics(std::shared_ptr<Analytics::IAnalytics> analytics, std::optional<std::string> storeId);

    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void TickPresentation(double) override;
    void Dispose() override;

    // Host, once: the store observer over the store as it is now. Nothing on a guest or without a front.
    void BeginStoreAnalytics();
    void ObserveAnalyticsCommit(const Networking::Protocol::CommitMessage& commit);

    // The coupon flow's events.
    void TrackCoupon(std::string_view name, std::string_view action, std::int32_t amount,
                     const std::string* attemptId = nullptr);
    void TrackAdFlow(std::string_view stage, std::string_view operationId, std::string_view failureKind,
                     const std::string* attemptId, std::int32_t rawErrorCode, double durationSeconds,
                     const AnalyticsAdContext* context = nullptr);
    // An event that must survive a crash: critical with `eventId` and the current UTC time when the front has a
    // critical side, else an ordinary event. Nothing without a front.
    void TrackCriticalOrNormal(std::string_view name, std::string_view eventId,
                               const Analytics::AnalyticsFields& fields);
    // The local player's coupon profile in the rewarded-advert replica, or none.
    std::optional<Features::Personal::Shared::AdCouponProfile> LocalCoupons() const;
    std::string& AdAttempt() noexcept { return _adAttempt; }
    AnalyticsAdContext& AdContext() noexcept { return _adContext; }
    static AnalyticsAdContext NewAdContext(std::string source, std::string benefit);

    // The application's presence calls.
    void ConfigureAnalyticsPresence(std::string_view room, bool paused, std::string_view joinAttempt);
    void EndAnalyticsPresence(std::string_view reason);
    void SetAnalyticsAdFlow(bool active) { _player.SetAdFlow(active); }
    void MarkAnalyticsActive() { _player.MarkActive(); }
    // From the rewarded-advert tick: the queued personal facts; the experience summary every 60 s.
    void TickPersonalAnalytics();
    void FlushPersonalAnalytics();

    // What the features that are wired later give (empty: none).
    std::function<std::optional<Features::Personal::Shared::AdCouponProfile>()> LocalCouponsSource;
    std::function<std::int32_t()> DroneLevel;

    Analytics::IAnalytics* Front() const noexcept { return _analytics.get(); }
    const std::string& StoreId() const noexcept { return _storeId; }
    StoreAnalyticsObserver* StoreObserver() const noexcept { return _storeAnalytics.get(); }
    PlayerAnalytics& Player() noexcept { return _player; }
    IPersonalFactsAnalytics* PersonalObserver() const noexcept { return _personalAnalytics.get(); }

private:
    PlayerAnalyticsReads Reads();
    void FollowAvatar();
    std::int32_t OnlinePlayers() const;
    std::int64_t UtcNow() const { return _utc(); }

    StoreDayContext& _session;
    Clock _clock;
    UtcClock _utc;
    std::shared_ptr<Analytics::IAnalytics> _analytics;
    std::string _storeId;
    std::unique_ptr<StoreAnalyticsObserver> _storeAnalytics;
    std::string _adAttempt;
    AnalyticsAdContext _adContext;
    PlayerAnalytics _player;
    std::unique_ptr<IPersonalFactsAnalytics> _personalAnalytics;
    double _personalFlushAt = 0.0;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _root;
    Engine::ObjectRef<Features::Player::Client::LocalPlayerAvatar> _avatar;
    Foundation::Subscription _input;
    Foundation::Subscription _commits;
    Foundation::Subscription _commands;
    bool _commitsBound = false;
    bool _commandsBound = false;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
