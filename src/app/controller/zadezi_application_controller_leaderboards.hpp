#pragma once

// The controller's leaderboards: the leaderboard service (made on first need, one at a time, shared with a running
// page load), the leaderboard panel and its page loader, and the score submission of a host's store days. The
// controller owns it and its public leaderboard operations delegate here; what it reads of the room side comes
// from the controller's `ServiceSources()`. Internal to the controller. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "app/leaderboards/game_leaderboard_service.hpp"
#include "app/leaderboards/leaderboard_submission.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::App::Controller {

class ZadEziApplicationController;

class ZadEziControllerLeaderboards final {
public:
    explicit ZadEziControllerLeaderboards(ZadEziApplicationController& controller);
    ZadEziControllerLeaderboards(const ZadEziControllerLeaderboards&) = delete;
    ZadEziControllerLeaderboards& operator=(const ZadEziControllerLeaderboards&) = delete;

    // Application pause and resume for the score submission (resuming marks a recovery attempt).
    void Pause(bool paused) { _submission.SetPaused(paused); }
    // The panel's notice: the season's, with the selected store's line only for a host with a runtime; "" without
    // client settings.
    std::string Notice() const;
    // Whether leaderboards can be used; makes the leaderboard service when there is none (a failure logged).
    bool Ensure();
    // Opens the leaderboard panel (without a ready account or network only the tip); nothing while the controller
    // cannot present or a transition runs.
    void Show();
    // The panel's page loader; a refusal is a failed page (needs network, unavailable, session switching). The
    // load holds what it needs and is cancelled with `cancellation` or the controller's lifetime.
    Foundation::Threading::Task<Leaderboards::LeaderboardPage> LoadAsync(
        bool total, bool friends, std::optional<std::string> nextPage, std::optional<std::string> period,
        Foundation::Threading::CancellationToken cancellation);
    // Every frame after the lobby-side steps: the score submission, allowed only for a ready host in a Ready room
    // with an eligible store (else reset); it waits for network and the first store-day session's revenue.
    void TickSubmission();
    // Resets the score submission (disposes it once the controller is disposed).
    void ResetSubmission();
    void DisposeSubmission() { _submission.Dispose(); }
    // Closes the leaderboard panel and disposes the leaderboard service.
    void Close();

    Leaderboards::IGameLeaderboardService* Service() const noexcept { return _service.get(); }
    const Leaderboards::LeaderboardSubmission& Submission() const noexcept { return _submission; }

private:
    const Leaderboards::BetaLeaderboardConfiguration* Configuration() const;

    ZadEziApplicationController& _controller;
    std::shared_ptr<Leaderboards::IGameLeaderboardService> _service;
    // Its clock reads the service sources' Unix milliseconds; its diagnostics are logged "[Leaderboard] ...".
    Leaderboards::LeaderboardSubmission _submission;
};

}  // namespace Quorvane::Pellowick::App::Controller
