/*
 * Builds the tablet's object tree in code and gives the panel view pointers to the pieces it has
 * to control. One pass over the apps creates an icon, an optional page and a slot for each, and a
 * second pass creates dock shortcuts that refer to those slots by index. Slot order therefore has
 * to equal app order. The view receives its parts in one call at the very end, and the template
 * function wraps all this so a UI root can build the tablet on demand.
 */
#include "presentation/tablet/management_tablet_template.hpp"

#include <algorithm>
#include <string>

#include "engine/ui/image.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/tablet/management_desktop_swipe.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Tablet {
namespace {

using Engine::Vec2;

// These two heights are subtracted from the 700-unit tablet: the app area loses both and keeps
// 518, the desktop loses the dock's and keeps 590.
constexpr float HeaderHeight = 72.0f;
constexpr float DockHeight = 110.0f;
constexpr Vec2 IconSize{220.0f, 130.0f};
constexpr Engine::Vec4 ButtonColor{0.24f, 0.45f, 0.72f, 1.0f};

// A button in the tablet's colour (its label stays white).
Engine::Button& TabletButton(Engine::SceneObject& parent, std::string name, std::string_view label, Vec2 size,
                             Vec2 position) {
    auto& button = Engine::UiBuild::Button(parent, std::move(name), label, size, position);
    if (auto* image = button.Object().GetComponent<Engine::Image>()) {
        image->SetColor(ButtonColor);
    }
    return button;
}

// Insets a stretched rect from the top and bottom of its parent. The negative size delta shrinks
// it and the offset moves its centre: with top 72 and bottom 110 it is 182 shorter and sits 19
// higher, so its edges fall 72 below the parent's top and 110 above its bottom.
Engine::RectTransform& Stretched(Engine::SceneObject& parent, std::string name, float top, float bottom) {
    auto& rect = Engine::UiBuild::StretchedRect(parent, std::move(name));
    rect.SetSizeDelta(Vec2(0.0f, -(top + bottom)));
    rect.SetAnchoredPosition(Vec2(0.0f, (bottom - top) / 2.0f));
    return rect;
}

}  // namespace

void BuildManagementTablet(Engine::SceneObject& root, ManagementPanelView& view,
                           const std::vector<ManagementAppSpec>& apps) {
    Ui::UiSceneBuilders::PrepareView(root, view);
    // While the panel is open on the root's stack, the root reports gameplay input as blocked.
    view.SetBlocksGameplayInput(true);
    auto& frame = Engine::UiBuild::Image(root, "Tablet", ManagementTabletSize);
    frame.SetColor(Engine::Vec4(0.12f, 0.14f, 0.17f, 1.0f));
    auto& screen = frame.Object();

    ManagementPanelParts parts;
    auto& desktop = Stretched(screen, "Desktop", 0.0f, DockHeight);
    parts.Desktop = &desktop.Object();
    desktop.Object().AddComponent<Engine::Image>().SetColor(Engine::Vec4(0.20f, 0.36f, 0.45f, 1.0f));
    desktop.Object().AddComponent<ManagementDesktopSwipe>().SetPanel(&view);

    const auto count = static_cast<std::int32_t>(apps.size());
    // Rounds up, with at least one page so that an empty app list still has a desktop: 0 and 8
    // apps give 1 page, 9 give 2, 21 give 3.
    const auto pageCount = std::max(1, (count + ManagementAppsPerDesktopPage - 1) / ManagementAppsPerDesktopPage);
    for (std::int32_t p = 0; p < pageCount; ++p) {
        auto& page = Engine::UiBuild::StretchedRect(desktop.Object(), "Desktop Page " + std::to_string(p + 1));
        parts.DesktopPages.push_back(&page);
    }
    auto& area = Stretched(screen, "App Area", HeaderHeight, DockHeight);
    auto& header = Engine::UiBuild::Rect(screen, "App Header", Vec2(ManagementTabletSize.x, HeaderHeight),
                                         Vec2(0.0f, (ManagementTabletSize.y - HeaderHeight) / 2.0f));
    header.Object().AddComponent<Engine::Image>().SetColor(Engine::Vec4(0.17f, 0.21f, 0.27f, 1.0f));
    parts.AppHeader = &header.Object();
    // A child of the screen and not of the header, unlike Home, so switching the header object off
    // does not hide it. Its height is the header's centre, (700 - 72) / 2 = 314.
    parts.BackButton =
        &TabletButton(screen, "Back", "返回", Vec2(140.0f, 56.0f),
                      Vec2(-ManagementTabletSize.x / 2.0f + 90.0f, (ManagementTabletSize.y - HeaderHeight) / 2.0f));
    parts.HomeButton = &TabletButton(header.Object(), "Home", "主页", Vec2(140.0f, 56.0f),
                                     Vec2(ManagementTabletSize.x / 2.0f - 90.0f, 0.0f));
    parts.AppTitle = &Engine::UiBuild::Label(header.Object(), "Title", "", Vec2(640.0f, 56.0f));

    for (std::int32_t i = 0; i < count; ++i) {
        const auto& app = apps[static_cast<std::size_t>(i)];
        const auto slotOnPage = i % ManagementAppsPerDesktopPage;
        // Four columns 260 apart, centred on the page at x -390, -130, 130 and 390, in two rows.
        // App 13 is place 5 on the second page: column 1, lower row, so (-130, -70).
        const Vec2 position((static_cast<float>(slotOnPage % 4) - 1.5f) * (IconSize.x + 40.0f),
                            slotOnPage < 4 ? 110.0f : -70.0f);
        auto& desktopPage = parts.DesktopPages[static_cast<std::size_t>(i / ManagementAppsPerDesktopPage)]->Object();
        ManagementPageSlot slot;
        slot.TabButton = &TabletButton(desktopPage, "App " + std::to_string(i), app.Title, IconSize, position);
        slot.Title = app.Title;
        slot.ActionId = app.ActionId;
        // An action app has no builder and keeps a null Page, which leaves its ActionId to
        // identify it.
        if (app.BuildPage) {
            slot.Page = app.BuildPage(area.Object());
        }
        // Exactly one slot is added per app, so slot i is app i. The dock indices below depend on
        // this.
        parts.Pages.push_back(std::move(slot));
    }

    // Belongs to the desktop, so the arrows and label disappear with it. The centre lies 48 above
    // the desktop's bottom edge.
    auto& navigation = Engine::UiBuild::Rect(desktop.Object(), "Navigation", Vec2(520.0f, 64.0f),
                                             Vec2(0.0f, -(ManagementTabletSize.y - DockHeight) / 2.0f + 48.0f));
    parts.PreviousDesktopButton =
        &TabletButton(navigation.Object(), "Previous", "‹", Vec2(80.0f, 56.0f), Vec2(-200.0f, 0.0f));
    parts.NextDesktopButton = &TabletButton(navigation.Object(), "Next", "›", Vec2(80.0f, 56.0f), Vec2(200.0f, 0.0f));
    parts.DesktopPageLabel =
        &Engine::UiBuild::Label(navigation.Object(), "Desktop Page Label", "", Vec2(200.0f, 56.0f));

    // Belongs to the screen, so it stays in view on the desktop and over an open page alike.
    auto& dock = Engine::UiBuild::Rect(screen, "Dock", Vec2(ManagementTabletSize.x, DockHeight),
                                       Vec2(0.0f, -(ManagementTabletSize.y - DockHeight) / 2.0f));
    dock.Object().AddComponent<Engine::Image>().SetColor(Engine::Vec4(0.08f, 0.09f, 0.11f, 0.9f));
    float dockX = -ManagementTabletSize.x / 2.0f + 110.0f;
    parts.DockHomeButton = &TabletButton(dock.Object(), "Dock Home", "桌面", Vec2(160.0f, 80.0f), Vec2(dockX, 0.0f));
    for (std::int32_t i = 0; i < count; ++i) {
        const auto& app = apps[static_cast<std::size_t>(i)];
        if (!app.InDock) {
            continue;
        }
        // Moved before use: the home button sits at -510, the first shortcut at -320, the second
        // at -130.
        dockX += 190.0f;
        // The name takes the list's size before the push, so shortcuts count from 0 by dock
        // position. With apps 0 and 2 in the dock, "Dock 1" opens slot 2.
        parts.DockButtons.push_back(&TabletButton(dock.Object(), "Dock " + std::to_string(parts.DockButtons.size()),
                                                  app.Title, Vec2(160.0f, 80.0f), Vec2(dockX, 0.0f)));
        parts.DockPageIndices.push_back(i);
    }
    // Comes last because `parts` is moved away and must be complete by then.
    view.SetParts(std::move(parts));
}

std::shared_ptr<const Ui::UiViewTemplate> ManagementTabletTemplate(std::vector<ManagementAppSpec> apps) {
    // The template owns its copy of the apps, so it can build the tablet again for another root.
    // The page builders run anew each time.
    return Ui::UiViewTemplate::Create<ManagementPanelView>(
        "ManagementTablet", Ui::UiLayer::Panel,
        [apps = std::move(apps)](Engine::SceneObject& root, ManagementPanelView& view) {
            BuildManagementTablet(root, view, apps);
        });
}

}  // namespace Quorvane::Pellowick::Tablet
