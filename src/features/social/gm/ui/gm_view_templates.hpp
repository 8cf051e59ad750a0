#pragma once

// The code-built layouts of the GM panel (Panel layer), its launcher (Hud layer, top left) and their catalog,
// which also carries the network pressure monitor.

#include <memory>

#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm::UI {

std::shared_ptr<const Ui::UiViewTemplate> GmPanelTemplate();
std::shared_ptr<const Ui::UiViewTemplate> GmLauncherTemplate();
// "GM": the panel, the launcher and the network pressure monitor; none opens at initialisation.
std::shared_ptr<const Ui::UiViewCatalog> GmCatalog();

}  // namespace Quorvane::Pellowick::Features::Social::Gm::UI
