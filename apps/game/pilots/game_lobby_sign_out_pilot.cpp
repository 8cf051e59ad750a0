// The sign-out pilot (development builds, a test's input script): PELLOWICK_LOBBY_PILOT_SIGN_OUT=1 signs in on the
// landing page, opens the settings from the lobby's 设置 button, presses 退出登录 and confirms it, and once the
// lobby is signed out presses 登录 again. With PELLOWICK_LOBBY_PILOT_STORE_SIGN_OUT_WHEN=FILE it signs out once
// more, from the store's own settings panel, once a room's store is on screen and FILE is there: the store's 设置
// (the mouse freed with Escape first), 退出登录, confirmed; the store is left through its departure, and back on
// the landing page signed out it presses 登录 again. Every click goes through the window as a player's mouse;
// every step is a line on stdout: "pellowick-game: lobby: pilot: ...".

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "pilots/game_input_pilot.hpp"
#include "lobby/game_lobby.hpp"
#include "room/game_room_composition.hpp"
#include "presentation/settings/settings_presenter.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

void PilotSay(const char* line) {
    std::printf("pellowick-game: lobby: pilot: %s\n", line);
    std::fflush(stdout);
}

// The file whose presence starts the sign-out from the store's settings; empty: none is asked for.
std::filesystem::path StoreSignOutWhen() {
    const char* when = std::getenv("PELLOWICK_LOBBY_PILOT_STORE_SIGN_OUT_WHEN");
    return when != nullptr ? std::filesystem::path(when) : std::filesystem::path();
}

// The open panel's button `name`, or null.
Engine::Button* PanelButton(const Settings::SettingsPanelView* panel, std::string_view name) {
    if (panel == nullptr || !panel->IsOpen()) return nullptr;
    for (auto* button : panel->Object().GetComponentsInChildren<Engine::Button>(true)) {
        if (button->Object().Name() == name) return button;
    }
    return nullptr;
}

}  // namespace

void GameLobby::SignOutPilotStep() {
    if (_pilotHands && !_pilotHands->Idle()) return;  // the last click lands first
    const auto& parts = _screens->Parts();
    auto* panel = _settingsPresenter ? _settingsPresenter->Panel() : nullptr;
    const auto named = [panel](std::string_view name) { return PanelButton(panel, name); };
    const bool settled = !_controller->LoginBusy() && !_controller->IsTransitionInProgress();
    // The store's settings while a room's store is on screen.
    auto* room = Rooms();
    auto* store = room != nullptr && room->GameplayLoaded() ? room->SettingsPanel() : nullptr;
    const auto storeNamed = [store](std::string_view name) {
        return PanelButton(store != nullptr ? store->Presenter().Panel() : nullptr, name);
    };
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
        case SignOutPilotDone: {
            // In the store, once asked: its 设置 on the HUD (the mouse is the world's until Escape frees it).
            const auto when = StoreSignOutWhen();
            std::error_code missing;
            if (store == nullptr || when.empty() || !std::filesystem::exists(when, missing)) break;
            if (store->PanelOpen()) {
                PilotSay("the store's settings are open");
                ++_signOutPilotStage;
            } else if (auto* pointer = GamePilotStore(*room).Pointer(); pointer != nullptr && pointer->Captured()) {
                if (_pilotHands) _pilotHands->Tap(Engine::Key::Escape);
            } else if (auto* launcher = store->Presenter().Launcher();
                       launcher != nullptr &&
                       PilotClick(launcher->Object().GetComponentInChildren<Engine::Button>(true))) {
                PilotSay("pressed the store's 设置");
            }
            break;
        }
        case SignOutPilotDone + 1:
            if (PilotClick(storeNamed("Logout"))) {
                PilotSay("pressed the store's 退出登录");
                ++_signOutPilotStage;
            }
            break;
        case SignOutPilotDone + 2:
            if (PilotClick(storeNamed("Confirm"))) {
                PilotSay("confirmed the store's 退出登录");
                ++_signOutPilotStage;
            }
            break;
        case SignOutPilotDone + 3:
            // The store left through its departure, the lobby is signed out on its landing page.
            if (!SignedIn() && settled && _controller->RuntimeHandle() == nullptr &&
                _screens->Page() == App::LobbyView::MenuPage::Home && PilotClick(parts.LoginButton)) {
                PilotSay("pressed sign-in again on the landing page after the store");
                ++_signOutPilotStage;
            }
            break;
        case SignOutPilotDone + 4:
            if (SignedIn() && settled) {
                PilotSay("signed in again after the store");
                ++_signOutPilotStage;
            }
            break;
        default:
            break;
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
