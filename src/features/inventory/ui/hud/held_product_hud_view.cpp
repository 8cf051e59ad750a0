/*
 * Formats the held-product line and builds the view that carries it. Template creates the label
 * and hands it to the view, and Present later writes to that label. The last name and quantity are
 * kept in the view and decide whether a call does anything.
 */
#include "features/inventory/ui/hud/held_product_hud_view.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

void HeldProductHudView::Present(std::string_view productName, std::int32_t quantity, bool emptyBox) {
    if (productName == _lastName && quantity == _lastQuantity) {
        return;
    }
    _lastName = std::string(productName);
    _lastQuantity = quantity;
    auto* text = _productText.Get();
    if (text == nullptr) {
        return;
    }
    // Both conditions are needed: 0 with the flag set gives the empty-box text, while 0 flyers
    // without it reads ×0.
    if (quantity == 0 && emptyBox) {
        text->SetText(_lastName + " · 空箱");
    } else {
        text->SetText(_lastName + " ×" + std::to_string(quantity));
    }
}

std::shared_ptr<const Ui::UiViewTemplate> HeldProductHudView::Template() {
    return Ui::UiViewTemplate::Create<HeldProductHudView>(
        "HeldProductHud", Ui::UiLayer::Hud, [](Engine::SceneObject& root, HeldProductHudView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            auto& text = Engine::UiBuild::Label(root, "ProductText", "", Engine::Vec2(520.0f, 44.0f));
            // Used for anchors and pivot alike, so the label's bottom centre sits 120 units above
            // the middle of the parent's bottom edge.
            const Engine::Vec2 bottom(0.5f, 0.0f);
            text.Rect()->SetAnchors(bottom, bottom);
            text.Rect()->SetPivot(bottom);
            text.Rect()->SetAnchoredPosition(Engine::Vec2(0.0f, 120.0f));
            view.SetProductText(&text);
        });
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
