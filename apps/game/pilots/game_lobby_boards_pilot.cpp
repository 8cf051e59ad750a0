// The room pilot's look at the leaderboards (PELLOWICK_ROOM_PILOT_BOARDS=1), back in the lobby after a room:
// 排行榜 pressed, the daily board's rows said once its page has loaded, then the 总榜 tab pressed and the total
// board's rows said: "pellowick-game: room pilot: the daily board shows: NAME SCORE, ..." ("none" without rows,
// the panel's status line after a "|").

#include <cstdio>
#include <string>

#include "app/lobby_view/leaderboard_panel_view.hpp"
#include "lobby/game_lobby.hpp"
#include "pilots/game_lobby_room_pilot.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

void BoardsPilotSay(const std::string& line) {
    std::printf("pellowick-game: room pilot: %s\n", line.c_str());
    std::fflush(stdout);
}

bool BoardsPilotPress(Engine::Button* button) {
    if (button == nullptr || !button->CanBeUsed()) return false;
    button->Press();
    return true;
}

// The shown rows as "NAME SCORE", comma separated; the status line after " | " when it says something.
std::string BoardRows(const App::LobbyView::LeaderboardPanelView& view) {
    std::string text;
    for (const auto* row : view.Rows()) {
        if (row == nullptr || !row->Object().ActiveSelf()) continue;
        const auto& parts = row->Parts();
        if (!text.empty()) text += ", ";
        text += (parts.Name != nullptr ? parts.Name->Text() : std::string("?")) + " " +
                (parts.Score != nullptr ? parts.Score->Text() : std::string("?"));
    }
    if (text.empty()) text = "none";
    const auto* status = view.Parts().Status;
    if (status != nullptr && status->Object().ActiveInHierarchy() && !status->Text().empty()) {
        text += " | " + status->Text();
    }
    return text;
}

double BoardsPilotSeconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

bool GameLobby::BoardsPilotStep(GameLobbyRoomPilot& pilot) {
    App::LobbyView::LeaderboardPanelView* view = nullptr;
    if (_root == nullptr || !_root->TryGet(view) || !view->IsOpen()) {
        if (BoardsPilotSeconds(pilot.Pressed) >= 2.0 && BoardsPilotPress(_screens->Parts().LeaderboardButton)) {
            BoardsPilotSay("pressed 排行榜");
            pilot.Pressed = std::chrono::steady_clock::now();
        }
        return false;
    }
    // A page is said once its load has ended, a little after the press that asked for it.
    if (view->IsLoading() || BoardsPilotSeconds(pilot.Pressed) < 2.0) return false;
    if (!view->SelectedTotal()) {
        if (pilot.BoardsSaid == 0) {
            BoardsPilotSay("the daily board shows: " + BoardRows(*view));
            pilot.BoardsSaid = 1;
        }
        if (BoardsPilotPress(view->Parts().TotalTab)) {
            BoardsPilotSay("pressed 总榜");
            pilot.Pressed = std::chrono::steady_clock::now();
        }
        return false;
    }
    BoardsPilotSay("the total board shows: " + BoardRows(*view));
    return true;
}

}  // namespace Quorvane::Pellowick::Apps::Game
