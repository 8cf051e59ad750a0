/*
 * Connects a running store session to its analytics front: it installs reporting hooks in the
 * shared services, gives the player observer its read callbacks, and forwards store commits,
 * command results and player input to the observers. Construction installs the hooks,
 * ConfigureAnalytics supplies the front, and binding a scene subscribes to the streams and starts
 * the observers. Presentation ticks then follow the local avatar, drive the player observer and
 * drain personal progress facts. Coupon and advert events share one current advert attempt, which
 * later reports fall back to when they name none. Every hook captures this object, so the
 * destructor takes them out of the services again.
 */
#include "session/store_day/wiring/analytics/analytics_wiring.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/crypto/random.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/progression/guidance/client/tutorial_replica.hpp"
#include "features/progression/server/business_growth_authority.hpp"
#include "features/progression/shared/license_rules.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Analytics::AnalyticsFields;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::Tutorial::Shared::TutorialStep;

// Turns the phase into the text that is reported. The switch has no default, so a value outside
// the listed phases leaves it and reports Preparation, the same text the reads use while there is
// no replica.
std::string PhaseName(StoreDayPhase phase) {
    switch (phase) {
    case StoreDayPhase::Preparation:
        return "Preparation";
    case StoreDayPhase::Open:
        return "Open";
    case StoreDayPhase::Closing:
        return "Closing";
    case StoreDayPhase::Completed:
        return "Completed";
    }
    return "Preparation";
}

// Works like PhaseName: an unlisted step comes out as Build, which is also the step reported while
// no tutorial view exists.
std::string StepName(TutorialStep step) {
    switch (step) {
    case TutorialStep::Build:
        return "Build";
    case TutorialStep::Order:
        return "Order";
    case TutorialStep::Stock:
        return "Stock";
    case TutorialStep::PickUpGun:
        return "PickUpGun";
    case TutorialStep::Price:
        return "Price";
    case TutorialStep::Open:
        return "Open";
    case TutorialStep::WaitForCustomer:
        return "WaitForCustomer";
    case TutorialStep::Checkout:
        return "Checkout";
    case TutorialStep::Complete:
        return "Complete";
    case TutorialStep::DisposeBox:
        return "DisposeBox";
    }
    return "Build";
}

// Returns a clock that captures its own starting instant and reports seconds since then, so a call
// 2.5 seconds after creation gives 2.5. Being steady, it does not jump when the system time is
// changed, which the flush interval relies on.
AnalyticsWiring::Clock SteadyClock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

}  // namespace

// Draws a new random id on each call, so two attempts with the same source and benefit still
// report under different ids.
AnalyticsAdContext AnalyticsWiring::NewAdContext(std::string source, std::string benefit) {
    return {Crypto::NewGuidHex(), std::move(source), std::move(benefit)};
}

// Empty clocks are replaced by the defaults here. The player observer's initializer copies the
// clock and calls the UTC clock, so both members have to be initialized before it, which means
// declared before it in the class. It receives the front through a callback because the front is
// not set until ConfigureAnalytics; reading it late lets the observer pick up whichever front is
// current.
AnalyticsWiring::AnalyticsWiring(StoreDayContext& session, Clock clock, UtcClock utc)
    : _session(session),
      _clock(clock ? std::move(clock) : SteadyClock()),
      _utc(utc ? std::move(utc) : UtcClock(&StoreAnalyticsObserver::UtcNowMilliseconds)),
      _adContext{Crypto::NewGuidHex(), {}, {}},
      _player([this] { return _analytics.get(); }, Reads(), _clock, _utc()) {
    // The rewarded-advert replica, read at call time (it is made with the session).
    LocalCouponsSource = [this]() -> std::optional<Features::Personal::Shared::AdCouponProfile> {
        const auto* replica = _session.Services().CouponReplica;
        if (replica == nullptr) {
            return std::nullopt;
        }
        auto state = replica->Capture();
        // The captured state is a local copy, so the matching profile can be moved out of it
        // without touching the replica. A player with no profile yields nothing, which the reports
        // turn into zero balances.
        for (auto& profile : state.Profiles) {
            if (profile.PlayerId == _session.LocalPlayerId()) {
                return std::move(profile);
            }
        }
        return std::nullopt;
    };
    DroneLevel = [this]() -> std::int32_t {
        const auto* replica = _session.Services().CouponReplica;
        return replica != nullptr ? replica->DroneLevel() : 0;
    };
    // What the coupon flow reports, through the store's services.
    auto& services = _session.Services();
    // The services keep these callbacks, and they capture this object by pointer. The session must
    // therefore outlive the wiring, and a hook added here needs a matching reset in the
    // destructor.
    services.AnalyticsFront = [this] { return Front(); };
    services.TrackCoupon = [this](std::string_view name, std::string_view action, std::int32_t amount,
                                  const std::string* attemptId) { TrackCoupon(name, action, amount, attemptId); };
    services.TrackAdFlow = [this](std::string_view stage, std::string_view operationId, std::string_view failureKind,
                                  const std::string* attemptId, std::int32_t rawErrorCode, double durationSeconds) {
        TrackAdFlow(stage, operationId, failureKind, attemptId, rawErrorCode, durationSeconds);
    };
    services.TrackCriticalEvent = [this](std::string_view name, std::string_view eventId,
                                         const Analytics::AnalyticsFields& fields) {
        TrackCriticalOrNormal(name, eventId, fields);
    };
    // Starting an attempt replaces the shared context and makes its id current. Coupon and advert
    // reports that pass no attempt id are attributed to this one until the next attempt begins.
    services.BeginAdAttempt = [this](std::string source, std::string benefit) {
        _adContext = NewAdContext(std::move(source), std::move(benefit));
        _adAttempt = _adContext.Id;
        return _adAttempt;
    };
    services.AdOnScreen = [this](bool active) { SetAnalyticsAdFlow(active); };
}

// Clears the hooks installed by the constructor; left in place, they would call into a destroyed
// object.
AnalyticsWiring::~AnalyticsWiring() {
    auto& services = _session.Services();
    services.AnalyticsFront = nullptr;
    services.TrackCoupon = nullptr;
    services.TrackAdFlow = nullptr;
    services.TrackCriticalEvent = nullptr;
    services.BeginAdAttempt = nullptr;
    services.AdOnScreen = nullptr;
}

// Builds callbacks that look up their source on each call instead of holding on to it, since
// replicas, client and composition may be absent at that moment. Absent sources give neutral
// values: revision 0, day 0, level 1, phase Preparation and step Build.
PlayerAnalyticsReads AnalyticsWiring::Reads() {
    PlayerAnalyticsReads reads;
    reads.ClientReady = [this] { return _session.Client() != nullptr && _session.Client()->IsReady(); };
    reads.AppliedRevision = [this]() -> std::int64_t {
        const auto* composition = _session.Composition();
        const auto& client = composition != nullptr ? composition->Client() : nullptr;
        return client ? client->Replication().AppliedRevision() : 0;
    };
    reads.StorePhase = [this] {
        return _session.Replica() ? PhaseName(_session.Replica()->Phase()) : PhaseName(StoreDayPhase::Preparation);
    };
    reads.TutorialStep = [this] {
        const auto* replica = _session.Services().TutorialView;
        return StepName(replica ? replica->Step() : TutorialStep::Build);
    };
    reads.OnlinePlayers = [this] { return OnlinePlayers(); };
    reads.BusinessDay = [this]() -> std::int32_t {
        return _session.Replica() ? _session.Replica()->Capture().DayNumber : 0;
    };
    reads.Level = [this]() -> std::int32_t {
        const auto& progression = _session.Services().StoreProgressionView;
        return progression ? progression->Level() : 1;
    };
    return reads;
}

std::int32_t AnalyticsWiring::OnlinePlayers() const { return _session.Services().PlayersOnline(); }

// A missing store id is kept as an empty string. Changing the front later reaches the player
// observer through its callback, but a store observer that already exists is not rebuilt.
void AnalyticsWiring::ConfigureAnalytics(std::shared_ptr<Analytics::IAnalytics> analytics,
                                         std::optional<std::string> storeId) {
    _analytics = std::move(analytics);
    _storeId = storeId.value_or(std::string());
}

void AnalyticsWiring::BindScene(StoreDaySceneContext& scene) {
    _root = Engine::ObjectRef(scene.GameplayScene().FindLastComponent<Features::Player::Client::PlayerFeatureRoot>());
    const auto* composition = _session.Composition();
    // The flag is set only once a client was there to subscribe to, so a binding without one
    // leaves the next binding free to try. After that, rebinding scenes does not subscribe again,
    // which would report each command result twice.
    if (composition != nullptr && !_commandsBound) {
        if (const auto& client = composition->Client()) {
            _commandsBound = true;
            _commands = client->CommandCompleted().Subscribe(
                [this](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
                    _player.ObserveCommand(result);
                });
        }
    }
    // Commits are observed only where this device holds the store day authority and has a router.
    // The subscription outlives a scene unbinding, so it is guarded by a flag in the same way as
    // the commands.
    if (_session.StoreDayAuthority() != nullptr && _session.Router() && !_commitsBound) {
        _commitsBound = true;
        _commits = _session.Router()->AuthorityCommitPublished().Subscribe(
            [this](const Networking::Protocol::CommitMessage& commit) { ObserveAnalyticsCommit(commit); });
    }
    BeginStoreAnalytics();
    _player.Begin(_session.StoreDayAuthority() != nullptr);
}

// Creates the store observer at most once, on the authority's device, starting from the state the
// store is already in. The milestones, last settled day and last opened day are handed over as the
// baseline for what happened before observation began.
void AnalyticsWiring::BeginStoreAnalytics() {
    auto* authority = _session.StoreDayAuthority();
    if (authority == nullptr || _storeAnalytics || !_analytics) {
        return;  // without a front nothing would be sent: the observer starts at the next binding with one
    }
    const auto snapshot = authority->CaptureSnapshot();
    const auto baseline = _session.Services().Milestones().value_or(Features::Tutorial::Shared::TutorialMilestone::None);
    const std::int32_t settled = snapshot.LastSettlement ? snapshot.LastSettlement->DayNumber : 0;
    // During Preparation the current day has not opened yet, so the last opened day is the one
    // before. Day 5 in Preparation gives 4, while day 5 in Open, Closing or Completed gives 5.
    const std::int32_t opened =
        snapshot.Phase == StoreDayPhase::Preparation ? snapshot.DayNumber - 1 : snapshot.DayNumber;
    StoreAnalyticsObserver::Growth growth;
    if (_session.Services().BusinessTree != nullptr) {
        using TreeState = Features::BusinessGrowth::Shared::BusinessGrowthState;
        // The tree pointer is fetched again on every call and checked, so the callback returns
        // nothing if the authority has gone since. Without a tree at this point, the observer gets
        // an empty callback.
        growth = [&services = _session.Services()]() -> std::optional<TreeState> {
            auto* treeAuthority = services.BusinessTree;
            if (treeAuthority == nullptr) {
                return std::nullopt;
            }
            return treeAuthority->Capture();
        };
    }
    _storeAnalytics = std::make_unique<StoreAnalyticsObserver>(_analytics, _storeId, Crypto::NewGuidHex(), baseline,
                                                               settled, opened, std::move(growth), _utc);
}

// Commits can arrive before a front has been configured and the observer made; those are dropped.
void AnalyticsWiring::ObserveAnalyticsCommit(const Networking::Protocol::CommitMessage& commit) {
    if (_storeAnalytics) {
        _storeAnalytics->Observe(&commit);
    }
}

// Presence is ended before the player observer is deactivated, and the avatar subscription goes
// with it. The command and commit subscriptions stay for the next scene.
void AnalyticsWiring::UnbindScene() {
    EndAnalyticsPresence("unknown");
    _player.Deactivate();
    _root = {};
}

// Compares the current local avatar with the one followed last, so an unchanged avatar costs no
// new subscription. On a change the old input subscription is released first; if the avatar has
// gone, nothing is followed until another appears.
void AnalyticsWiring::FollowAvatar() {
    auto* root = _root.Get();
    auto* avatar = root != nullptr ? root->LocalPlayer() : nullptr;
    if (avatar == _avatar.Get()) {
        return;
    }
    _input = {};
    _avatar = Engine::ObjectRef(avatar);
    if (avatar != nullptr) {
        _input = avatar->InputSampled().Subscribe([this](const Features::Player::Client::PlayerInputFrame& frame) {
            auto* current = _root.Get();
            _player.ObserveInput(frame, current != nullptr && current->IsInteractionInputBlocked());
        });
    }
}

void AnalyticsWiring::TickPresentation(double) {
    // Ending presence drops the input subscription, and following the avatar again would restore
    // it on the next tick. The observer's own tick and the personal facts continue regardless.
    if (!_player.PresenceEnded()) {
        FollowAvatar();
    }
    _player.Tick();
    TickPersonalAnalytics();
}

void AnalyticsWiring::ConfigureAnalyticsPresence(std::string_view room, bool paused, std::string_view joinAttempt) {
    _player.ConfigurePresence(room, paused, joinAttempt);
}

void AnalyticsWiring::EndAnalyticsPresence(std::string_view reason) {
    _player.End(reason);
    _input = {};
    _avatar = {};
}

// Makes the personal observer on the first tick with a ready client and a maker in the services.
// Until then no facts are taken from the queue, because the function returns before reading it.
void AnalyticsWiring::TickPersonalAnalytics() {
    if (_session.Client() == nullptr || !_session.Client()->IsReady()) {
        return;
    }
    auto& services = _session.Services();
    if (!_personalAnalytics) {
        if (!services.MakePersonalFactsAnalytics) {
            return;  // no personal progress: no facts to report
        }
        _personalAnalytics = services.MakePersonalFactsAnalytics(_analytics, _session.LocalPlayerId(), _utc);
        if (!_personalAnalytics) {
            return;
        }
        _personalFlushAt = _clock() + PersonalFlushSeconds;
    }
    Features::Personal::Shared::PersonalProgressFact fact;
    // Drains all waiting facts in one tick, building the context anew for each from the state at
    // reporting time. The fact is reset after use so that no field of one carries over into the
    // next.
    while (services.NextFact(fact)) {
        const AnalyticsFields context{
            {"participation_session_id", _player.ParticipationSession()},
            {"store_id", _storeId},
            {"observed_store_level", Reads().Level()},
            {"observed_player_count", OnlinePlayers()},
            {"observed_drone_level", DroneLevel ? DroneLevel() : std::int32_t{0}},
            {"business_day", _session.Replica() ? _session.Replica()->Capture().DayNumber : std::int32_t{0}}};
        _personalAnalytics->Observe(&fact, context);
        fact = {};
    }
    if (_clock() >= _personalFlushAt) {
        _personalAnalytics->Flush();
        // The next flush is counted from now, not from the missed deadline, so a long stall leads
        // to one flush and not several in a row.
        _personalFlushAt = _clock() + PersonalFlushSeconds;
    }
}

// Flushes and then discards the observer. A later tick with a ready client would make a new one
// with a new flush deadline.
void AnalyticsWiring::FlushPersonalAnalytics() {
    if (_personalAnalytics) {
        _personalAnalytics->Flush();
        _personalAnalytics.reset();
    }
}

// Gives nothing without a client, or when the replaceable source callback is empty; callers then
// report zeros.
std::optional<Features::Personal::Shared::AdCouponProfile> AnalyticsWiring::LocalCoupons() const {
    if (_session.Client() == nullptr || !LocalCouponsSource) {
        return std::nullopt;
    }
    return LocalCouponsSource();
}

void AnalyticsWiring::TrackCoupon(std::string_view name, std::string_view action, std::int32_t amount,
                                  const std::string* attemptId) {
    if (!_analytics) {
        return;
    }
    const auto coupons = LocalCoupons();
    const std::int64_t watched = coupons ? coupons->Watched : 0;
    // The threshold is inclusive: 119 watched gives false for after_120_views and 120 gives true.
    AnalyticsFields fields{{"action", std::string(action)},
                           {"amount", amount},
                           {"scope", std::string("player")},
                           {"coupon_balance", coupons ? coupons->Balance : std::int64_t{0}},
                           {"watched", watched},
                           {"after_120_views", watched >= 120}};
    // Only advert events and earned coupons carry an attempt id; other coupon events are sent
    // without the field.
    if (name.starts_with("ad_") || name == "coupon_earned") {
        fields.insert_or_assign("ad_attempt_id", attemptId != nullptr ? *attemptId : _adAttempt);
    }
    _analytics->Track(name, fields);
}

// Attempt and context fall back separately to the current ones when not passed. With no front or
// an empty attempt id the event is dropped, since its stages could not be tied together.
void AnalyticsWiring::TrackAdFlow(std::string_view stage, std::string_view operationId, std::string_view failureKind,
                                  const std::string* attemptId, std::int32_t rawErrorCode, double durationSeconds,
                                  const AnalyticsAdContext* context) {
    const AnalyticsAdContext& ad = context != nullptr ? *context : _adContext;
    const std::string& attempt = attemptId != nullptr ? *attemptId : _adAttempt;
    if (!_analytics || attempt.empty()) {
        return;
    }
    const auto coupons = LocalCoupons();
    const AnalyticsFields fields{{"event_version", std::int32_t{2}},
                                 {"participation_session_id", _player.ParticipationSession()},
                                 {"ad_attempt_id", attempt},
                                 {"operation_id", std::string(operationId)},
                                 {"source", ad.Source.empty() ? std::string("unknown") : ad.Source},
                                 {"benefit", ad.Benefit.empty() ? std::string("unknown") : ad.Benefit},
                                 {"stage", std::string(stage)},
                                 {"failure_kind", std::string(failureKind)},
                                 {"raw_error_code", rawErrorCode},
                                 {"duration_seconds", std::max(0.0, durationSeconds)},
                                 {"coupon_balance", coupons ? coupons->Balance : std::int64_t{0}},
                                 {"watched", coupons ? coupons->Watched : std::int64_t{0}}};
    // The critical side takes an event id built from attempt, stage and operation: attempt a1,
    // stage shown and operation op7 give a1:shown:op7. Repeating a stage of the same operation
    // thus produces the same id. A front without a critical side gets an ordinary event with the
    // same fields.
    if (auto* critical = Analytics::CriticalSide(_analytics.get())) {
        critical->TrackCritical("ad_flow", attempt + ":" + std::string(stage) + ":" + std::string(operationId),
                                _utc(), fields);
        return;
    }
    _analytics->Track("ad_flow", fields);
}

// The event id and the UTC time go only to a critical side; the ordinary path sends just the name
// and fields.
void AnalyticsWiring::TrackCriticalOrNormal(std::string_view name, std::string_view eventId,
                                            const Analytics::AnalyticsFields& fields) {
    if (!_analytics) {
        return;
    }
    if (auto* critical = Analytics::CriticalSide(_analytics.get())) {
        critical->TrackCritical(name, eventId, _utc(), fields);
        return;
    }
    _analytics->Track(name, fields);
}

// Releases the subscriptions before the store observer they feed. The service hooks remain
// installed until the destructor runs.
void AnalyticsWiring::Dispose() {
    _commits = {};
    _commands = {};
    _commitsBound = _commandsBound = true;  // never again after disposal
    _input = {};
    _avatar = {};
    _storeAnalytics.reset();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
