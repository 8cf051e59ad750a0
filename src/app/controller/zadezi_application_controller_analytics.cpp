/*
 * Turns the controller's lobby, gameplay, pause and startup moments into analytics events and
 * feeds them to the analytics service. Tick does the per-frame work: it builds the ad-gap pump
 * once, hands presence to the store-day sessions, adds up play time and pumps the service.
 * ObserveLobby reports changes of lobby state, and the Track methods report single moments. They
 * share the room session id made by BeginAttempt, so an attempt must begin before the events that
 * should carry its id. The service may be absent, and its uses here check for that. The controller
 * methods at the end forward to this object.
 */
#include "app/controller/zadezi_application_controller_analytics.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>
#include <variant>

#include "app/analytics/analytics_factory.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "core/crypto/random.hpp"
#include "features/rewarded_ads/integration/ad_reward_receipts.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Analytics::AnalyticsFields;
using App::Runtime::ZadEziLobbyFlowState;
using App::Runtime::ZadEziLobbyRole;
using App::Runtime::ZadEziLobbySnapshot;

namespace {

// These strings are the stage values written into events, kept apart from the enumerator names so
// that renaming an enumerator leaves reported data unchanged. The switch has no default, which
// lets a compiler warn about a state added without a name; such a value would be reported as
// "Unknown".
const char* ServicesFlowName(ZadEziLobbyFlowState state) {
    switch (state) {
        case ZadEziLobbyFlowState::Idle: return "Idle";
        case ZadEziLobbyFlowState::LoggingIn: return "LoggingIn";
        case ZadEziLobbyFlowState::Connecting: return "Connecting";
        case ZadEziLobbyFlowState::EnteringRoom: return "EnteringRoom";
        case ZadEziLobbyFlowState::Synchronizing: return "Synchronizing";
        case ZadEziLobbyFlowState::InRoom: return "InRoom";
        case ZadEziLobbyFlowState::StartingGameplay: return "StartingGameplay";
        case ZadEziLobbyFlowState::Gameplay: return "Gameplay";
        case ZadEziLobbyFlowState::Leaving: return "Leaving";
        case ZadEziLobbyFlowState::Failed: return "Failed";
        case ZadEziLobbyFlowState::Stopped: return "Stopped";
        case ZadEziLobbyFlowState::Browsing: return "Browsing";
        case ZadEziLobbyFlowState::LoadingRooms: return "LoadingRooms";
        case ZadEziLobbyFlowState::SelectingStore: return "SelectingStore";
        case ZadEziLobbyFlowState::ConnectingAuthority: return "ConnectingAuthority";
        case ZadEziLobbyFlowState::RecoveringRoom: return "RecoveringRoom";
        case ZadEziLobbyFlowState::AwaitingRoomReopen: return "AwaitingRoomReopen";
        case ZadEziLobbyFlowState::ReopeningRoom: return "ReopeningRoom";
    }
    return "Unknown";
}

const char* ServicesRoleName(ZadEziLobbyRole role) {
    switch (role) {
        case ZadEziLobbyRole::Host: return "host";
        case ZadEziLobbyRole::Guest: return "guest";
        case ZadEziLobbyRole::None: break;
    }
    return "none";
}

// Seconds to three decimals, ties to even.
double ServicesMilliRound(double seconds) { return std::nearbyint(seconds * 1000.0) / 1000.0; }

// Milliseconds of the wall clock, which can jump when the device time is changed. Durations in
// this code are therefore differences of Settings().RealTime(), not of this value.
std::int64_t ServicesSystemUtc() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Moves the ad feature's fields into the analytics service's own field type. The visit unwraps
// each value and stores it again under the same key, so every alternative of the ad variant must
// convert to an analytics value; a new alternative without a counterpart stops the build here.
AnalyticsFields ServicesGapFields(const Features::RewardedAds::Shared::AnalyticsFields& fields) {
    AnalyticsFields converted;
    for (const auto& field : fields) {
        std::visit([&converted, &field](const auto& item) { converted.insert_or_assign(field.first, item); },
                   field.second);
    }
    return converted;
}

}  // namespace

ZadEziControllerAnalytics::ZadEziControllerAnalytics(ZadEziApplicationController& controller)
    : _controller(controller) {}

// Fetched anew at each use and possibly null, so callers check the result before they track
// anything.
Analytics::AnalyticsService* ZadEziControllerAnalytics::Service() const { return _controller.Analytics().get(); }

// A clock supplied by the service sources takes precedence; the system clock serves only when none
// is set.
std::int64_t ZadEziControllerAnalytics::UtcNow() const {
    const auto& sources = _controller.ServiceSources();
    return sources.UtcNow ? sources.UtcNow() : ServicesSystemUtc();
}

// Does nothing if no pump was ever made. The sessions hold a raw pointer to the pump, so they are
// detached first and the pump is disposed second; the other order would leave them pointing at a
// disposed pump in between.
void ZadEziControllerAnalytics::Dispose() {
    if (!_adGapTelemetry) return;
    auto& sources = _controller.ServiceSources();
    _controller.DisposeResource([&sources] {
        if (!sources.StoreDaySessions) return;
        for (auto* session : sources.StoreDaySessions()) {
            if (session != nullptr) session->SetAdGapTelemetry(nullptr);
        }
    });
    _controller.DisposeResource([this] { _adGapTelemetry->Dispose(); });
}

// Adds the fields shared by the lobby events, overwriting entries of the same name. Without a
// snapshot the role and failure kind are "none" and the code is 0. An error lacking a raw code
// also gives 0, so failure_kind is what tells an error from no error.
void ZadEziControllerAnalytics::AddSnapshotFields(AnalyticsFields& fields, const ZadEziLobbySnapshot* snapshot) const {
    const auto* error = snapshot && snapshot->Error() ? &*snapshot->Error() : nullptr;
    fields.insert_or_assign("role", std::string(ServicesRoleName(snapshot ? snapshot->Role() : ZadEziLobbyRole::None)));
    fields.insert_or_assign("room_session_id", _roomSession);
    fields.insert_or_assign("failure_kind", error ? Networking::ZadEzi::ToString(error->Kind()) : std::string("none"));
    fields.insert_or_assign("raw_code", error && error->RawCode() ? *error->RawCode() : std::int32_t{0});
}

void ZadEziControllerAnalytics::MakeAdGapTelemetry() {
    // Set before anything can fail: a missing source or an exception then leaves the pump absent
    // for good instead of being tried again, and logged again, every frame.
    _adGapTelemetryMade = true;
    const auto& sources = _controller.ServiceSources();
    try {
        auto source = sources.CreateAdGapSource ? sources.CreateAdGapSource() : nullptr;
        if (!source) return;
        Features::RewardedAds::Shared::AdRuntimeEnvironment fallback;
        fallback.model = sources.DeviceModel;
        fallback.osVersion = sources.OperatingSystem;
        fallback.tapPlay = "unknown";
        // The callbacks capture this object, which owns the pump. The tracking callback returns
        // false when there is no analytics service, so the pump can tell that the event was not
        // taken.
        _adGapTelemetry = std::make_unique<Features::RewardedAds::Integration::AdGapTelemetryPump>(
            std::move(source),
            [this](const std::string& name, const std::string& id, std::int64_t utc,
                   const Features::RewardedAds::Shared::AnalyticsFields& fields) {
                return Service() != nullptr && Service()->TrackCritical(name, id, utc, ServicesGapFields(fields));
            },
            [this] { return _controller.Settings().RealTime(); }, [this] { return UtcNow(); }, fallback,
            [this](const std::string& reason) { _controller.Log("[AdGapTelemetry] " + reason); });
    } catch (const std::exception& failure) {
        _controller.Log(std::string("[AdGapTelemetry] ") + failure.what());
    }
}

void ZadEziControllerAnalytics::Tick(double unscaledSeconds) {
    if (!_adGapTelemetryMade) MakeAdGapTelemetry();
    const auto& sources = _controller.ServiceSources();
    const std::string joinAttempt = sources.AnalyticsJoinAttemptId ? sources.AnalyticsJoinAttemptId() : std::string();
    if (sources.StoreDaySessions) {
        for (auto* session : sources.StoreDaySessions()) {
            if (session == nullptr) continue;
            // Repeated every tick because the list of sessions is read anew each time; a session
            // that has just appeared gets its presence and the pump, or null if there is none, on
            // the next tick.
            session->ConfigureAnalyticsPresence(_roomSession, _paused, joinAttempt);
            session->SetAdGapTelemetry(_adGapTelemetry.get());
        }
    }
    if (_adGapTelemetry) _adGapTelemetry->Tick();
    const auto* snapshot = sources.LobbySnapshot ? sources.LobbySnapshot() : nullptr;
    const bool presented = sources.GameplayPresentationActive && sources.GameplayPresentationActive();
    // Time counts as play only while the app is in the foreground, gameplay is presented and the
    // router is Ready; loading and lobby time stay out.
    if (!_paused && presented && snapshot != nullptr &&
        snapshot->RouterState() == Networking::Multiplayer::NetworkSessionState::Ready) {
        // A frame counts at most one second (a stall or a suspended process is not play).
        _pulseSeconds += unscaledSeconds > 0.0 ? std::min(unscaledSeconds, 1.0) : 0.0;
        // Negative frame times add nothing. Frames of 0.5, 5.0 and -1.0 seconds, for example, add
        // 0.5 + 1.0 + 0.0 = 1.5 to the sum compared here.
        if (_pulseSeconds >= ZadEziApplicationController::PlayTimeFlushSeconds) FlushPlaytime("interval");
    }
    // Outside the play-time condition, so events are still pumped while paused or without a lobby.
    if (Service() != nullptr) Service()->Pump(8);
}

void ZadEziControllerAnalytics::FlushPlaytime(std::string_view reason) {
    // Nothing accumulated means no event, so flushing twice in a row reports once.
    if (!(_pulseSeconds > 0.0)) return;
    const auto& sources = _controller.ServiceSources();
    const auto* snapshot = sources.LobbySnapshot ? sources.LobbySnapshot() : nullptr;
    const auto runtime = sources.RuntimeFacts ? sources.RuntimeFacts() : std::nullopt;
    // The role is "host" only when runtime facts exist and say so; without them it reads "guest".
    // The duration is rounded to milliseconds: 12.3456 seconds becomes 12.346.
    AnalyticsFields fields{
        {"duration_seconds", ServicesMilliRound(_pulseSeconds)},
        {"reason", std::string(reason)},
        {"room_session_id", _roomSession},
        {"role", std::string(runtime && runtime->Host ? "host" : "guest")},
        {"player_count", snapshot ? static_cast<std::int32_t>(snapshot->Players().size()) : std::int32_t{0}},
    };
    // Cleared even when no service takes the event, so those seconds are dropped rather than added
    // to a later report.
    _pulseSeconds = 0.0;
    if (Service() != nullptr) Service()->Track("play_time", fields);
}

void ZadEziControllerAnalytics::Pause(bool paused) {
    const bool disposed = _controller.IsDisposed();
    // Comes before the repeat check below, so the receipts hear of every foreground call, even one
    // that changes no pause state.
    if (!paused && !disposed) Features::RewardedAds::Integration::AdRewardReceipts::NotifyForeground();
    if (disposed || _paused == paused) return;
    const auto& sources = _controller.ServiceSources();
    if (paused) {
        // Tick adds nothing while paused, so the remaining seconds are reported now; left alone
        // they would be sent only after the return, or lost if the process ends in the background.
        FlushPlaytime("background");
        if (sources.FlushPersonalCloud) sources.FlushPersonalCloud();
    }
    _paused = paused;
    const std::string joinAttempt = sources.AnalyticsJoinAttemptId ? sources.AnalyticsJoinAttemptId() : std::string();
    if (sources.StoreDaySessions) {
        // The sessions learn the new state at once instead of waiting for the next Tick.
        for (auto* session : sources.StoreDaySessions()) {
            if (session != nullptr) session->ConfigureAnalyticsPresence(_roomSession, paused, joinAttempt);
        }
    }
    if (Service() == nullptr) return;
    Service()->Track(paused ? "app_background" : "app_foreground", {});
    Service()->Pump(32);
}

// Can be called with the same snapshot repeatedly, because each of its two events is sent only on
// a change. Without a service it returns before recording anything, so the stored stage and time
// do not advance.
void ZadEziControllerAnalytics::ObserveLobby(const ZadEziLobbySnapshot* snapshot) {
    auto* service = Service();
    if (snapshot == nullptr || service == nullptr) return;
    const auto& sources = _controller.ServiceSources();
    const auto& account = snapshot->Account();
    // The user is set before the events below are tracked. A snapshot without an open id leaves
    // the earlier user in place.
    if (account && !account->OpenId().empty() && sources.AnalyticsKey) {
        service->SetUser(Analytics::GameAnalyticsFactory::AccountKey(
            *sources.AnalyticsKey, _controller.Online().DisplayName(), account->OpenId()));
    }
    const std::string stage = ServicesFlowName(snapshot->FlowState());
    const std::string attempt = sources.AnalyticsJoinAttemptId ? sources.AnalyticsJoinAttemptId() : std::string();
    // Sent when either the attempt or the stage differs from the last one sent. Attempt A seen
    // twice at Connecting gives one event; A at EnteringRoom gives a second, and B at EnteringRoom
    // a third.
    if (!attempt.empty() && (attempt != _lastJoinAttempt || stage != _lastJoinStage)) {
        AnalyticsFields fields{{"event_version", std::int32_t{2}}, {"join_attempt_id", attempt}, {"stage", stage}};
        AddSnapshotFields(fields, snapshot);
        service->Track("join_flow", fields);
        _lastJoinAttempt = attempt;
        _lastJoinStage = stage;
    }
    if (_flow && *_flow == snapshot->FlowState()) return;
    const double now = _controller.Settings().RealTime();
    // The duration is the time spent in the previous stage. If BeginAttempt runs at 100.0,
    // Connecting is seen at 100.25 and EnteringRoom at 102.0, the events are "none" to Connecting
    // with 0.25 and Connecting to EnteringRoom with 1.75.
    AnalyticsFields fields{
        {"previous_stage", std::string(_flow ? ServicesFlowName(*_flow) : "none")},
        {"stage", stage},
        {"duration_seconds", ServicesMilliRound(now - _flowAt)},
        {"player_count", static_cast<std::int32_t>(snapshot->Players().size())},
    };
    AddSnapshotFields(fields, snapshot);
    service->Track("lobby_transition", fields);
    _flow = snapshot->FlowState();
    _flowAt = now;
}

// Replaces the id and restarts the stage clock even without a service. Clearing the flow makes the
// next observed snapshot report a transition from "none", even if its state equals the last one.
void ZadEziControllerAnalytics::BeginAttempt(ZadEziLobbyRole role, std::string_view entry) {
    _roomSession = Crypto::NewGuidHex();
    _flow.reset();
    _flowAt = _controller.Settings().RealTime();
    if (Service() != nullptr) {
        Service()->Track("lobby_attempt", {{"role", std::string(ServicesRoleName(role))},
                                           {"entry", std::string(entry)},
                                           {"room_session_id", _roomSession}});
    }
}

void ZadEziControllerAnalytics::TrackStartupFailed(std::string_view stage, std::string_view failureKind) {
    if (Service() != nullptr) {
        Service()->Track("startup_failed", {{"stage", std::string(stage)}, {"failure_kind", std::string(failureKind)}});
    }
}

void ZadEziControllerAnalytics::TrackGameplayLoadStarted() {
    // Recorded whether or not a service exists, since TrackGameplayReady measures from it.
    _gameplayLoadAt = _controller.Settings().RealTime();
    if (Service() != nullptr) Service()->Track("gameplay_load_started", {{"room_session_id", _roomSession}});
}

// Needs TrackGameplayLoadStarted first, or the duration runs from an older start. A load begun at
// 50.0 and ready at 53.2504 reports 3.25.
void ZadEziControllerAnalytics::TrackGameplayReady(bool host) {
    if (Service() == nullptr) return;
    Service()->Track("gameplay_ready",
                     {{"room_session_id", _roomSession},
                      {"duration_seconds", ServicesMilliRound(_controller.Settings().RealTime() - _gameplayLoadAt)},
                      {"role", std::string(host ? "host" : "guest")}});
}

void ZadEziControllerAnalytics::TrackGameplayLoadFailed(std::string_view stage, std::string_view failureKind) {
    if (Service() != nullptr) {
        Service()->Track("gameplay_load_failed",
                         {{"stage", std::string(stage)}, {"failure_kind", std::string(failureKind)}});
    }
}

// Carries the id of the latest attempt, so it must be called before BeginAttempt replaces that id.
void ZadEziControllerAnalytics::TrackRoomLeave(bool connectionLost) {
    if (Service() != nullptr) {
        Service()->Track("room_leave", {{"reason", std::string(connectionLost ? "connection_lost" : "requested")},
                                        {"room_session_id", _roomSession}});
    }
}

// ---- the controller's analytics operations ----

void ZadEziApplicationController::TickAnalytics(double unscaledSeconds) {
    // Without this check a tick after disposal would hand the disposed pump back to the sessions.
    if (!_disposed) _analytics->Tick(unscaledSeconds);
}

void ZadEziApplicationController::FlushAnalyticsPlaytime(std::string_view reason) { _analytics->FlushPlaytime(reason); }
void ZadEziApplicationController::PauseAnalytics(bool paused) { _analytics->Pause(paused); }

void ZadEziApplicationController::ObserveLobbyAnalytics(const ZadEziLobbySnapshot* snapshot) {
    _analytics->ObserveLobby(snapshot);
}

void ZadEziApplicationController::BeginAnalyticsAttempt(ZadEziLobbyRole role, std::string_view entry) {
    _analytics->BeginAttempt(role, entry);
}

// Also resets the leaderboard submission, so calling this affects more than analytics.
void ZadEziApplicationController::ClearAnalyticsFlow() {
    _analytics->ClearFlow();
    ResetLeaderboardSubmission();
}

void ZadEziApplicationController::TrackStartupFailed(std::string_view stage, std::string_view failureKind) {
    _analytics->TrackStartupFailed(stage, failureKind);
}

void ZadEziApplicationController::TrackGameplayLoadStarted() { _analytics->TrackGameplayLoadStarted(); }
void ZadEziApplicationController::TrackGameplayReady(bool host) { _analytics->TrackGameplayReady(host); }

void ZadEziApplicationController::TrackGameplayLoadFailed(std::string_view stage, std::string_view failureKind) {
    _analytics->TrackGameplayLoadFailed(stage, failureKind);
}

void ZadEziApplicationController::TrackRoomLeave(bool connectionLost) { _analytics->TrackRoomLeave(connectionLost); }
const std::string& ZadEziApplicationController::AnalyticsRoomSession() const noexcept {
    return _analytics->RoomSession();
}
bool ZadEziApplicationController::AnalyticsPaused() const noexcept { return _analytics->Paused(); }

}  // namespace Quorvane::Pellowick::App::Controller
