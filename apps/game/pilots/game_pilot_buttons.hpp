#pragma once

// What the room pilots look up in a view: a button by its object's name, a room players row's 可售卖 toggle as drawn.

#include <string_view>

#include "engine/ui/selectable.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// The first button under `view` (hidden ones too) whose object is named `name`; null when there is none.
inline Engine::Button* NamedButton(Ui::UiView& view, std::string_view name) {
    for (auto* found : view.Object().GetComponentsInChildren<Engine::Button>(true)) {
        if (found->Object().Name() == name) return found;
    }
    return nullptr;
}

// The row's 可售卖 toggle as drawn: its knob sits right when on.
inline bool SellingToggleShowsOn(const Features::RoomPlayers::Client::UI::RoomPlayerRowParts& row) {
    return row.SellingKnob->AnchoredPosition().x > 19.0f;
}

}  // namespace Quorvane::Pellowick::Apps::Game
