/*
 * Plays the chosen rights plan by calling Press on the store's own buttons, with no mouse
 * involved. FromEnvironment fixes what this window does, Step is called repeatedly and remembers
 * in the struct what it has pressed and said, and JoinAgain readies it for a second visit to the
 * room.
 */
#include "pilots/game_room_rights_pilot.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "features/social/room_players/room_players_launcher_view.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "pilots/game_pilot_buttons.hpp"
#include "room/game_room_composition.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::RoomPlayers::Client::UI::RoomPlayersLauncherView;
using Features::RoomPlayers::Client::UI::RoomPlayersPanelView;

}  // namespace

GameRoomRightsPilot GameRoomRightsPilot::FromEnvironment(bool host) {
    GameRoomRightsPilot pilot;
    const char* plan = std::getenv("PELLOWICK_ROOM_PILOT_RIGHTS");
    const std::string text = plan != nullptr ? plan : "";
    // An unset or unknown plan leaves all flags false. With "grant", a window that is not the host
    // has On without Grant, so it only reports.
    pilot.On = text == "grant" || text == "watch" || text == "rejoin";
    pilot.Grant = host && text == "grant";
    pilot.Rejoin = text == "rejoin";
    return pilot;
}

bool GameRoomRightsPilot::JoinAgain() {
    if (!On || !Rejoin || Rejoined) return false;
    Rejoined = true;
    // Forgetting the last line makes the first report after rejoining appear even if nothing
    // changed.
    Said.clear();
    return true;
}

void GameRoomRightsPilot::Step(GameRoomComposition& room) {
    auto* store = room.Store();
    auto* root = store != nullptr && room.GameplayLoaded() ? store->UiRoot : nullptr;
    auto* device = room.Device();
    if (root == nullptr || device == nullptr || device->Store() == nullptr) return;
    RoomPlayersPanelView* panel = nullptr;
    if (!root->TryGet(panel) || !panel->IsOpen()) {
        RoomPlayersLauncherView* launcher = nullptr;
        const auto now = std::chrono::steady_clock::now();
        if (now - Opened >= std::chrono::seconds(1) && root->TryGet(launcher) && launcher->IsOpen()) {
            if (auto* open = NamedButton(*launcher, "Open"); open != nullptr && open->CanBeUsed()) open->Press();
            // Noted even when the button was not usable, so the launcher is looked at again only a
            // second later.
            Opened = now;
        }
        return;
    }
    const std::string local = device->Store()->LocalPlayerId();
    std::string rows;
    const auto& parts = panel->Parts().Rows;
    for (std::size_t i = 0; i < panel->RowCount() && i < parts.size(); ++i) {
        const auto& id = panel->RowPlayer(i);
        if (!id) continue;
        const auto& row = parts[i];
        // Granted limits this to one press over all rows and steps; a toggle already drawn as on
        // is passed over.
        if (Grant && !Granted && *id != local && !SellingToggleShowsOn(row) && row.Selling->CanBeUsed()) {
            row.Selling->Press();
            Granted = true;
            std::printf("pellowick-game: room pilot: pressed the 可售卖 toggle of %s\n", id->c_str());
        }
        rows += (rows.empty() ? "" : ",") + *id + "=" + (SellingToggleShowsOn(row) ? "on" : "off");
    }
    const std::string line =
        "rights: " + rows + "; may sell: " + (device->Store()->CanLocalSellBuildings() ? "yes" : "no");
    if (line != Said) {
        Said = line;
        std::printf("pellowick-game: room pilot: %s\n", line.c_str());
    }
    std::fflush(stdout);
}

}  // namespace Quorvane::Pellowick::Apps::Game
