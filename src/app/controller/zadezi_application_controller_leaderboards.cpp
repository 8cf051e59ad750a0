/*
 * Gates leaderboard pages and score submission behind account, network, session and configuration
 * checks, and forwards the controller's public leaderboard calls to the helper that makes these
 * checks. Show gives the panel two callbacks, and page requests come back through them into
 * LoadAsync. TickLeaderboards runs the store, cloud and coupon steps first and then
 * TickSubmission, so a submission sees the state those steps left. Both paths obtain the service
 * through Ensure, and Close disposes it. Time comes from the service sources' clock when one is
 * set, otherwise from the system clock.
 */
#include "app/controller/zadezi_application_controller_leaderboards.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include "app/controller/zadezi_application_controller.hpp"

namespace Quorvane::Pellowick::App::Controller {

using App::Runtime::ZadEziLobbyRole;
using Foundation::Threading::Task;
using Leaderboards::LeaderboardPage;

namespace {

// Wall-clock milliseconds since the Unix epoch. This clock can jump forwards or back when the
// system time is changed, so differences between two readings are not reliable durations.
std::int64_t BoardsSystemUtc() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Notice, the CanSubmit check and the submission's own clock all read time here, so replacing
// UtcNow moves them together and they cannot disagree about the current time.
std::int64_t BoardsUtc(const ZadEziServiceSources& sources) {
    return sources.UtcNow ? sources.UtcNow() : BoardsSystemUtc();
}

}  // namespace

// The two callbacks capture the controller by reference and ask it for its service sources on each
// call, not once here, so a clock set after construction is still used. The controller must
// therefore outlive the submission, and its settings must already be readable when this
// constructor runs.
ZadEziControllerLeaderboards::ZadEziControllerLeaderboards(ZadEziApplicationController& controller)
    : _controller(controller),
      _submission([&controller] { return BoardsUtc(controller.ServiceSources()); },
                  [&controller](const std::string& message) { controller.Log("[Leaderboard] " + message); },
                  controller.Settings().ScoreSubmissionClock) {}

// The result points into the client settings and is owned by them. It may be used within a call,
// but work that can outlast the controller needs a copy, as LoadAsync makes.
const Leaderboards::BetaLeaderboardConfiguration* ZadEziControllerLeaderboards::Configuration() const {
    const auto* settings = _controller.Settings().ClientSettings;
    return settings != nullptr ? &settings->Leaderboard : nullptr;
}

std::string ZadEziControllerLeaderboards::Notice() const {
    const auto* configuration = Configuration();
    if (configuration == nullptr) return {};
    const auto& sources = _controller.ServiceSources();
    const auto* snapshot = sources.LobbySnapshot ? sources.LobbySnapshot() : nullptr;
    const Slots::StoreSlotSelection* store = nullptr;
    // The order matters: the role is read only after the null check, and the store is asked for
    // only when the other conditions hold. A guest, or a host without a runtime, keeps the null
    // store and still gets a notice.
    if (_controller.RuntimeHandleExists() && snapshot != nullptr && snapshot->Role() == ZadEziLobbyRole::Host &&
        sources.SelectedStore) {
        store = sources.SelectedStore();
    }
    return configuration->Notice(store, BoardsUtc(sources));
}

bool ZadEziControllerLeaderboards::Ensure() {
    const auto* configuration = Configuration();
    // These conditions are tested on every call, before the existing service is considered, so a
    // service made earlier still gives false once the configuration stops being available.
    if (_controller.IsDisposed() || !_controller.SupportsLeaderboards() || configuration == nullptr ||
        !configuration->IsAvailable()) {
        return false;
    }
    if (!_service) {
        try {
            // CreateLeaderboards returns a factory, and the second pair of parentheses runs it. If
            // it throws, the member stays empty and the next call tries again.
            _service =
                std::shared_ptr<Leaderboards::IGameLeaderboardService>(_controller.Online().CreateLeaderboards()());
        } catch (const std::exception& failure) {
            _controller.Log(std::string("[Leaderboard] the leaderboard service could not be made: ") + failure.what());
        }
    }
    // Tests the pointer itself, so a factory that returned null without throwing also counts as
    // failure.
    return static_cast<bool>(_service);
}

void ZadEziControllerLeaderboards::Show() {
    // Checked first so that the player learns the reason. The refusals further down return without
    // a message.
    if (!_controller.AccountReady() || !_controller.NetworkAvailable()) {
        _controller.ServiceTip(ZadEziApplicationController::LeaderboardNeedsNetworkText);
        return;
    }
    const auto& show = _controller.ServiceSources().ShowLeaderboardPanel;
    if (!_controller.SupportsLeaderboards() || !_controller.CanPresent() || _controller.IsTransitionInProgress() ||
        !show) {
        return;
    }
    // The panel keeps both callbacks and may call them after the controller is gone. The copied
    // flag outlives the controller and has to be read before anything is reached through the
    // captured this pointer.
    const auto alive = _controller._alive;
    show(
        [this, alive](bool total, bool friends, std::optional<std::string> nextPage, std::optional<std::string> period,
                      Foundation::Threading::CancellationToken cancellation) {
            if (!*alive) {
                return Foundation::Threading::FromResult(
                    LeaderboardPage::Failed(ZadEziApplicationController::SessionSwitchingText));
            }
            return LoadAsync(total, friends, std::move(nextPage), std::move(period), cancellation);
        },
        [this, alive] { return *alive ? Notice() : std::string(); });
}

Task<LeaderboardPage> ZadEziControllerLeaderboards::LoadAsync(bool total, bool friends,
                                                              std::optional<std::string> nextPage,
                                                              std::optional<std::string> period,
                                                              Foundation::Threading::CancellationToken cancellation) {
    // Checked again although Show did so, because the panel can ask for another page long after it
    // was opened, when the account, network or session has changed.
    if (!_controller.AccountReady() || !_controller.NetworkAvailable()) {
        co_return LeaderboardPage::Failed(ZadEziApplicationController::LeaderboardNeedsNetworkText);
    }
    if (_controller.IsDisposed() || _controller.IsClosing() || _controller.IsTransitionInProgress()) {
        co_return LeaderboardPage::Failed(ZadEziApplicationController::SessionSwitchingText);
    }
    const auto* configuration = Configuration();
    // Ensure comes last so that a refused load does not create a service, and the null test comes
    // before the configuration is used.
    if (!_controller.SupportsLeaderboards() || configuration == nullptr || !configuration->IsAvailable() || !Ensure()) {
        co_return LeaderboardPage::Failed(ZadEziApplicationController::LeaderboardUnavailableText);
    }
    // Everything the load needs is held here: the controller may be gone before it ends.
    const Leaderboards::BetaLeaderboardConfiguration season = *configuration;
    // This copy shares ownership, so the service object stays in memory if Close empties the
    // member during the load. Close still disposes the object, so the copy does not keep the
    // service working.
    const auto service = _service;
    // Login is allowed only when no runtime handle exists as the load begins; a handle that
    // appears later does not change the value.
    const bool allowLogin = !_controller.RuntimeHandleExists();
    // Either the caller's token or the controller's lifetime cancels the load. The linked source
    // is a local, so it lives in the coroutine until the load has finished.
    auto linked = Foundation::Threading::CancellationTokenSource::CreateLinked({cancellation, _controller.Lifetime()});
    const auto token = linked.Token();
    // Captures copies only, never this, and leaves its copies of the page and period intact, so
    // the season can call it for whichever board it picks without touching the controller.
    const Leaderboards::BetaLeaderboardConfiguration::PageLoader loader = [service, token, friends, nextPage, period,
                                                                           allowLogin](const std::string& boardId) {
        return service->LoadAsync(boardId, friends, nextPage, period, token, allowLogin);
    };
    // Awaiting here, instead of returning the inner task, keeps the season copy, the loader and
    // the linked source alive until the page arrives.
    co_return co_await season.LoadAsync(total, loader);
}

void ZadEziControllerLeaderboards::TickSubmission() {
    const bool network = _controller.NetworkAvailable();
    // Passed on before eligibility is decided, so the submission learns of network changes even in
    // frames that end in a reset.
    _submission.SetNetworkAvailable(network);
    const auto& sources = _controller.ServiceSources();
    const auto* snapshot = sources.LobbySnapshot ? sources.LobbySnapshot() : nullptr;
    // An absent snapshot or account gives an empty owner, which CanSubmit then receives.
    const std::string owner = snapshot && snapshot->Account() ? snapshot->Account()->OpenId() : std::string();
    const auto runtime = sources.RuntimeFacts ? sources.RuntimeFacts() : std::nullopt;
    const auto* configuration = Configuration();
    const auto* store = sources.SelectedStore ? sources.SelectedStore() : nullptr;
    const std::int64_t now = BoardsUtc(sources);
    const bool allowed = _controller.SupportsLeaderboards() && !_controller.IsClosing() &&
                         !_controller.IsTransitionInProgress() && _controller.AccountReady() && snapshot != nullptr &&
                         snapshot->Role() == ZadEziLobbyRole::Host && runtime && runtime->RouterReady &&
                         configuration != nullptr && configuration->CanSubmit(store, owner, now);
    // Losing eligibility resets the submission, while losing only the network returns further down
    // and keeps its state for when the connection comes back.
    if (!allowed) {
        _submission.Reset();
        return;
    }
    if (!network) return;
    const auto sessions =
        sources.StoreDaySessions ? sources.StoreDaySessions() : std::vector<IZadEziStoreDaySession*>{};
    // Only the first non-null session counts. With sessions {null, A, B}, A is chosen, and if A
    // has no revenue the frame ends without looking at B.
    const auto first = std::find_if(sessions.begin(), sessions.end(), [](auto* session) { return session != nullptr; });
    if (first == sessions.end()) return;
    const auto revenue = (*first)->Revenue();
    // A LastDay of 0 submits nothing. Ensure is last, so the service is first created when there
    // is revenue to send.
    if (!revenue || revenue->LastDay == 0 || !Ensure()) return;
    // The literal true is the allowed flag, since the false case has already returned. The service
    // is passed as a plain pointer and stays owned by this object.
    _submission.Tick(configuration, store, owner, true, network, _service.get(), revenue->LastDay,
                     revenue->BestDayCents, revenue->TotalCents);
}

void ZadEziControllerLeaderboards::ResetSubmission() {
    if (_controller.IsDisposed()) {
        _submission.Dispose();
    } else {
        _submission.Reset();
    }
}

void ZadEziControllerLeaderboards::Close() {
    if (const auto& close = _controller.ServiceSources().CloseLeaderboardPanel) close();
    // The member is emptied before Dispose runs, so anything that calls back in finds no service,
    // and a later Ensure can make a new one. Dispose is called explicitly because a running load
    // may hold another reference and delay destruction.
    if (auto service = std::exchange(_service, nullptr)) service->Dispose();
}

// ---- the controller's leaderboard operations ----

void ZadEziApplicationController::PauseLeaderboards(bool paused) { _leaderboards->Pause(paused); }
std::string ZadEziApplicationController::LeaderboardNotice() const { return _leaderboards->Notice(); }
bool ZadEziApplicationController::EnsureLeaderboards() { return _leaderboards->Ensure(); }
void ZadEziApplicationController::ShowLeaderboards() { _leaderboards->Show(); }

Task<LeaderboardPage> ZadEziApplicationController::LoadLeaderboardAsync(
    bool total, bool friends, std::optional<std::string> nextPage, std::optional<std::string> period,
    Foundation::Threading::CancellationToken cancellation) {
    return _leaderboards->LoadAsync(total, friends, std::move(nextPage), std::move(period), std::move(cancellation));
}

void ZadEziApplicationController::TickLeaderboards(double frameSeconds) {
    if (_disposed) return;
    const auto& sources = _serviceSources;
    if (sources.TickSinglePlayerStart) sources.TickSinglePlayerStart();
    // A hook in the service sources replaces the controller's own step; the two never both run in
    // a frame. The frame time reaches only the built-in store step.
    if (sources.TickStoreCloud) {
        sources.TickStoreCloud();
    } else {
        _stores->TickStoreCloud(frameSeconds);
    }
    if (sources.TickPersonalCloud) {
        sources.TickPersonalCloud();
    } else {
        TickPersonalCloud();
    }
    if (sources.TickLobbyCoupons) sources.TickLobbyCoupons();
    // Checked a second time because one of the steps above may have disposed the controller.
    if (_disposed) return;
    _leaderboards->TickSubmission();
}

void ZadEziApplicationController::ResetLeaderboardSubmission() { _leaderboards->ResetSubmission(); }
void ZadEziApplicationController::CloseLeaderboards() { _leaderboards->Close(); }

// A borrowed pointer, null until Ensure has made a service and again after Close, so it should not
// be kept across frames.
Leaderboards::IGameLeaderboardService* ZadEziApplicationController::LeaderboardService() const noexcept {
    return _leaderboards->Service();
}

const Leaderboards::LeaderboardSubmission& ZadEziApplicationController::ScoreSubmission() const noexcept {
    return _leaderboards->Submission();
}

}  // namespace Quorvane::Pellowick::App::Controller
