// The controller's analytics: the play time, pause and resume, the lobby's join flow and transitions, the advert
// gap telemetry and the shell's own events. Its leaderboards and gift codes are in
// zadezi_application_controller_leaderboards.cpp.

#include "app/controller/zadezi_application_controller_services.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>
#include <variant>

#include "app/analytics/analytics_factory.hpp"
#include "core/crypto/random.hpp"
#include "features/rewarded_ads/integration/ad_reward_receipts.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Analytics::AnalyticsFields;
using App::Runtime::ZadEziLobbyFlowState;
using App::Runtime::ZadEziLobbyRole;
using App::Runtime::ZadEziLobbySnapshot;

namespace {

// Has no default case, so a compiler that checks enum switches can report a new state that lacks a
// name; a value outside the enum falls through to "Unknown". The names go out as event values and
// are compared with LastJoinStage, so renaming one changes the reported data.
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

// None and a value outside the enum share the final return, so an event always carries one of
// three role texts.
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

// Wall-clock milliseconds, used where Sources.UtcNow is not set. The system clock can be stepped
// while the program runs, so durations in this code come from _options.RealTime instead.
std::int64_t ServicesSystemUtc() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Copies the advert feature's fields into the analytics field type. The visitor passes on
// whichever alternative a value holds, so every alternative there must also be accepted by
// AnalyticsFields, or this stops compiling.
AnalyticsFields ServicesGapFields(const Features::RewardedAds::Shared::AnalyticsFields& fields) {
    AnalyticsFields converted;
    for (const auto& field : fields) {
        std::visit([&converted, &field](const auto& item) { converted.insert_or_assign(field.first, item); },
                   field.second);
    }
    return converted;
}

}  // namespace

// The clock callback captures this state and looks up Sources.UtcNow on each call, so a source
// assigned after construction is still used. Both callbacks hold references, so the state must
// stay at its address, which the owning unique_ptr ensures, and the controller must outlive it.
ZadEziApplicationController::ServiceState::ServiceState(ZadEziApplicationController& controller)
    : ScoreSubmission([this] { return Sources.UtcNow ? Sources.UtcNow() : ServicesSystemUtc(); },
                      [&controller](const std::string& message) { controller.Log("[Leaderboard] " + message); },
                      controller._options.ScoreSubmissionClock) {}

// Must run before any other method here, since they dereference _services without a check. The
// handler already stored in ForgetAccountState is moved into the new one, so a second call would
// wrap the wrapper and run the cleanup twice.
void ZadEziApplicationController::InitializeServices() {
    _services = std::make_unique<ServiceState>(*this);
    _operations.ShowLeaderboards = [this] { ShowLeaderboards(); };
    _operations.CloseLeaderboards = [this] { CloseLeaderboards(); };
    _operations.ForgetAccountState = [this, forget = std::move(_operations.ForgetAccountState)] {
        // The earlier handler runs first and may be unset; the gift panel and the pending score
        // submission are then cleared in either case.
        if (forget) forget();
        UnbindAccountGiftView();
        ResetLeaderboardSubmission();
    };
}

// Order matters: the store sessions hold a plain pointer to the telemetry pump, so they are given
// null before the pump is disposed. The pump object itself stays owned by the state until that is
// destroyed.
void ZadEziApplicationController::DisposeServices() {
    auto& state = *_services;
    UnbindAccountGiftView();
    if (state.AdGapTelemetry) {
        DisposeResource([&state] {
            if (!state.Sources.StoreDaySessions) return;
            for (auto* session : state.Sources.StoreDaySessions()) {
                if (session != nullptr) session->SetAdGapTelemetry(nullptr);
            }
        });
        DisposeResource([&state] { state.AdGapTelemetry->Dispose(); });
    }
    DisposeResource([this] { CloseLeaderboards(); });
    DisposeResource([&state] { state.ScoreSubmission.Dispose(); });
}

// The caller fills these callbacks in through the reference. They are looked up at each use, so
// they can be set late, except CreateAdGapSource, which is consulted once, on the first analytics
// tick.
ZadEziServiceSources& ZadEziApplicationController::ServiceSources() noexcept { return _services->Sources; }
const std::string& ZadEziApplicationController::AnalyticsRoomSession() const noexcept {
    return _services->RoomSession;
}
bool ZadEziApplicationController::AnalyticsPaused() const noexcept { return _services->Paused; }

// ---- analytics ----

void ZadEziApplicationController::ServiceFields(AnalyticsFields& fields, const ZadEziLobbySnapshot* snapshot) const {
    // Points into the snapshot, so it is valid only while the snapshot is. It is null both without
    // a snapshot and without an error, and then the event gets "none" and 0.
    const auto* error = snapshot && snapshot->Error() ? &*snapshot->Error() : nullptr;
    fields.insert_or_assign("role", std::string(ServicesRoleName(snapshot ? snapshot->Role() : ZadEziLobbyRole::None)));
    fields.insert_or_assign("room_session_id", _services->RoomSession);
    fields.insert_or_assign("failure_kind", error ? Networking::ZadEzi::ToString(error->Kind()) : std::string("none"));
    // Zero covers both no error and an error without a code; failure_kind tells the two apart. A
    // RoomNotFound failure with code 24 gives "RoomNotFound" and 24.
    fields.insert_or_assign("raw_code", error && error->RawCode() ? *error->RawCode() : std::int32_t{0});
}

// Runs once per frame: it creates the gap telemetry if due, tells the store sessions the current
// presence, ticks the telemetry, adds play time and finally pumps the events tracked on the way.
void ZadEziApplicationController::TickAnalytics(double unscaledSeconds) {
    if (_disposed) return;
    auto& state = *_services;
    const auto& sources = state.Sources;
    if (!state.AdGapTelemetryMade) {
        // Set before the attempt, so a missing source or an exception is not tried again on every
        // frame. A null AdGapTelemetry alone could not tell "not tried" from "tried and failed".
        state.AdGapTelemetryMade = true;
        try {
            auto source = sources.CreateAdGapSource ? sources.CreateAdGapSource() : nullptr;
            if (source) {
                Features::RewardedAds::Shared::AdRuntimeEnvironment fallback;
                fallback.model = sources.DeviceModel;
                fallback.osVersion = sources.OperatingSystem;
                fallback.tapPlay = "unknown";
                state.AdGapTelemetry = std::make_unique<Features::RewardedAds::Integration::AdGapTelemetryPump>(
                    std::move(source),
                    [this](const std::string& name, const std::string& id, std::int64_t utc,
                           const Features::RewardedAds::Shared::AnalyticsFields& fields) {
                        // Without an analytics service the pump gets false, the same answer as
                        // when TrackCritical does not take the event.
                        return Analytics() && Analytics()->TrackCritical(name, id, utc, ServicesGapFields(fields));
                    },
                    [this] { return _options.RealTime(); },
                    [this] { return _services->Sources.UtcNow ? _services->Sources.UtcNow() : ServicesSystemUtc(); },
                    fallback, [this](const std::string& reason) { Log("[AdGapTelemetry] " + reason); });
            }
        } catch (const std::exception& failure) {
            Log(std::string("[AdGapTelemetry] ") + failure.what());
        }
    }
    const std::string joinAttempt = sources.AnalyticsJoinAttemptId ? sources.AnalyticsJoinAttemptId() : std::string();
    if (sources.StoreDaySessions) {
        // Repeated each tick, so a session that appears later also gets the current presence and
        // the pump. The pump pointer is borrowed and may be null when none was made.
        for (auto* session : sources.StoreDaySessions()) {
            if (session == nullptr) continue;
            session->ConfigureAnalyticsPresence(state.RoomSession, state.Paused, joinAttempt);
            session->SetAdGapTelemetry(state.AdGapTelemetry.get());
        }
    }
    if (state.AdGapTelemetry) state.AdGapTelemetry->Tick();
    const auto* snapshot = sources.LobbySnapshot ? sources.LobbySnapshot() : nullptr;
    const bool presented = sources.GameplayPresentationActive && sources.GameplayPresentationActive();
    // All four conditions must hold for a frame to count. Zero, negative and NaN frame times add
    // nothing, because the comparison with 0.0 fails for them.
    if (!state.Paused && presented && snapshot != nullptr &&
        snapshot->RouterState() == Networking::Multiplayer::NetworkSessionState::Ready) {
        // A frame counts at most one second (a stall or a suspended process is not play).
        state.PulseSeconds += unscaledSeconds > 0.0 ? std::min(unscaledSeconds, 1.0) : 0.0;
        // The whole sum is sent, not just the threshold: at 59.5 seconds, a frame of 2.0 adds 1.0
        // and the event reports 60.5.
        if (state.PulseSeconds >= PlayTimeFlushSeconds) FlushAnalyticsPlaytime("interval");
    }
    if (Analytics()) Analytics()->Pump(8);
}

// Sends what has accumulated and starts again from zero; with nothing accumulated there is no
// event. The role comes from the runtime facts, not the snapshot, so without a runtime it is
// "guest", and without a snapshot the player count is 0.
void ZadEziApplicationController::FlushAnalyticsPlaytime(std::string_view reason) {
    auto& state = *_services;
    if (!(state.PulseSeconds > 0.0)) return;
    const auto& sources = state.Sources;
    const auto* snapshot = sources.LobbySnapshot ? sources.LobbySnapshot() : nullptr;
    const auto runtime = sources.RuntimeFacts ? sources.RuntimeFacts() : std::nullopt;
    AnalyticsFields fields{
        {"duration_seconds", ServicesMilliRound(state.PulseSeconds)},
        {"reason", std::string(reason)},
        {"room_session_id", state.RoomSession},
        {"role", std::string(runtime && runtime->Host ? "host" : "guest")},
        {"player_count", snapshot ? static_cast<std::int32_t>(snapshot->Players().size()) : std::int32_t{0}},
    };
    // Cleared after the fields have taken the value and even when there is no analytics service,
    // so that time is dropped instead of being added to a later event.
    state.PulseSeconds = 0.0;
    if (Analytics()) Analytics()->Track("play_time", fields);
}

void ZadEziApplicationController::PauseAnalytics(bool paused) {
    // Comes before the check for a changed state, so a repeated resume also notifies the advert
    // receipts, although it sends no second event.
    if (!paused && !_disposed) Features::RewardedAds::Integration::AdRewardReceipts::NotifyForeground();
    auto& state = *_services;
    if (_disposed || state.Paused == paused) return;
    if (paused) {
        // Flushed before the background event is tracked, so the play time precedes it. Later
        // ticks add nothing while Paused is set.
        FlushAnalyticsPlaytime("background");
        if (state.Sources.FlushPersonalCloud) state.Sources.FlushPersonalCloud();
    }
    state.Paused = paused;
    const std::string joinAttempt =
        state.Sources.AnalyticsJoinAttemptId ? state.Sources.AnalyticsJoinAttemptId() : std::string();
    // The sessions are told here and not left to the next tick, because a suspended program may
    // not run another frame for a long time.
    if (state.Sources.StoreDaySessions) {
        for (auto* session : state.Sources.StoreDaySessions()) {
            if (session != nullptr) session->ConfigureAnalyticsPresence(state.RoomSession, paused, joinAttempt);
        }
    }
    // The paused state and the sessions are already up to date here, so they stay correct without
    // an analytics service.
    if (!Analytics()) return;
    Analytics()->Track(paused ? "app_background" : "app_foreground", {});
    Analytics()->Pump(32);
}

// Two independent filters decide what is sent: join_flow compares attempt and stage,
// lobby_transition compares the flow state alone. Without an analytics service nothing is
// remembered, so the first snapshot seen with one counts as new.
void ZadEziApplicationController::ObserveLobbyAnalytics(const ZadEziLobbySnapshot* snapshot) {
    if (snapshot == nullptr || !Analytics()) return;
    auto& state = *_services;
    const auto& account = snapshot->Account();
    // The user is set before the events below are tracked. It is derived from the display name and
    // open id with AnalyticsKey, and is left unchanged while the key or the id is missing.
    if (account && !account->OpenId().empty() && state.Sources.AnalyticsKey) {
        Analytics()->SetUser(
            Analytics::GameAnalyticsFactory::AccountKey(*state.Sources.AnalyticsKey, _online->DisplayName(),
                                                        account->OpenId()));
    }
    const std::string stage = ServicesFlowName(snapshot->FlowState());
    const std::string attempt =
        state.Sources.AnalyticsJoinAttemptId ? state.Sources.AnalyticsJoinAttemptId() : std::string();
    // The same stage under a new attempt id is reported again, as is a new stage under the same
    // id. An empty id means no join is under way and sends nothing.
    if (!attempt.empty() && (attempt != state.LastJoinAttempt || stage != state.LastJoinStage)) {
        AnalyticsFields fields{{"event_version", std::int32_t{2}}, {"join_attempt_id", attempt}, {"stage", stage}};
        ServiceFields(fields, snapshot);
        Analytics()->Track("join_flow", fields);
        state.LastJoinAttempt = attempt;
        state.LastJoinStage = stage;
    }
    // A change of role, players or error within the same flow state ends here without a transition
    // event.
    if (state.Flow && *state.Flow == snapshot->FlowState()) return;
    const double now = _options.RealTime();
    // The duration is the time spent in the previous stage: entered at 100.0 and left at 101.75,
    // it gives 1.75. FlowAt was set by the last transition or by BeginAnalyticsAttempt.
    AnalyticsFields fields{
        {"previous_stage", std::string(state.Flow ? ServicesFlowName(*state.Flow) : "none")},
        {"stage", stage},
        {"duration_seconds", ServicesMilliRound(now - state.FlowAt)},
        {"player_count", static_cast<std::int32_t>(snapshot->Players().size())},
    };
    ServiceFields(fields, snapshot);
    Analytics()->Track("lobby_transition", fields);
    state.Flow = snapshot->FlowState();
    state.FlowAt = now;
}

// Starts a new room session id, which later events and store sessions carry. Clearing Flow and
// restarting FlowAt makes the next transition start from "none" and measure from this moment. The
// id changes even without an analytics service.
void ZadEziApplicationController::BeginAnalyticsAttempt(ZadEziLobbyRole role, std::string_view entry) {
    auto& state = *_services;
    state.RoomSession = Crypto::NewGuidHex();
    state.Flow.reset();
    state.FlowAt = _options.RealTime();
    if (Analytics()) {
        Analytics()->Track("lobby_attempt", {{"role", std::string(ServicesRoleName(role))},
                                             {"entry", std::string(entry)},
                                             {"room_session_id", state.RoomSession}});
    }
}

// Keeps RoomSession and the last join attempt and stage, so the next snapshot repeats its
// transition from "none" but not its join_flow event.
void ZadEziApplicationController::ClearAnalyticsFlow() {
    _services->Flow.reset();
    ResetLeaderboardSubmission();
}

void ZadEziApplicationController::TrackStartupFailed(std::string_view stage, std::string_view failureKind) {
    if (Analytics()) {
        Analytics()->Track("startup_failed",
                           {{"stage", std::string(stage)}, {"failure_kind", std::string(failureKind)}});
    }
}

void ZadEziApplicationController::TrackGameplayLoadStarted() {
    // Stored even without an analytics service, because TrackGameplayReady measures its duration
    // from it. That method therefore expects this one to have run first for the same load.
    _services->GameplayLoadAt = _options.RealTime();
    if (Analytics()) Analytics()->Track("gameplay_load_started", {{"room_session_id", _services->RoomSession}});
}

void ZadEziApplicationController::TrackGameplayReady(bool host) {
    if (!Analytics()) return;
    Analytics()->Track("gameplay_ready",
                       {{"room_session_id", _services->RoomSession},
                        {"duration_seconds", ServicesMilliRound(_options.RealTime() - _services->GameplayLoadAt)},
                        {"role", std::string(host ? "host" : "guest")}});
}

void ZadEziApplicationController::TrackGameplayLoadFailed(std::string_view stage, std::string_view failureKind) {
    if (Analytics()) {
        Analytics()->Track("gameplay_load_failed",
                           {{"stage", std::string(stage)}, {"failure_kind", std::string(failureKind)}});
    }
}

// Leaves RoomSession in place, so events after the leave still carry this room's id until the next
// attempt replaces it.
void ZadEziApplicationController::TrackRoomLeave(bool connectionLost) {
    if (Analytics()) {
        Analytics()->Track("room_leave", {{"reason", std::string(connectionLost ? "connection_lost" : "requested")},
                                          {"room_session_id", _services->RoomSession}});
    }
}

}  // namespace Quorvane::Pellowick::App::Controller
