#pragma once

// The lobby view as the application controller sees it: the port the controller drives, over the real lobby
// screens on the lobby scene's UI root. The two differ in small ways (the sign-in state's name, an optional
// empty-friends text, the camera motion's name, the argument types of the text events); this bridges them, so
// that the screens know nothing of the controller.

#include <string>
#include <vector>

#include "app/controller/zadezi_lobby_view_port.hpp"
#include "app/lobby_view/zadezi_lobby_view.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameLobbyView final : public App::Controller::IZadEziLobbyView {
public:
    // `view` must outlive this (it lives on the lobby scene's UI root, which outlives the controller).
    explicit GameLobbyView(App::LobbyView::ZadEziLobbyView& view);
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
    App::Controller::ZadEziLobbyViewEvents& Events() override { return _events; }

    // The screens themselves, for the store page and the sign-in the game drives.
    App::LobbyView::ZadEziLobbyView& Screens() noexcept { return *_view; }

private:
    App::LobbyView::ZadEziLobbyView* _view;
    App::Controller::ZadEziLobbyViewEvents _events;
    std::vector<Foundation::Subscription> _forwards;
};

}  // namespace Quorvane::Pellowick::Apps::Game
