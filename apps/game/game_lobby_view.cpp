/*
 * Joins the controller's port to the lobby screens in both directions. Calls on the port go
 * straight to the screens, with a conversion where the signatures differ. The screens' events are
 * raised again on the event set that Events() hands out, through subscriptions made once in the
 * constructor and kept with the view.
 */
#include "game_lobby_view.hpp"

#include <optional>

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Raises `to` on every `from`.
template <class... From, class... To>
Foundation::Subscription Forward(Foundation::Event<From...>& from, Foundation::Event<To...>& to) {
    // Both packs expand together, so the two events must carry the same number of values; each is
    // converted explicitly to the target's type. `to` is held by reference and must outlive the
    // subscription.
    return from.Subscribe([&to](From... values) { to.Raise(To(values)...); });
}

}  // namespace

// The forwards refer to this object's own `_events`, so a copy's subscriptions would still raise
// on the original. `_events` is declared before `_forwards` and is therefore destroyed after it.
GameLobbyView::GameLobbyView(App::LobbyView::ZadEziLobbyView& view) : _view(&view) {
    auto& screens = *_view;
    // An event without a line here does not reach Events(), so a new screen event needs its own
    // forward.
    _forwards.push_back(Forward(screens.SinglePlayerRequested, _events.SinglePlayerRequested));
    _forwards.push_back(Forward(screens.LoginRequested, _events.LoginRequested));
    _forwards.push_back(Forward(screens.CouponsRequested, _events.CouponsRequested));
    _forwards.push_back(Forward(screens.BrowseRequested, _events.BrowseRequested));
    _forwards.push_back(Forward(screens.MultiplayerModeRequested, _events.MultiplayerModeRequested));
    _forwards.push_back(Forward(screens.DirectoryModeRequested, _events.DirectoryModeRequested));
    _forwards.push_back(Forward(screens.RefreshRequested, _events.RefreshRequested));
    _forwards.push_back(Forward(screens.QuickMatchRequested, _events.QuickMatchRequested));
    _forwards.push_back(Forward(screens.CancelMatchRequested, _events.CancelMatchRequested));
    _forwards.push_back(Forward(screens.JoinListedRequested, _events.JoinListedRequested));
    _forwards.push_back(Forward(screens.BrowserBackRequested, _events.BrowserBackRequested));
    _forwards.push_back(Forward(screens.LeaderboardRequested, _events.LeaderboardRequested));
    _forwards.push_back(Forward(screens.CreateRequested, _events.CreateRequested));
    _forwards.push_back(Forward(screens.SettingsRequested, _events.SettingsRequested));
    _forwards.push_back(Forward(screens.JoinRequested, _events.JoinRequested));
    _forwards.push_back(Forward(screens.CopyRoomRequested, _events.CopyRoomRequested));
    _forwards.push_back(Forward(screens.InviteRequested, _events.InviteRequested));
    _forwards.push_back(Forward(screens.StartRequested, _events.StartRequested));
    _forwards.push_back(Forward(screens.ReadyRequested, _events.ReadyRequested));
    _forwards.push_back(Forward(screens.RetryRequested, _events.RetryRequested));
    _forwards.push_back(Forward(screens.ExitRequested, _events.ExitRequested));
    _forwards.push_back(Forward(screens.PersonalSaveChoiceRequested, _events.PersonalSaveChoiceRequested));
}

void GameLobbyView::ShowLanding(const std::string& error) { _view->ShowLanding(error); }

void GameLobbyView::SetBusy(bool busy, const std::string& status) { _view->SetBusy(busy, status); }

void GameLobbyView::SetPlatformCapabilities(bool supportsLeaderboards, const std::string& emptyFriendsMessage,
                                            bool supportsInvitations) {
    // The port marks a missing text with an empty string, the screens with nullopt. The text is
    // wrapped explicitly because the two branches of the conditional would otherwise have no
    // common type.
    _view->SetPlatformCapabilities(
        supportsLeaderboards, emptyFriendsMessage.empty() ? std::nullopt : std::optional<std::string>(emptyFriendsMessage),
        supportsInvitations);
}

// Only the name changes; the flags keep their order, ready before busy.
void GameLobbyView::SetSignInState(bool ready, bool busy) { _view->SetLoginState(ready, busy); }

void GameLobbyView::EnableSignInCampaign() { _view->EnableSignInCampaign(); }

void GameLobbyView::SetLobbyCameraMotion(bool enabled) { _view->SetCameraMotion(enabled); }

}  // namespace Quorvane::Pellowick::Apps::Game
