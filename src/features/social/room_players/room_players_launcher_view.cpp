/*
 * Turns a click on the bound button into the open request event, and does nothing without a
 * button.
 */
#include "features/social/room_players/room_players_launcher_view.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

void RoomPlayersLauncherView::OnInitialized() {
    if (Engine::Button* button = _openButton.Get()) {
        BindButton(button, [this] { _openRequested.Raise(); });
    }
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
