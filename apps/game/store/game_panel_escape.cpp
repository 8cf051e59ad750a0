/*
 * Turns one frame's Escape press into at most one step back on a UI root. The panels are tried in
 * a fixed order and the first open one takes the press and returns, so two open panels need two
 * presses. The result tells the caller whether the press was used.
 */
#include "store/game_panel_escape.hpp"

#include <cstdio>

#include "app/lobby_view/leaderboard_panel_view.hpp"
#include "features/events/ui/radio_panel_view.hpp"
#include "features/personal/ui/wardrobe_scene.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Looks for a press among the frame's key events; a release does not count, and several presses in
// one frame act as one.
bool EscapePressed(const Engine::InputSystem& input) {
    for (const auto& key : input.FrameKeyEvents()) {
        if (key.Key == Engine::Key::Escape && key.Down) return true;
    }
    return false;
}

void Say(const char* line) {
    std::printf("pellowick-game: %s\n", line);
    // Flushed at once, so the line appears without delay even when stdout is a pipe or a file.
    std::fflush(stdout);
}

}  // namespace

bool CloseOnEscape(const Engine::InputSystem& input, Ui::InGameUiRoot& root) {
    if (!root.IsInitialized() || !EscapePressed(input)) return false;
    Features::RewardedAds::UI::CouponWelfareView* coupons = nullptr;
    if (root.TryGet(coupons) && coupons->IsOpen()) {
        // The warning is tested before the dialog, so with both up the first press cancels only
        // the warning.
        if (coupons->WarningShown()) {
            coupons->CancelMilestoneWarning();
        } else if (coupons->DialogShown()) {
            coupons->HideDialog();
        } else {
            root.Close<Features::RewardedAds::UI::CouponWelfareView>();
            Say("Escape closed the coupon panel");
        }
        return true;
    }
    Features::Radio::Client::RadioPanelView* radio = nullptr;
    if (root.TryGet(radio) && radio->IsOpen()) {
        root.Close<Features::Radio::Client::RadioPanelView>();
        Say("Escape closed the radio");
        return true;
    }
    Features::Personal::Client::WardrobePanelScreen* wardrobe = nullptr;
    if (root.TryGet(wardrobe) && wardrobe->IsOpen()) {
        root.Close<Features::Personal::Client::WardrobePanelScreen>();
        Say("Escape closed the wardrobe");
        return true;
    }
    App::LobbyView::LeaderboardPanelView* boards = nullptr;
    if (root.TryGet(boards) && boards->IsOpen()) {
        root.Close<App::LobbyView::LeaderboardPanelView>();
        Say("Escape closed the leaderboards");
        return true;
    }
    return false;
}

}  // namespace Quorvane::Pellowick::Apps::Game
