#pragma once

// What the room pilots look up in a view: a button by its object's name.

#include <string_view>

#include "engine/ui/selectable.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// The first button under `view` (hidden ones too) whose object is named `name`; null when there is none.
inline Engine::Button* NamedButton(Ui::UiView& view, std::string_view name) {
    for (auto* found : view.Object().GetComponentsInChildren<Engine::Button>(true)) {
        if (found->Object().Name() == name) return found;
    }
    return nullptr;
}

}  // namespace Quorvane::Pellowick::Apps::Game
