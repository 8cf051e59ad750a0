#pragma once

// The controller's analytics: the play time of presented gameplay, the application's pause and resume, the lobby's
// join flow and transitions, the advert gap telemetry and the shell's own events. The controller owns it and its
// public analytics operations delegate here; what it reads of the room side comes from the controller's
// `ServiceSources()`. Internal to the controller. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/analytics/analytics_service.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "features/rewarded_ads/integration/ad_gap_telemetry_pump.hpp"

namespace Quorvane::Pellowick::App::Controller {

class ZadEziApplicationController;

class ZadEziControllerAnalytics final {
public:
    explicit ZadEziControllerAnalytics(ZadEziApplicationController& controller);
    ZadEziControllerAnalytics(const ZadEziControllerAnalytics&) = delete;
    ZadEziControllerAnalytics& operator=(const ZadEziControllerAnalytics&) = delete;

    // Every frame with the unscaled frame time: the advert gap telemetry (made on the first call), the store-day
    // sessions' analytics presence, the play time (while gameplay is presented in a Ready room and the
    // application is not paused, at most 1 s a frame, sent every PlayTimeFlushSeconds of the controller), then
    // Pump(8).
    void Tick(double unscaledSeconds);
    // "play_time" with the accumulated time and `reason`, then the time cleared; nothing without accumulated time.
    void FlushPlaytime(std::string_view reason);
    // Every resume tells the advert receipts; a change of state flushes the play time and the personal cloud
    // save (pause), tells the store-day sessions and sends "app_background" or "app_foreground", then Pump(32).
    void Pause(bool paused);
    // A lobby snapshot: the analytics user of its account, "join_flow" when the join attempt or its stage
    // changed, "lobby_transition" when the flow state changed. Nothing for null.
    void ObserveLobby(const App::Runtime::ZadEziLobbySnapshot* snapshot);
    // A new lobby attempt: a new room session id, the transition baseline cleared, "lobby_attempt".
    void BeginAttempt(App::Runtime::ZadEziLobbyRole role, std::string_view entry);
    // Forgets the transition baseline (the next snapshot reports from "none").
    void ClearFlow() noexcept { _flow.reset(); }
    void TrackStartupFailed(std::string_view stage, std::string_view failureKind);
    void TrackGameplayLoadStarted();
    void TrackGameplayReady(bool host);
    void TrackGameplayLoadFailed(std::string_view stage, std::string_view failureKind);
    void TrackRoomLeave(bool connectionLost);
    // Detaches the advert gap telemetry from the store-day sessions and disposes it (each failure logged).
    void Dispose();

    // The current lobby attempt's id: 32 lower-case hexadecimal digits, "" before the first.
    const std::string& RoomSession() const noexcept { return _roomSession; }
    bool Paused() const noexcept { return _paused; }

private:
    Analytics::AnalyticsService* Service() const;
    // The role, room session, failure kind and raw code of `snapshot` added to `fields`.
    void AddSnapshotFields(Analytics::AnalyticsFields& fields, const App::Runtime::ZadEziLobbySnapshot* snapshot) const;
    std::int64_t UtcNow() const;
    void MakeAdGapTelemetry();

    ZadEziApplicationController& _controller;
    std::string _roomSession;
    // The flow state last reported in "lobby_transition" (none: the next snapshot starts from "none") and when.
    std::optional<App::Runtime::ZadEziLobbyFlowState> _flow;
    double _flowAt = 0.0;
    // Play time since the last "play_time", in seconds.
    double _pulseSeconds = 0.0;
    // The join attempt and its stage last reported in "join_flow".
    std::string _lastJoinAttempt, _lastJoinStage;
    bool _paused = false;
    // Real seconds when the gameplay load began.
    double _gameplayLoadAt = 0.0;
    // Made on the first tick, when the service sources give a gap event source.
    std::unique_ptr<Features::RewardedAds::Integration::AdGapTelemetryPump> _adGapTelemetry;
    bool _adGapTelemetryMade = false;
};

}  // namespace Quorvane::Pellowick::App::Controller
