// The controller's leaderboards (the panel, its page loader, the score submission) and the gift codes of the
// settings panel in the lobby.

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "app/controller/zadezi_application_controller_services.hpp"

namespace Quorvane::Pellowick::App::Controller {

using App::Runtime::ZadEziLobbyRole;
using Foundation::Threading::Task;
using Leaderboards::LeaderboardPage;

namespace {

constexpr double BoardsGiftTickSeconds = 0.5;

std::int64_t BoardsSystemUtc() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- leaderboards ----

void ZadEziApplicationController::ServiceTip(const std::string& text) {
    if (_options.NotifyTip) {
        _options.NotifyTip(text);
    } else {
        ShowTip(text);
    }
}

const Leaderboards::BetaLeaderboardConfiguration* ZadEziApplicationController::LeaderboardConfiguration() const {
    return _options.ClientSettings != nullptr ? &_options.ClientSettings->Leaderboard : nullptr;
}

void ZadEziApplicationController::PauseLeaderboards(bool paused) { _services->ScoreSubmission.SetPaused(paused); }

std::string ZadEziApplicationController::LeaderboardNotice() const {
    const auto* configuration = LeaderboardConfiguration();
    if (configuration == nullptr) return {};
    const auto& sources = _services->Sources;
    const auto* snapshot = sources.LobbySnapshot ? sources.LobbySnapshot() : nullptr;
    const Slots::StoreSlotSelection* store = nullptr;
    if (RuntimeHandleExists() && snapshot != nullptr && snapshot->Role() == ZadEziLobbyRole::Host &&
        sources.SelectedStore) {
        store = sources.SelectedStore();
    }
    return configuration->Notice(store, sources.UtcNow ? sources.UtcNow() : BoardsSystemUtc());
}

bool ZadEziApplicationController::EnsureLeaderboards() {
    const auto* configuration = LeaderboardConfiguration();
    if (_disposed || !SupportsLeaderboards() || configuration == nullptr || !configuration->IsAvailable()) return false;
    auto& state = *_services;
    if (!state.Leaderboards) {
        try {
            state.Leaderboards =
                std::shared_ptr<Leaderboards::IGameLeaderboardService>(_online->CreateLeaderboards()());
        } catch (const std::exception& failure) {
            Log(std::string("[Leaderboard] the leaderboard service could not be made: ") + failure.what());
        }
    }
    return static_cast<bool>(state.Leaderboards);
}

void ZadEziApplicationController::ShowLeaderboards() {
    if (!_accountReady || !NetworkAvailable()) {
        ServiceTip(LeaderboardNeedsNetworkText);
        return;
    }
    const auto& show = _services->Sources.ShowLeaderboardPanel;
    if (!SupportsLeaderboards() || !CanPresent() || IsTransitionInProgress() || !show) return;
    const auto alive = _alive;
    show(
        [this, alive](bool total, bool friends, std::optional<std::string> nextPage,
                      std::optional<std::string> period, Foundation::Threading::CancellationToken cancellation) {
            if (!*alive) return Foundation::Threading::FromResult(LeaderboardPage::Failed(SessionSwitchingText));
            return LoadLeaderboardAsync(total, friends, std::move(nextPage), std::move(period), cancellation);
        },
        [this, alive] { return *alive ? LeaderboardNotice() : std::string(); });
}

Task<LeaderboardPage> ZadEziApplicationController::LoadLeaderboardAsync(
    bool total, bool friends, std::optional<std::string> nextPage, std::optional<std::string> period,
    Foundation::Threading::CancellationToken cancellation) {
    if (!_accountReady || !NetworkAvailable()) co_return LeaderboardPage::Failed(LeaderboardNeedsNetworkText);
    if (_disposed || _closing || IsTransitionInProgress()) co_return LeaderboardPage::Failed(SessionSwitchingText);
    const auto* configuration = LeaderboardConfiguration();
    if (!SupportsLeaderboards() || configuration == nullptr || !configuration->IsAvailable() || !EnsureLeaderboards()) {
        co_return LeaderboardPage::Failed(LeaderboardUnavailableText);
    }
    // Everything the load needs is held here: the controller may be gone before it ends.
    const Leaderboards::BetaLeaderboardConfiguration season = *configuration;
    const auto service = _services->Leaderboards;
    const bool allowLogin = !RuntimeHandleExists();
    auto linked = Foundation::Threading::CancellationTokenSource::CreateLinked({cancellation, _lifetime.Token()});
    const auto token = linked.Token();
    const Leaderboards::BetaLeaderboardConfiguration::PageLoader loader =
        [service, token, friends, nextPage, period, allowLogin](const std::string& boardId) {
            return service->LoadAsync(boardId, friends, nextPage, period, token, allowLogin);
        };
    co_return co_await season.LoadAsync(total, loader);
}

void ZadEziApplicationController::TickLeaderboards(double frameSeconds) {
    if (_disposed) return;
    auto& state = *_services;
    const auto& sources = state.Sources;
    if (sources.TickSinglePlayerStart) sources.TickSinglePlayerStart();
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
    if (_disposed) return;
    const bool network = NetworkAvailable();
    state.ScoreSubmission.SetNetworkAvailable(network);
    const auto* snapshot = sources.LobbySnapshot ? sources.LobbySnapshot() : nullptr;
    const std::string owner = snapshot && snapshot->Account() ? snapshot->Account()->OpenId() : std::string();
    const auto runtime = sources.RuntimeFacts ? sources.RuntimeFacts() : std::nullopt;
    const auto* configuration = LeaderboardConfiguration();
    const auto* store = sources.SelectedStore ? sources.SelectedStore() : nullptr;
    const std::int64_t now = sources.UtcNow ? sources.UtcNow() : BoardsSystemUtc();
    const bool allowed = SupportsLeaderboards() && !_closing && !IsTransitionInProgress() && _accountReady &&
                         snapshot != nullptr && snapshot->Role() == ZadEziLobbyRole::Host && runtime &&
                         runtime->RouterReady && configuration != nullptr &&
                         configuration->CanSubmit(store, owner, now);
    if (!allowed) {
        state.ScoreSubmission.Reset();
        return;
    }
    if (!network) return;
    const auto sessions =
        sources.StoreDaySessions ? sources.StoreDaySessions() : std::vector<IZadEziStoreDaySession*>{};
    const auto first = std::find_if(sessions.begin(), sessions.end(), [](auto* session) { return session != nullptr; });
    if (first == sessions.end()) return;
    const auto revenue = (*first)->Revenue();
    if (!revenue || revenue->LastDay == 0 || !EnsureLeaderboards()) return;
    state.ScoreSubmission.Tick(configuration, store, owner, true, network, state.Leaderboards.get(), revenue->LastDay,
                               revenue->BestDayCents, revenue->TotalCents);
}

void ZadEziApplicationController::ResetLeaderboardSubmission() {
    if (_disposed) {
        _services->ScoreSubmission.Dispose();
    } else {
        _services->ScoreSubmission.Reset();
    }
}

void ZadEziApplicationController::CloseLeaderboards() {
    auto& state = *_services;
    if (state.Sources.CloseLeaderboardPanel) state.Sources.CloseLeaderboardPanel();
    if (auto service = std::exchange(state.Leaderboards, nullptr)) service->Dispose();
}

Leaderboards::IGameLeaderboardService* ZadEziApplicationController::LeaderboardService() const noexcept {
    return _services->Leaderboards.get();
}

const Leaderboards::LeaderboardSubmission& ZadEziApplicationController::ScoreSubmission() const noexcept {
    return _services->ScoreSubmission;
}

// ---- gift codes ----

bool ZadEziApplicationController::GiftLobbyActive() const {
    const auto& sources = _services->Sources;
    if (_disposed || _closing || _loggingOut || IsTransitionInProgress()) return false;
    if (sources.GameplayLoadStarted && sources.GameplayLoadStarted()) return false;
    if (sources.GameplayPresentationActive && sources.GameplayPresentationActive()) return false;
    return _personalAccount != nullptr && !_personalAccount->InRoom();
}

void ZadEziApplicationController::TickAccountGifts() {
    auto& state = *_services;
    const double now = _options.RealTime();
    if (now < state.GiftTickAt) return;
    state.GiftTickAt = now + BoardsGiftTickSeconds;
    auto* gifts = _personalAccount ? _personalAccount->Gifts() : nullptr;
    if (gifts != nullptr) {
        try {
            gifts->ProcessLobbyRewards();
        } catch (const std::exception& failure) {
            Log(std::string("[ZadEziAccount] gift rewards failed: ") + failure.what());
        }
    }
    if (!GiftLobbyActive()) {
        UnbindAccountGiftView();
        return;
    }
    // Only the panel the UI root holds now is touched: a closed one may be gone.
    auto* panel = state.Sources.SettingsPanel ? state.Sources.SettingsPanel() : nullptr;
    if (panel != state.GiftView) {
        UnbindAccountGiftView();
        if (panel != nullptr) {
            state.GiftView = panel;
            state.GiftSubscription =
                panel->GiftRequested().Subscribe([this](const std::string& code) { RedeemAccountGift(code); });
        }
    }
    if (panel != nullptr && gifts != nullptr) panel->PresentLobbyGifts(*gifts);
}

void ZadEziApplicationController::UnbindAccountGiftView() {
    _services->GiftSubscription.Reset();
    _services->GiftView = nullptr;
}

void ZadEziApplicationController::RedeemAccountGift(const std::string& code) {
    if (!NetworkAvailable()) {
        ServiceTip(GiftNeedsNetworkText);
        return;
    }
    auto* gifts = _personalAccount ? _personalAccount->Gifts() : nullptr;
    if (gifts == nullptr || !GiftLobbyActive()) return;
    (void)RedeemAccountGiftAsync(code);  // the gift service shows the outcome in the gift area
}

Task<void> ZadEziApplicationController::RedeemAccountGiftAsync(std::string code) {
    const auto alive = _alive;
    std::string failure;
    try {
        co_await _personalAccount->Gifts()->RedeemAsync(std::move(code));
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown";
    }
    if (!failure.empty() && *alive) Log("[ZadEziAccount] gift redemption failed: " + failure);
}

}  // namespace Quorvane::Pellowick::App::Controller
