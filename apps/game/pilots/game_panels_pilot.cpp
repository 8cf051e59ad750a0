/*
 * Runs a small state machine from one render-slot callback: each frame it looks at whether the
 * awaited panel is open or closed, then moves to the next phase or presses again. A phase changes
 * only through Next, which also restarts the step's clock, the press throttle and the Escape flag.
 * Clicks and keys are queued in _input and flushed at the end of the frame, and SetStore supplies
 * the store the coupon phases wait for.
 */
#include "pilots/game_panels_pilot.hpp"

#include <cstdio>

#include "app/lobby_view/leaderboard_panel_view.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {

GamePanelsPilot::GamePanelsPilot(Engine::EngineInstance& engine, SDL_Window* window, GameLobby& lobby)
    : _engine(engine), _lobby(lobby), _input(engine, window) {
    // Set before the first frame: measured from the field's 0.0, a pilot built more than 30 s into
    // the run would give up at once.
    _phaseStartedAt = Now();
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Render, [this] { Frame(); });
}

double GamePanelsPilot::Now() const { return _engine.Time().RealtimeSinceStartup(); }

void GamePanelsPilot::SetStore(std::optional<GamePilotStore> store) {
    // A store is taken only in OpenCoupons, but nullopt passes in every phase, so a store that
    // went away is dropped whenever that happens.
    if (store && _phase != Phase::OpenCoupons) return;  // only the first store is played
    _store = store;
    _phaseStartedAt = Now();
}

// Throttle shared by clicks and Escape taps. A true answer already counts as a press, so ask only
// when about to act. A negative _lastPress means none in this phase: the first call passes. With
// 1.5 s, a press at 10.0 refuses 11.4 and allows 11.5.
bool GamePanelsPilot::Every(double seconds) {
    const double now = Now();
    if (_lastPress >= 0.0 && now - _lastPress < seconds) return false;
    _lastPress = now;
    return true;
}

void GamePanelsPilot::Next(Phase phase, std::string_view said) {
    // A string_view need not end in a null character, so its length is passed to printf.
    std::printf("pellowick-game: panels pilot: %.*s\n", static_cast<int>(said.size()), said.data());
    std::fflush(stdout);
    _phase = phase;
    _phaseStartedAt = Now();
    _lastPress = -1.0;
    _escapeSent = false;
}

void GamePanelsPilot::Press(const Engine::Selectable* button) {
    if (button == nullptr || !_input.Idle()) return;
    // While the world holds the mouse only Escape is sent; the click waits for a later frame that
    // finds the pointer free.
    if (_store && _store->Pointer() != nullptr && _store->Pointer()->Captured()) {
        if (Every(1.0)) _input.Tap(Engine::Key::Escape);
        return;
    }
    if (Every(1.5)) {
        if (const auto at = _input.ScreenPointOf(*button, nullptr)) _input.Click(*at);
    }
}

const Engine::Selectable* GamePanelsPilot::CloseButtonOf(const Ui::UiView* panel) {
    if (panel == nullptr) return nullptr;
    for (auto* button : panel->Object().GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name() == "Close") return button;
    }
    return nullptr;
}

const Ui::UiView* GamePanelsPilot::Boards() const {
    App::LobbyView::LeaderboardPanelView* view = nullptr;
    auto* root = _lobby.UiRoot();
    // The order matters: view is still null until TryGet succeeds, so IsOpen must come after it.
    return root != nullptr && root->TryGet(view) && view->IsOpen() ? view : nullptr;
}

const Ui::UiView* GamePanelsPilot::Coupons() const {
    Features::RewardedAds::UI::CouponWelfareView* view = nullptr;
    auto* root = _store && _store->Present() ? _store->Scene().UiRoot : nullptr;
    return root != nullptr && root->TryGet(view) && view->IsOpen() ? view : nullptr;
}

const Engine::Selectable* GamePanelsPilot::CouponButton() const {
    auto* hud = _store ? _store->Hud() : nullptr;
    if (hud == nullptr) return nullptr;
    for (auto* button : hud->View().Object().GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name() == "CouponButton") return button;
    }
    return nullptr;
}

void GamePanelsPilot::Frame() {
    auto* screens = _lobby.Screens();
    const Engine::Selectable* boardsButton = screens != nullptr ? screens->Parts().LeaderboardButton : nullptr;
    switch (_phase) {
        case Phase::OpenBoards:
        case Phase::ReopenBoards:
            if (!_lobby.SignedIn()) {
                _phaseStartedAt = Now();  // the sign-in has its own time
            } else if (Boards() != nullptr) {
                const bool first = _phase == Phase::OpenBoards;
                Next(first ? Phase::CloseBoards : Phase::EscapeBoards,
                     first ? "the leaderboards are open; pressing 关闭" : "the leaderboards are open again; pressing Escape");
            } else {
                Press(boardsButton);
            }
            break;
        case Phase::CloseBoards:
            // Looked at before pressing, so once a click has closed the panel no further one
            // follows.
            if (Boards() == nullptr) {
                Next(Phase::ReopenBoards, "关闭 closed the leaderboards; pressing 排行榜 again");
            } else {
                Press(CloseButtonOf(Boards()));
            }
            break;
        case Phase::EscapeBoards:
            if (!_escapeSent) {
                // Tap's answer is kept: a refused key is tried again next frame, an accepted one
                // is not repeated in this phase.
                _escapeSent = _input.Tap(Engine::Key::Escape);
            } else if (_input.Idle() && Boards() == nullptr) {
                Next(Phase::OpenCoupons, "Escape closed the leaderboards");
            }
            break;
        case Phase::OpenCoupons:
        case Phase::ReopenCoupons:
            if (!_store) {
                _phaseStartedAt = Now();  // the lobby pilot's way into the store has its own time
            } else if (Coupons() != nullptr) {
                const bool first = _phase == Phase::OpenCoupons;
                Next(first ? Phase::CloseCoupons : Phase::EscapeCoupons,
                     first ? "the coupon panel is open; pressing 关闭" : "the coupon panel is open again; pressing Escape");
            } else {
                Press(CouponButton());
            }
            break;
        case Phase::CloseCoupons:
            if (Coupons() == nullptr) {
                Next(Phase::ReopenCoupons, "关闭 closed the coupon panel; pressing 优惠券 again");
            } else {
                Press(CloseButtonOf(Coupons()));
            }
            break;
        case Phase::EscapeCoupons:
            if (!_escapeSent) {
                _escapeSent = _input.Tap(Engine::Key::Escape);
            } else if (_input.Idle() && Coupons() == nullptr) {
                Next(Phase::Done, "Escape closed the coupon panel");
            }
            break;
        case Phase::Done:
        case Phase::GaveUp:
            break;
    }
    // Checked after the switch, so a step completed in this frame has already restarted its clock.
    // Giving up makes both LobbyDone and StoreDone true, since GaveUp comes last in Phase.
    if (_phase != Phase::Done && _phase != Phase::GaveUp && Now() - _phaseStartedAt > StepSeconds) {
        Next(Phase::GaveUp, "a step did not come about in time; giving up");
    }
    _input.Flush();
}

}  // namespace Quorvane::Pellowick::Apps::Game
