/*
 * Assembles UI objects in code: the root with its layers, the common base of a view, and the tip
 * row and tip queue templates. The template functions only store build functions, which create the
 * parts when a template is instantiated. The tip queue's build function relies on PrepareView
 * having run first, because it then uses the canvas group without a null check.
 */
#include "presentation/ui/ui_scene_builders.hpp"

#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/ui/widgets/ui_layout_fitters.hpp"

namespace Quorvane::Pellowick::Ui::UiSceneBuilders {

InGameUiRoot& BuildRoot(Engine::SceneObject& canvasObject, int sortingOrder) {
    Engine::UiBuild::Canvas(canvasObject, sortingOrder);
    auto& root = canvasObject.AddComponent<InGameUiRoot>();
    // Listed in drawing order, not by enum value: GameplayControls has the value 4 but comes
    // second, behind Panel, Modal and Toast.
    for (UiLayer layer : {UiLayer::Hud, UiLayer::GameplayControls, UiLayer::Panel, UiLayer::Modal, UiLayer::Toast}) {
        auto& layerRoot = Engine::UiBuild::StretchedRect(canvasObject, std::string(ToString(layer)) + " Layer");
        // Every layer keeps to the screen's safe area (a notch or rounded corners); a view's full-screen
        // backdrop reaches past it.
        layerRoot.Object().AddComponent<UiSafeAreaFitter>();
        root.SetLayerRoot(layer, &layerRoot);
    }
    return root;
}

void PrepareView(Engine::SceneObject& root, UiView& view) {
    auto* rect = root.GetComponent<Engine::RectTransform>();
    // Components already on the object are reused, so a view is not given a second rect or canvas
    // group.
    if (rect == nullptr) {
        rect = &root.AddComponent<Engine::RectTransform>();
    }
    rect->Stretch();
    auto* group = root.GetComponent<Engine::CanvasGroup>();
    if (group == nullptr) {
        group = &root.AddComponent<Engine::CanvasGroup>();
    }
    view.SetCanvasGroup(group);
}

std::shared_ptr<const Engine::ObjectTemplate> TipRowTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("TipRow", [](Engine::SceneObject& row) {
        auto& rect = row.AddComponent<Engine::RectTransform>();
        // Both anchors sit at the bottom centre, so the size delta is the row's actual size. The
        // tip queue reads the position of its first row as the base slot of the stack.
        rect.SetAnchors(Engine::Vec2(0.5f, 0.0f), Engine::Vec2(0.5f, 0.0f));
        rect.SetSizeDelta(Engine::Vec2(720.0f, 56.0f));
        rect.SetAnchoredPosition(Engine::Vec2(0.0f, 160.0f));
        row.AddComponent<Engine::CanvasGroup>();
        auto& style = row.AddComponent<UiTipRowStyle>();
        auto& background = Engine::UiBuild::Image(row, "Background", Engine::Vec2(0.0f));
        background.Rect()->Stretch();
        background.SetRaycastTarget(false);
        auto& accent = Engine::UiBuild::Image(row, "Accent", Engine::Vec2(6.0f, 0.0f));
        // The anchors span the row's left edge from bottom to top, so the height of 0 adds nothing
        // to the row's own 56.
        accent.Rect()->SetAnchors(Engine::Vec2(0.0f), Engine::Vec2(0.0f, 1.0f));
        accent.SetRaycastTarget(false);
        auto& icon = Engine::UiBuild::Image(row, "Icon", Engine::Vec2(32.0f), Engine::Vec2(-320.0f, 0.0f));
        icon.SetRaycastTarget(false);
        auto& label =
            Engine::UiBuild::RichLabel(row, "Text", "", Engine::Vec2(600.0f, 48.0f), Engine::Vec2(20.0f, 0.0f));
        // Tips are the system's own texts (names in them are made safe for rich text): their style tags render.
        label.SetStyleTags(true);
        style.SetParts(&background, &accent, &icon);
    });
}

std::shared_ptr<const UiViewTemplate> TipQueueViewTemplate(
    std::function<void(Engine::SceneObject&, UiTipQueueView&)> configure) {
    // Created once and captured, so all views built from this template share one row template.
    auto rowTemplate = TipRowTemplate();
    return UiViewTemplate::Create<UiTipQueueView>(
        "TipQueue", UiLayer::Toast,
        [rowTemplate, configure = std::move(configure)](Engine::SceneObject& root, UiTipQueueView& view) {
            PrepareView(root, view);
            // The view is stretched over its whole layer; without this it could catch pointer
            // input meant for the layers behind it.
            root.GetComponent<Engine::CanvasGroup>()->SetBlocksRaycasts(false);
            auto& content = Engine::UiBuild::StretchedRect(root, "Content");
            view.SetContent(&content);
            view.SetRowTemplate(rowTemplate);
            // Runs last, so a caller can override what was set above.
            if (configure) {
                configure(root, view);
            }
        });
}

}  // namespace Quorvane::Pellowick::Ui::UiSceneBuilders
