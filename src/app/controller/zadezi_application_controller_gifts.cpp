/*
 * Runs the account's lobby gift rewards and lets the settings panel redeem gift codes. A throttled
 * tick first drives the gift service, then compares the panel held by the UI root with the bound
 * one and moves the subscription when they differ. A code raised by the panel passes through
 * Redeem into a coroutine that awaits the gift service. The lobby condition is tested at binding
 * and again at redemption, since the state can change in between.
 */
#include "app/controller/zadezi_application_controller_gifts.hpp"

#include <exception>
#include <utility>

#include "app/controller/zadezi_application_controller.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::Task;

namespace {

constexpr double GiftTickSeconds = 0.5;

}  // namespace

ZadEziControllerGifts::ZadEziControllerGifts(ZadEziApplicationController& controller) : _controller(controller) {}

// An unset gameplay callback counts as "not playing", so it does not block the lobby.
bool ZadEziControllerGifts::LobbyActive() const {
    const auto& sources = _controller.ServiceSources();
    if (_controller.IsDisposed() || _controller.IsClosing() || _controller.LoggingOut() ||
        _controller.IsTransitionInProgress()) {
        return false;
    }
    if (sources.GameplayLoadStarted && sources.GameplayLoadStarted()) return false;
    if (sources.GameplayPresentationActive && sources.GameplayPresentationActive()) return false;
    const auto* personal = _controller.PersonalAccount();
    return personal != nullptr && !personal->InRoom();
}

void ZadEziControllerGifts::Tick() {
    const double now = _controller.Settings().RealTime();
    if (now < _tickAt) return;
    // Set before the work, so a failing tick also waits: a run at 10.0 makes calls before 10.5
    // return at once.
    _tickAt = now + GiftTickSeconds;
    auto* personal = _controller.PersonalAccount();
    auto* gifts = personal != nullptr ? personal->Gifts() : nullptr;
    if (gifts != nullptr) {
        // Rewards are processed before the lobby test, so they also run outside it. A standard
        // exception is logged here and the panel is still updated.
        try {
            gifts->ProcessLobbyRewards();
        } catch (const std::exception& failure) {
            _controller.Log(std::string("[ZadEziAccount] gift rewards failed: ") + failure.what());
        }
    }
    if (!LobbyActive()) {
        Unbind();
        return;
    }
    // Only the panel the UI root holds now is touched: a closed one may be gone.
    const auto& sources = _controller.ServiceSources();
    auto* panel = sources.SettingsPanel ? sources.SettingsPanel() : nullptr;
    // Only the addresses are compared; `_view` may point to a destroyed panel and must not be
    // dereferenced.
    if (panel != _view) {
        Unbind();
        if (panel != nullptr) {
            _view = panel;
            _subscription = panel->GiftRequested().Subscribe([this](const std::string& code) { Redeem(code); });
        }
    }
    if (panel != nullptr && gifts != nullptr) panel->PresentLobbyGifts(*gifts);
}

void ZadEziControllerGifts::Unbind() {
    _subscription.Reset();
    _view = nullptr;
}

void ZadEziControllerGifts::Redeem(const std::string& code) {
    if (!_controller.NetworkAvailable()) {
        _controller.ServiceTip(ZadEziApplicationController::GiftNeedsNetworkText);
        return;
    }
    auto* personal = _controller.PersonalAccount();
    auto* gifts = personal != nullptr ? personal->Gifts() : nullptr;
    if (gifts == nullptr || !LobbyActive()) return;
    (void)RedeemAsync(code);  // the gift service shows the outcome in the gift area
}

// The code is taken by value because the coroutine can outlive the caller's string.
Task<void> ZadEziControllerGifts::RedeemAsync(std::string code) {
    const auto alive = _controller._alive;
    std::string failure;
    try {
        // Redeem has checked the account and its gift service just before calling this.
        co_await _controller.PersonalAccount()->Gifts()->RedeemAsync(std::move(code));
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown";
    }
    // After the await the controller may be gone; `failure` is local, but Log needs `*alive`.
    if (!failure.empty() && *alive) _controller.Log("[ZadEziAccount] gift redemption failed: " + failure);
}

// ---- the controller's gift operations ----

bool ZadEziApplicationController::GiftLobbyActive() const { return _gifts->LobbyActive(); }
void ZadEziApplicationController::TickAccountGifts() { _gifts->Tick(); }
void ZadEziApplicationController::UnbindAccountGiftView() { _gifts->Unbind(); }
void ZadEziApplicationController::RedeemAccountGift(const std::string& code) { _gifts->Redeem(code); }

}  // namespace Quorvane::Pellowick::App::Controller
