#pragma once

// The lobby view as the application controller sees it: the port the controller drives, over the real lobby
// screens on the lobby scene's UI root. The two differ in small ways (the sign-in state's name, an optional
// empty-friends text, the camera motion's name, the argument types of the text events); this bridges them, so
// that the screens know nothing of the controller.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/zadezi_lobby_view_port.hpp"
#include "app/lobby_view/zadezi_lobby_view.hpp"
#include "core/foundation/event.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameLobbyView final : public App::Controller::IZadEziLobbyView {
public:
    // `view` must outlive this (it lives on the lobby scene's UI root, which outlives the controller); `root`
    // (that UI root, or null) shows the transition overlay.
    explicit GameLobbyView(App::LobbyView::ZadEziLobbyView& view, Ui::InGameUiRoot* root = nullptr);
    GameLobbyView(const GameLobbyView&) = delete;
    GameLobbyView& operator=(const GameLobbyView&) = delete;

    void ShowLanding(const std::string& error) override;
    void SetBusy(bool busy, const std::string& status) override;
    // An empty `emptyFriendsMessage` keeps the screens' own text.
    void SetPlatformCapabilities(bool supportsLeaderboards, const std::string& emptyFriendsMessage,
                                 bool supportsInvitations) override;
    void SetSignInState(bool ready, bool busy) override;
    void EnableSignInCampaign() override;
    void SetLobbyCameraMotion(bool enabled) override;
    void SetDirectoryAccount(const std::optional<std::string>& openId) override;
    void ShowTransientError(const std::string& text) override;
    void ShowPersonalSaveDialog(const std::optional<Features::Personal::Sync::PersonalSaveConflict>& conflict,
                                const std::string& message) override;
    void SetPersonalSaveStatus(const std::string& status) override { _view->SetPersonalSaveStatus(status); }
    // The overlay covers the screens; its cancel button ("取消") asks to leave, as the exit button does.
    void ShowTransition(const std::string& text, bool cancellable) override;
    void CloseTransition(bool immediately) override;
    void ShowRoomBrowser(bool local) override;
    void SetDirectoryMode(bool friends) override;
    void SetDirectoryRefreshing(bool refreshing) override;
    void SetDirectoryRefreshError(const std::string& message) override;
    bool IsRoomBrowserVisible() const override;
    bool IsEditingHostAddress() const override;
    void RenderDirectory(const std::vector<Networking::ZadEzi::ZadEziRoomListing>& rooms, bool hasMore) override;
    void PresentCoupons(const std::string& balance, bool earning, bool milestone) override;
    // The overlay's question with its answers; a question while no UI root is up answers "no" at once.
    void ShowTransitionChoice(const std::string& text, const std::string& accept, const std::string& decline,
                              std::function<void(bool)> answer) override;
    void RenderLobby(const App::Runtime::ZadEziLobbySnapshot& snapshot) override;
    bool PublicRoomRequested() const override;
    bool FriendsRoomRequested() const override;
    App::Controller::ZadEziLobbyViewEvents& Events() override { return _events; }

    // The screens themselves, for the store page and the sign-in the game drives.
    App::LobbyView::ZadEziLobbyView& Screens() noexcept { return *_view; }

private:
    void FinishTransition();

    App::LobbyView::ZadEziLobbyView* _view;
    Ui::InGameUiRoot* _root;
    App::Controller::ZadEziLobbyViewEvents _events;
    std::vector<Foundation::Subscription> _forwards;
    // The overlay's callbacks may outlive this: they check the token first.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace Quorvane::Pellowick::Apps::Game
