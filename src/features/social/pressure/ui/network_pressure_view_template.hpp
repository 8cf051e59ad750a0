#pragma once

// The code-built layout of the network pressure monitor: a card at the top right of the HUD layer.

#include <memory>

#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Social::Pressure::UI {

std::shared_ptr<const Ui::UiViewTemplate> NetworkPressureViewTemplate();

}  // namespace Quorvane::Pellowick::Features::Social::Pressure::UI
