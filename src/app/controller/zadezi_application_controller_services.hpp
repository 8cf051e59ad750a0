#pragma once

// The controller's state for its analytics (zadezi_application_controller_services.cpp), leaderboard and gift
// work (zadezi_application_controller_leaderboards.cpp). Internal to the controller.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/leaderboards/leaderboard_submission.hpp"
#include "features/rewarded_ads/integration/ad_gap_telemetry_pump.hpp"

namespace Quorvane::Pellowick::App::Controller {

struct ZadEziApplicationController::ServiceState {
    explicit ServiceState(ZadEziApplicationController& controller);

    ZadEziServiceSources Sources;
    // The current lobby attempt's id: 32 lower-case hexadecimal digits, "" before the first.
    std::string RoomSession;
    // The flow state last reported in "lobby_transition" (none: the next snapshot starts from "none") and when.
    std::optional<Runtime::ZadEziLobbyFlowState> Flow;
    double FlowAt = 0.0;
    // Play time since the last "play_time", in seconds.
    double PulseSeconds = 0.0;
    std::string LastJoinAttempt, LastJoinStage;
    bool Paused = false;
    // Analytics-clock seconds when the gameplay load began.
    double GameplayLoadAt = 0.0;
    // Made on the first analytics tick (when the sources give a gap event source).
    std::unique_ptr<Features::RewardedAds::Integration::AdGapTelemetryPump> AdGapTelemetry;
    bool AdGapTelemetryMade = false;
    // Made on first need, one at a time (shared with a running load); a sign-out disposes it.
    std::shared_ptr<Leaderboards::IGameLeaderboardService> Leaderboards;
    Leaderboards::LeaderboardSubmission ScoreSubmission;
    // The settings panel whose GiftRequested is bound to RedeemAccountGift, and its handler.
    IZadEziGiftPanel* GiftView = nullptr;
    Foundation::Subscription GiftSubscription;
    // Unscaled seconds before which TickAccountGifts does nothing.
    double GiftTickAt = 0.0;
};

}  // namespace Quorvane::Pellowick::App::Controller
