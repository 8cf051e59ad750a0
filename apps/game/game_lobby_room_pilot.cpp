// The room pilot: the multiplayer road pressed as a player would (development builds, a test's input script).
// PELLOWICK_ROOM_PILOT=host|guest, PELLOWICK_ROOM_PILOT_CODE=FILE (the host writes its room code there, the guest
// waits for it and types it), PELLOWICK_ROOM_PILOT_PLAY=SECONDS (the time in the store before leaving, default 20).
// Every step is a line on stdout: "pellowick-game: room pilot: ...".

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/controller/lobby_room_code.hpp"
#include "game_lobby.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

void RoomPilotSay(const std::string& line) {
    std::printf("pellowick-game: room pilot: %s\n", line.c_str());
    std::fflush(stdout);
}

bool RoomPilotPress(Engine::Button* button) {
    if (button == nullptr || !button->CanBeUsed()) return false;
    button->Press();
    return true;
}

double RoomPilotSeconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

void GameLobby::ReadRoomPilot() {
    const char* role = std::getenv("PELLOWICK_ROOM_PILOT");
    const char* code = std::getenv("PELLOWICK_ROOM_PILOT_CODE");
    if (!_development || role == nullptr || code == nullptr || *code == '\0') return;
    const std::string text = role;
    if (text != "host" && text != "guest") return;
    GameLobbyRoomPilot pilot;
    pilot.Host = text == "host";
    pilot.CodeFile = code;
    if (const char* play = std::getenv("PELLOWICK_ROOM_PILOT_PLAY"); play != nullptr && *play != '\0') {
        pilot.PlaySeconds = std::clamp(std::atof(play), 1.0, 600.0);
    }
    pilot.Since = std::chrono::steady_clock::now();
    _roomPilot = pilot;
}

void GameLobby::RoomPilotStep() {
    auto& pilot = *_roomPilot;
    const auto& parts = _screens->Parts();
    const auto& snapshot = _screens->Snapshot();
    const auto next = [&pilot](const std::string& line) {
        RoomPilotSay(line);
        ++pilot.Stage;
        pilot.Since = std::chrono::steady_clock::now();
        pilot.Reported = 0.0;
    };
    // Presses wait a little between them, as a player's would; a press that found no room is tried again.
    if (RoomPilotSeconds(pilot.Since) < 0.5) return;
    auto* room = _roomComposition.get();
    // Every ten seconds on one step: where the pilot waits.
    if (const double waited = RoomPilotSeconds(pilot.Since); waited >= pilot.Reported + 10.0) {
        pilot.Reported = waited;
        RoomPilotSay("waiting at step " + std::to_string(pilot.Stage) + " on page " +
                     std::to_string(static_cast<int>(_screens->Page())) + (_screens->IsBusy() ? " (busy)" : "") +
                     (snapshot ? " flow " + std::to_string(static_cast<int>(snapshot->FlowState())) : " no snapshot"));
    }
    switch (pilot.Stage) {
        case 0:
            if (RoomPilotPress(parts.LoginButton)) next("pressed sign-in");
            break;
        case 1:
            if (SignedIn() && RoomPilotPress(parts.JoinMenuButton)) next("pressed 多人游戏");
            break;
        case 2:  // the online rooms (a selection page first, where there is one)
            if (_screens->Page() == App::LobbyView::MenuPage::MultiplayerSelection) {
                if (RoomPilotPress(parts.OnlineMultiplayerButton)) RoomPilotSay("pressed online");
            } else if (_screens->Page() == App::LobbyView::MenuPage::Join && _screens->IsRoomBrowserVisible()) {
                next("the room browser is shown");
            }
            break;
        case 3:  // the host: the browser's create, the store page's first slot, the create page's create
            if (pilot.Host) {
                if (_screens->Page() == App::LobbyView::MenuPage::Create) {
                    if (_screens->PublicRoomWarningShown()) {
                        if (RoomPilotPress(parts.PublicRoomContinue)) RoomPilotSay("pressed continue");
                    } else if (RoomPilotPress(parts.CreateButton)) {
                        next("pressed create");
                    }
                } else if (_screens->Page() == App::LobbyView::MenuPage::Stores) {
                    // An empty slot is chosen at once; a saved store's card is highlighted, then continued.
                    if (RoomPilotPress(parts.StoreContinueButton)) {
                        RoomPilotSay("pressed continue");
                    } else if (!parts.StoreCards.empty() && RoomPilotPress(parts.StoreCards.front().Card)) {
                        RoomPilotSay("pressed store 1");
                    }
                } else if (RoomPilotPress(parts.BrowserCreateButton)) {
                    RoomPilotSay("pressed the browser's create");
                }
            } else {
                std::ifstream file(pilot.CodeFile);
                std::string code;
                if (!std::getline(file, code) || code.empty() || parts.RoomIdInput == nullptr) break;
                parts.RoomIdInput->SetText(code);
                if (RoomPilotPress(parts.JoinButton)) next("pasted the room code " + code + " and pressed join");
            }
            break;
        case 4:  // in the room: the host hands its code on; the guest gets ready
            if (_screens->PublicRoomWarningShown() && RoomPilotPress(parts.PublicRoomContinue)) {
                RoomPilotSay("pressed continue");
                break;
            }
            if (!snapshot || snapshot->RoomId().empty()) break;
            if (pilot.Host) {
                // The code the room line shows and a player copies (the platform's room id is not typed).
                const auto code = App::Controller::LobbyRoomCode::Encode(snapshot->RoomId());
                std::ofstream(pilot.CodeFile) << code << "\n";
                next("in room " + snapshot->RoomId() + " (code " + code + ")");
            } else if (RoomPilotPress(parts.StartButton)) {
                next("pressed ready");
            }
            break;
        case 5:  // the host starts once the guest is ready; both wait for the store
            if (room != nullptr && room->GameplayLoaded()) {
                next("the store is on screen");
            } else if (pilot.Host && snapshot && snapshot->Players().size() >= 2 && RoomPilotSeconds(pilot.Since) > 2.0) {
                bool ready = true;
                for (const auto& player : snapshot->Players()) ready = ready && (player.IsOwner() || player.IsReady());
                if (ready && RoomPilotPress(parts.StartButton)) {
                    RoomPilotSay("pressed start");
                    pilot.Since = std::chrono::steady_clock::now();
                }
            }
            break;
        case 6:  // a short day in the store, then leave
            if (RoomPilotSeconds(pilot.Since) >= pilot.PlaySeconds && _controller->Operations().LeaveSession) {
                next("leaving the room");
                static_cast<void>(_controller->Operations().LeaveSession());
            }
            break;
        case 7:  // the room's departure ends in the lobby
            if (_controller->RuntimeHandle() == nullptr && !_controller->IsTransitionInProgress()) {
                next("back in the lobby");
            }
            break;
        default:
            break;
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
