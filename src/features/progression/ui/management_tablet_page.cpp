/*
 * Reports whether the page is shown in the scene and hands its tips to whichever callback is
 * bound.
 */
#include "features/progression/ui/management_tablet_page.hpp"

#include "core/foundation/text.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Progression::Client::UI {

bool ManagementTabletPage::IsVisible() const { return Object().ActiveInHierarchy(); }

void ManagementTabletPage::ShowTip(std::string_view message, Ui::UiTipKind kind) {
    if (Foundation::Text::IsNullOrWhiteSpace(message)) {
        return;
    }
    // The typed callback wins when both are set, so a tip appears once. The plain one loses the
    // kind; with neither, the tip is dropped.
    if (_typedTips) {
        _typedTips(message, kind);
    } else if (_tips) {
        _tips(message);
    }
}

}  // namespace Quorvane::Pellowick::Features::Progression::Client::UI
