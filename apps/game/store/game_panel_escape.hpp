#pragma once

// Escape backs out of the panel that is up on a UI root, as its close button does: the coupon panel (its open
// dialog or milestone warning first, then the panel), the radio, the wardrobe and the leaderboards. The settings
// panel, the tablet and construction mode answer Escape themselves. Main thread only.

#include "engine/input/input_system.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// Once a frame, after the frame's input was read: true when this frame's Escape closed or took back something.
bool CloseOnEscape(const Engine::InputSystem& input, Ui::InGameUiRoot& root);

}  // namespace Quorvane::Pellowick::Apps::Game
