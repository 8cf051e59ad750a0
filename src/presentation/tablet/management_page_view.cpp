/*
 * Holds at most one tip callback, since binding either kind clears the other, and sends non-blank
 * tips to the one held.
 */
#include "presentation/tablet/management_page_view.hpp"

#include "core/foundation/text.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Tablet {

void ManagementPageView::BindTips(Ui::UiTipCallback callback) {
    _tips = std::move(callback);
    _typedTips = nullptr;
}

void ManagementPageView::BindTypedTips(Ui::UiTypedTipCallback callback) {
    _typedTips = std::move(callback);
    _tips = nullptr;
}

void ManagementPageView::ShowTip(std::string_view message, Ui::UiTipKind kind) {
    if (Foundation::Text::IsNullOrWhiteSpace(message)) {
        return;
    }
    if (_typedTips) {
        _typedTips(message, kind);
    } else if (_tips) {
        // The plain callback takes no kind, so the kind is lost here. With neither callback bound
        // the tip is dropped.
        _tips(message);
    }
}

bool ManagementPageView::IsVisible() const { return Object().ActiveSelf(); }

void ManagementPageView::SetVisible(bool visible) { Object().SetActive(visible); }

}  // namespace Quorvane::Pellowick::Tablet
