#pragma once

// The standard layout of the mobile controls view for a landscape screen: a move joystick over the left half
// (its activation area catches touches there in the moving modes), a touch-look area over the right half, the
// Jump, Drop, SecondaryInteract and Interact buttons at the bottom right with the interaction label, icon and
// hold rings, and the floating action prompt.

#include <memory>

#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

std::shared_ptr<const Ui::UiViewTemplate> MobilePlayerControlsTemplate();

}  // namespace Quorvane::Pellowick::Features::Player::Client
