/*
 * Passes ready-made text to two views and formats nothing itself. The presenter refuses null views
 * when built, then looks each one up again on every call through its object reference and skips
 * the call if it is gone. The alert's template creates the label that SetAlert writes to.
 */
#include "features/inventory/ui/hud/inventory_ui_presenter.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

void StockAlertView::SetAlert(std::string_view message) {
    if (auto* text = _message.Get()) {
        text->SetText(message);
    }
}

std::shared_ptr<const Ui::UiViewTemplate> StockAlertView::Template() {
    return Ui::UiViewTemplate::Create<StockAlertView>(
        "StockAlert", Ui::UiLayer::Hud, [](Engine::SceneObject& root, StockAlertView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            auto& text = Engine::UiBuild::Label(root, "Message", "", Engine::Vec2(600.0f, 40.0f));
            // The same point serves as anchors and pivot, so the label's top centre hangs 90 units
            // below the middle of the parent's top edge.
            const Engine::Vec2 top(0.5f, 1.0f);
            text.Rect()->SetAnchors(top, top);
            text.Rect()->SetPivot(top);
            text.Rect()->SetAnchoredPosition(Engine::Vec2(0.0f, -90.0f));
            view.SetMessageText(&text);
        });
}

InventoryUiPresenter::InventoryUiPresenter(InventoryManagementPageView* page, StockAlertView* alert)
    : _page(page), _alert(alert) {
    // The page is checked first, so when both are null the error names "page".
    if (page == nullptr) {
        throw Foundation::ArgumentNullError("page");
    }
    if (alert == nullptr) {
        throw Foundation::ArgumentNullError("alert");
    }
}

void InventoryUiPresenter::PresentPage(std::string_view summary) {
    // Replaces the summary line only; the page's rows and totals stay as they were.
    if (auto* page = _page.Get()) {
        page->SetSummary(summary);
    }
}

void InventoryUiPresenter::PresentAlert(std::string_view message) {
    if (auto* alert = _alert.Get()) {
        alert->SetAlert(message);
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
