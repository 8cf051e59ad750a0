#pragma once

// The standard layouts of the settings views, built in code: the panel (on
// Panel, blocking gameplay input) with the tabs 画面, 声音, 操作 and 礼物 (the
// gift tab), the launcher (a HUD button at the top-right corner) and the gift row.
// The panel is laid out for a 1080-pixel-high screen and scaled to fit the screen;
// every row names its setting, labels are Ink on the panel's colours.

#include <memory>

#include "engine/core/object_template.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Settings::SettingsViewTemplates {

std::shared_ptr<const Engine::ObjectTemplate> GiftRowTemplate();
std::shared_ptr<const Ui::UiViewTemplate> PanelTemplate();
std::shared_ptr<const Ui::UiViewTemplate> LauncherTemplate();
// Both views in one catalog.
std::shared_ptr<const Ui::UiViewCatalog> Catalog();

}  // namespace Quorvane::Pellowick::Settings::SettingsViewTemplates
