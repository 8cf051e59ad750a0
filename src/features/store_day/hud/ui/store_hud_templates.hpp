#pragma once

// Standard code-built layouts of the store HUD views, for scenes assembled in
// code and for tests. Object names match the parts ("Money", "Level", ...).

#include <memory>
#include <string>
#include <vector>

#include "features/store_day/hud/ui/store_hud_view.hpp"
#include "features/store_day/hud/ui/store_status_hud_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {

// Every part of StoreHudView; without `withManagementButton` the management button is left out.
std::shared_ptr<const Ui::UiViewTemplate> StoreHudViewTemplate(bool withManagementButton = true);

// One badge per effect id in a row along the top edge (named "Badge.<id>"), and the tooltip.
std::shared_ptr<const Ui::UiViewTemplate> StoreStatusHudViewTemplate(std::vector<std::string> effectIds,
                                                                     std::vector<StoreStatusEventIcon> eventIcons = {});

}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
