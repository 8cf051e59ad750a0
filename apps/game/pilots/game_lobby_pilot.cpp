// The lobby's own pilots (development builds, a test's input script), installed by GameLobby::InstallPilots: the
// single-player road pressed to a store slot (--pwk-lobby-pilot=), PELLOWICK_LOBBY_PILOT_GIFT=CODE (sign in, 设置,
// the code typed and redeemed twice), PELLOWICK_LOBBY_PILOT_SIGN_OUT (game_lobby_sign_out_pilot.cpp) and the room
// pilot (game_lobby_room_pilot.cpp), one step of each a lobby frame. Every step is a line on stdout:
// "pellowick-game: lobby: ...".

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/input_field.hpp"
#include "lobby/game_lobby.hpp"
#include "pilots/game_lobby_room_pilot.hpp"
#include "presentation/settings/settings_presenter.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

void Say(const std::string& line) {
    std::printf("pellowick-game: lobby: %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

void GameLobby::InstallPilots() {
    if (!_development || !_profileLock) return;
    ReadRoomPilot();
    if (const char* code = std::getenv("PELLOWICK_LOBBY_PILOT_GIFT"); code != nullptr) _giftPilotCode = code;
    _signOutPilot = std::getenv("PELLOWICK_LOBBY_PILOT_SIGN_OUT") != nullptr;
    _pilotFrame = [this] { PilotFrame(); };
}

void GameLobby::PilotFrame() {
    if (_pilotSlot) PilotStep();
    if (_pilotHands) _pilotHands->Flush();
    // With the sign-out pilot too, the room's road starts once that one has signed in again.
    if (_roomPilot && _screens != nullptr && (!_signOutPilot || _signOutPilotStage >= SignOutPilotDone)) {
        RoomPilotStep();
    }
    if (!_giftPilotCode.empty() && _screens != nullptr) GiftPilotStep();
    if (_signOutPilot && _screens != nullptr) SignOutPilotStep();
}

void GameLobby::GiftPilotStep() {
    const auto press = [](Engine::Button* button) {
        if (button == nullptr || !button->CanBeUsed()) return false;
        button->Press();
        return true;
    };
    auto* panel = _settingsPresenter ? _settingsPresenter->Panel() : nullptr;
    const bool open = panel != nullptr && panel->IsOpen();
    const auto named = [panel]<typename T>(std::string_view name, T*) -> T* {
        for (T* part : panel->Object().GetComponentsInChildren<T>(true)) {
            if (part->Object().Name() == name) return part;
        }
        return nullptr;
    };
    switch (_giftPilotStage) {
        case 0:
            if (press(_screens->Parts().LoginButton)) {
                Say("pilot: pressed sign-in");
                ++_giftPilotStage;
            }
            break;
        case 1:
            if (SignedIn() && press(_screens->Parts().SettingsButton)) {
                Say("pilot: pressed 设置");
                ++_giftPilotStage;
            }
            break;
        case 2:
        case 4: {
            // The gift area ready (bound by the controller, not busy): the code typed, 兑换 pressed.
            if (!open) break;
            auto* code = named("GiftCode", static_cast<Engine::InputField*>(nullptr));
            auto* redeem = named("Redeem", static_cast<Engine::Button*>(nullptr));
            if (code == nullptr || redeem == nullptr || !code->IsInteractable() || !redeem->IsInteractable()) break;
            // The gift area is on the panel's 礼物 tab.
            if (!redeem->CanBeUsed()) {
                if (press(named("Tab 3", static_cast<Engine::Button*>(nullptr)))) Say("pilot: pressed 礼物");
                break;
            }
            code->SetText(_giftPilotCode);
            if (press(redeem)) {
                Say("pilot: pressed 兑换");
                _giftPilotSaid = 0;
                ++_giftPilotStage;
            }
            break;
        }
        case 3:
        case 5:
            // The outcome heard: once more, then done.
            if (_giftPilotSaid > 0 && _controller->PersonalAccount() != nullptr &&
                _controller->PersonalAccount()->Gifts() != nullptr && !_controller->PersonalAccount()->Gifts()->Busy()) {
                if (++_giftPilotStage == 6) Say("pilot: the gift pilot is done");
            }
            break;
        default:
            break;
    }
}

void GameLobby::PilotThroughWindow(SDL_Window* window) {
    if (window != nullptr && _engine != nullptr) _pilotHands = std::make_unique<GameInputEvents>(*_engine, window);
}

bool GameLobby::PilotClick(Engine::Button* button) {
    if (button == nullptr || !button->CanBeUsed()) return false;
    if (!_pilotHands) {
        button->Press();
        return true;
    }
    if (!_pilotHands->Idle()) return false;
    const auto at = _pilotHands->ScreenPointOf(*button, nullptr);
    return at && _pilotHands->Click(*at);
}

void GameLobby::PilotStep() {
    const auto& parts = _screens->Parts();
    const auto press = [this](Engine::Button* button) { return PilotClick(button); };
    // A click lands a few frames after it is asked for: the next step waits for it.
    if (_pilotHands && !_pilotHands->Idle()) return;
    const auto slot = static_cast<std::size_t>(*_pilotSlot);
    switch (_pilotStage) {
        case 0:  // the landing page: sign in
            if (press(parts.LoginButton)) {
                Say("pilot: pressed sign-in");
                ++_pilotStage;
            }
            break;
        case 1:  // signed in: single player
            if (SignedIn() && (!_pilotReady || _pilotReady()) && press(parts.OpenCreateButton)) {
                Say("pilot: pressed single player");
                ++_pilotStage;
            }
            break;
        case 2:  // the store page: the slot's card (an empty one is chosen at once)
            if (_screens->Page() == App::LobbyView::MenuPage::Stores && slot < parts.StoreCards.size() &&
                press(parts.StoreCards[slot].Card)) {
                Say("pilot: pressed store " + std::to_string(slot + 1));
                ++_pilotStage;
            }
            break;
        case 3:  // a store card only highlights: continue with it
            if (press(parts.StoreContinueButton)) {
                Say("pilot: pressed continue");
            }
            ++_pilotStage;
            break;
        default:
            break;
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
