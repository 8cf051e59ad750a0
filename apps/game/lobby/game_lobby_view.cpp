/*
 * Adapts the lobby's screens to the view the controller works with. Requests go up from the
 * screens' events to this object's own, through subscriptions made once in the constructor, and
 * state goes down as plain calls on the screens. The transition overlay sits apart on the UI root:
 * showing it also marks the screens as covered, and closing it ends in FinishTransition, which
 * lifts that mark.
 */
#include "lobby/game_lobby_view.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/lobby_view/lobby_transition_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Raises `to` on every `from`.
template <class... From, class... To>
Foundation::Subscription Forward(Foundation::Event<From...>& from, Foundation::Event<To...>& to) {
    // Converts each value to the target event's argument type, so the two events need the same
    // number of arguments but not the same types. `to` is captured by reference and must outlive
    // the subscription.
    return from.Subscribe([&to](From... values) { to.Raise(To(values)...); });
}

}  // namespace

GameLobbyView::GameLobbyView(App::LobbyView::ZadEziLobbyView& view, Ui::InGameUiRoot* root)
    : _view(&view), _root(root) {
    // Each screen event is tied to the event of the same name in _events. A new request needs its
    // own line here, or it never reaches the controller.
    auto& screens = *_view;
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
    _forwards.push_back(Forward(screens.StoresRequested, _events.StoresRequested));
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

void GameLobbyView::ShowLanding(const std::string& error) {
    // What the player is told on the way back (a lost room's cause, a failed start) goes to the log as one line.
    if (!error.empty()) {
        // Works on a copy: the log gets "a b" for "a\nb", while the page below still receives the
        // text with its line breaks.
        std::string line = error;
        for (auto& c : line) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        std::printf("pellowick-game: lobby: the landing page says: %s\n", line.c_str());
        std::fflush(stdout);
    }
    _view->ShowLanding(error);
}

void GameLobbyView::SetBusy(bool busy, const std::string& status) { _view->SetBusy(busy, status); }

void GameLobbyView::SetPlatformCapabilities(bool supportsLeaderboards, const std::string& emptyFriendsMessage,
                                            bool supportsInvitations) {
    // An empty message is passed as no message at all, not as an empty text to show.
    _view->SetPlatformCapabilities(
        supportsLeaderboards, emptyFriendsMessage.empty() ? std::nullopt : std::optional<std::string>(emptyFriendsMessage),
        supportsInvitations);
}

void GameLobbyView::SetSignInState(bool ready, bool busy) { _view->SetLoginState(ready, busy); }

void GameLobbyView::EnableSignInCampaign() { _view->EnableSignInCampaign(); }

void GameLobbyView::SetLobbyCameraMotion(bool enabled) { _view->SetCameraMotion(enabled); }

void GameLobbyView::SetDirectoryAccount(const std::optional<std::string>& openId) { _view->SetDirectoryAccount(openId); }

void GameLobbyView::ShowTransientError(const std::string& text) { _view->ShowTransientError(text); }

void GameLobbyView::ShowPersonalSaveDialog(
    const std::optional<Features::Personal::Sync::PersonalSaveConflict>& conflict, const std::string& message) {
    _view->ShowPersonalSaveDialog(conflict, message);
}

// The screens are marked covered even when there is no root to draw the overlay on;
// CloseTransition lifts the mark in that case too.
void GameLobbyView::ShowTransition(const std::string& text, bool cancellable) {
    _view->SetTransitionCovered(true);
    if (_root == nullptr || !_root->IsInitialized()) return;
    auto& overlay = _root->Show<App::LobbyView::LobbyTransitionView>();
    // Without cancelling there is neither a button text nor a callback, so the player cannot raise
    // an exit from this overlay.
    if (!cancellable) {
        overlay.Present(text, std::nullopt, std::nullopt, nullptr, true, nullptr);
        return;
    }
    // Cancelling is the only answer offered, so its bool is ignored and it becomes an exit
    // request. The weak pointer guards `this`, as the overlay belongs to the root and may call
    // back after this object is gone.
    overlay.Present(text, std::string("取消"), std::nullopt, [this, alive = std::weak_ptr<int>(_alive)](bool) {
        if (!alive.expired()) _events.ExitRequested.Raise();
    }, true,
                    nullptr);
}

// An open overlay is dismissed first and the rest waits for its callback, so the screens stay
// covered until then. With `immediately`, or with no open overlay, FinishTransition runs at once.
void GameLobbyView::CloseTransition(bool immediately) {
    App::LobbyView::LobbyTransitionView* overlay = nullptr;
    if (!immediately && _root != nullptr && _root->IsInitialized() && _root->TryGet(overlay) && overlay->IsOpen()) {
        // The dismissal may end after this object is destroyed; the callback then does nothing.
        overlay->Dismiss([this, alive = std::weak_ptr<int>(_alive)] {
            if (!alive.expired()) FinishTransition();
        });
        return;
    }
    FinishTransition();
}

// Closes the overlay before uncovering the screens. The root is checked again because this may run
// later, from the dismissal's callback.
void GameLobbyView::FinishTransition() {
    if (_root != nullptr && _root->IsInitialized()) _root->Close<App::LobbyView::LobbyTransitionView>();
    _view->SetTransitionCovered(false);
}

// The local setting goes in first, so the browser opens with it already in place.
void GameLobbyView::ShowRoomBrowser(bool local) {
    _view->SetLocalMultiplayer(local);
    _view->ShowRoomBrowser();
}

void GameLobbyView::SetDirectoryMode(bool friends) { _view->SetDirectoryMode(friends); }

void GameLobbyView::SetDirectoryRefreshing(bool refreshing) { _view->SetDirectoryRefreshing(refreshing); }

void GameLobbyView::SetDirectoryRefreshError(const std::string& message) {
    // An empty message means no error and reaches the view as nullopt.
    _view->SetDirectoryRefreshError(message.empty() ? std::nullopt : std::optional<std::string>(message));
}

bool GameLobbyView::IsRoomBrowserVisible() const { return _view->IsRoomBrowserVisible(); }

bool GameLobbyView::IsEditingHostAddress() const { return _view->IsEditingRoomAddress(); }

void GameLobbyView::RenderDirectory(const std::vector<Networking::ZadEzi::ZadEziRoomListing>& rooms, bool hasMore) {
    _view->RenderDirectory(rooms, hasMore);
}

void GameLobbyView::PresentCoupons(const std::string& balance, bool earning, bool milestone) {
    _view->PresentCoupons(balance, earning, milestone);
}

// Asks the player to accept or decline; an empty `decline` leaves a single button. The screens are
// covered here and not uncovered on the answer, so CloseTransition has to follow.
void GameLobbyView::ShowTransitionChoice(const std::string& text, const std::string& accept,
                                         const std::string& decline, std::function<void(bool)> answer) {
    // Nobody can be asked without a root, so the answer is "declined" at once, before anything is
    // covered, and the caller is not left waiting.
    if (_root == nullptr || !_root->IsInitialized()) {
        if (answer) answer(false);
        return;
    }
    _view->SetTransitionCovered(true);
    std::string line = text;
    for (auto& c : line) {
        if (c == '\n') c = ' ';
    }
    // Logs the choices as "[accept / decline]", or "[accept]" when there is nothing to decline.
    std::printf("pellowick-game: lobby: asks: %s [%s%s]\n", line.c_str(), accept.c_str(),
                decline.empty() ? "" : (" / " + decline).c_str());
    std::fflush(stdout);
    auto& overlay = _root->Show<App::LobbyView::LobbyTransitionView>();
    // `answer` goes to the overlay as it is, without the lifetime guard used in ShowTransition:
    // whatever it captures is the caller's to keep alive.
    overlay.Present(text, accept, decline.empty() ? std::nullopt : std::optional<std::string>(decline),
                    std::move(answer), false, nullptr);
}

void GameLobbyView::RenderLobby(const App::Runtime::ZadEziLobbySnapshot& snapshot) { _view->Render(snapshot); }

bool GameLobbyView::PublicRoomRequested() const { return _view->RequestedPublicRoom(); }

bool GameLobbyView::FriendsRoomRequested() const { return _view->RequestedFriendsRoom(); }

}  // namespace Quorvane::Pellowick::Apps::Game
