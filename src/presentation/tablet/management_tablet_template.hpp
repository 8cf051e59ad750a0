#pragma once

// The tablet's code-built layout: a frame with a desktop of app icons (eight to a desktop page, arrows and a
// "1 / N" label under them, the swipe over them), a dock of shortcuts, and an app area with a title bar, back
// and home buttons where one page at a time shows. Object names: "Desktop", "Desktop Page {n}", "App {i}",
// "Dock", "Dock {j}", "Dock Home", "Previous", "Next", "Desktop Page Label", "App Area", "App Header", "Back",
// "Home", "Title".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presentation/tablet/management_panel_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Tablet {

// One app: a page built under the app area, or an action id.
struct ManagementAppSpec {
    std::string Title;
    // Builds the page under `area` (stretched over it is usual); empty for an action app.
    std::function<ManagementPageView*(Engine::SceneObject& area)> BuildPage;
    std::string ActionId;
    bool InDock = false;
};

inline constexpr std::int32_t ManagementAppsPerDesktopPage = 8;
inline constexpr Engine::Vec2 ManagementTabletSize{1240.0f, 700.0f};

// Builds the layout on `root` and hands its parts to `view`.
void BuildManagementTablet(Engine::SceneObject& root, ManagementPanelView& view,
                           const std::vector<ManagementAppSpec>& apps);

// A Panel-layer template of the tablet with these apps.
std::shared_ptr<const Ui::UiViewTemplate> ManagementTabletTemplate(std::vector<ManagementAppSpec> apps);

}  // namespace Quorvane::Pellowick::Tablet
