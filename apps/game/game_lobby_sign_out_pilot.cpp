// The sign-out pilot (development builds, a test's input script): PELLOWICK_LOBBY_PILOT_SIGN_OUT=1 signs in on the
// landing page, opens the settings from the lobby's 设置 button, presses 退出登录 and confirms it, and once the
// lobby is signed out presses 登录 again. Every click goes through the window as a player's mouse; every step is a
// line on stdout: "pellowick-game: lobby: pilot: ...".

#include <cstdio>
#include <string_view>

#include "game_lobby.hpp"
#include "presentation/settings/settings_presenter.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

void PilotSay(const char* line) {
    std::printf("pellowick-game: lobby: pilot: %s\n", line);
    std::fflush(stdout);
}

}  // namespace

void GameLobby::SignOutPilotStep() {
    if (_pilotHands && !_pilotHands->Idle()) return;  // the last click lands first
    const auto& parts = _screens->Parts();
    auto* panel = _settingsPresenter ? _settingsPresenter->Panel() : nullptr;
    const auto named = [panel](std::string_view name) -> Engine::Button* {
        if (panel == nullptr || !panel->IsOpen()) return nullptr;
        for (auto* button : panel->Object().GetComponentsInChildren<Engine::Button>(true)) {
            if (button->Object().Name() == name) return button;
        }
        return nullptr;
    };
    const bool settled = !_controller->LoginBusy() && !_controller->IsTransitionInProgress();
    switch (_signOutPilotStage) {
        case 0:
            if (!SignedIn() && settled && PilotClick(parts.LoginButton)) {
                PilotSay("pressed sign-in");
                ++_signOutPilotStage;
            }
            break;
        case 4:
            // Signed out, the lobby is back on its landing page with 登录 ready.
            if (!SignedIn() && settled && _screens->Page() == App::LobbyView::MenuPage::Home &&
                PilotClick(parts.LoginButton)) {
                PilotSay("pressed sign-in again on the landing page");
                ++_signOutPilotStage;
            }
            break;
        case 1:
            if (SignedIn() && settled && PilotClick(parts.SettingsButton)) {
                PilotSay("pressed 设置");
                ++_signOutPilotStage;
            }
            break;
        case 2:
            if (PilotClick(named("Logout"))) {
                PilotSay("pressed 退出登录");
                ++_signOutPilotStage;
            }
            break;
        case 3:
            // The panel asks first ("退出登录？"); confirmed, the sign-out runs.
            if (PilotClick(named("Confirm"))) {
                PilotSay("confirmed 退出登录");
                ++_signOutPilotStage;
            }
            break;
        case 5:
            if (SignedIn() && settled) {
                PilotSay("signed in again");
                ++_signOutPilotStage;
            }
            break;
        default:
            break;
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
