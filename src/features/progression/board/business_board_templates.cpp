/*
 * Assembles the business board as a world-space canvas with a frame, the tree page and a leave
 * button, and describes the panel view that goes with it. The board is handed its parts and then
 * put into the not-editing state, but it is not bound: it refuses interaction until the caller
 * gives it a readiness check and an open action. The panel's catalog has to be registered with the
 * UI before such an open action can show the view.
 */
#include "features/progression/board/business_board_templates.hpp"

#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/progression/ui/business_tree_graphics.hpp"
#include "features/progression/ui/progression_page_templates.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {

BusinessGrowthBoard& BuildBusinessGrowthBoard(Engine::SceneObject& parent, const Shared::BusinessGrowthRules& rules) {
    auto& board = parent.CreateChild("BusinessBoard");
    auto& canvasObject = board.CreateChild("BoardCanvas");
    auto& rect = canvasObject.AddComponent<Engine::RectTransform>();
    auto& canvas = canvasObject.AddComponent<Engine::Canvas>();
    canvas.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    // A root canvas starts out covering the screen: give it the board's own rectangle once it is in the world.
    rect.SetAnchors(Engine::Vec2(0.5f), Engine::Vec2(0.5f));
    // In canvas units: at 500 per metre, 1280 x 790 becomes 2.56 x 1.58 m. FocusDistance has this
    // size worked into its constants, so the two must change together.
    rect.SetSizeDelta(Engine::Vec2(1280.0f, 790.0f));
    rect.SetAnchoredPosition3D(Engine::Vec3(0.0f));
    // SetEditing switches input for the whole canvas through this group.
    auto& input = canvasObject.AddComponent<Engine::CanvasGroup>();
    canvasObject.AddComponent<WorldCanvasEventCamera>();
    // The canvas faces the viewer standing on the board's forward side.
    canvasObject.GetTransform().SetLocalEulerAngles(Engine::Vec3(0.0f, 180.0f, 0.0f));
    canvasObject.GetTransform().SetLocalScale(Engine::Vec3(1.0f / BoardUnitsPerMetre));
    auto& frame = Engine::UiBuild::Image(canvasObject, "Frame", Engine::Vec2(1280.0f, 790.0f));
    frame.SetColor(Engine::Vec4(0.33f, 0.22f, 0.12f, 1.0f));
    // The frame is decoration and must not catch pointer hits meant for the page.
    frame.SetRaycastTarget(false);
    auto& page = Progression::Client::UI::BuildBusinessGrowthPage(canvasObject, rules);
    // 离开 in the bottom right corner: the top right one lies under the HUD's 经营 while the camera faces the board.
    auto& close = Engine::UiBuild::Button(canvasObject, "Close", "离开", Engine::Vec2(96.0f, 40.0f),
                                          Engine::Vec2(580.0f, -372.0f));
    if (auto* graphic = close.TargetGraphic()) {
        graphic->SetColor(Engine::Vec4(0.86f, 0.70f, 0.35f, 1.0f));
    }
    // The caption is found by its child name, so the button has to carry a text label called
    // Label.
    close.Object().FindChild("Label")->GetComponent<Engine::TextLabel>()->SetColor(
        Engine::Vec4(0.10f, 0.16f, 0.13f, 1.0f));
    auto& component = board.AddComponent<BusinessGrowthBoard>();
    component.SetParts(&page, &canvas, &input, &close);
    // Has to follow SetParts, because it reaches the canvas, the input group and the button
    // through those references. It leaves the button hidden and input off.
    component.SetEditing(false, nullptr);
    return component;
}

std::shared_ptr<const Ui::UiViewTemplate> BusinessGrowthPanelTemplate() {
    return Ui::UiViewTemplate::Create<BusinessGrowthPanelView>(
        "BusinessGrowthPanel", Ui::UiLayer::Panel, [](Engine::SceneObject& root, BusinessGrowthPanelView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetBlocksGameplayInput(true);
            // The visible transition is the camera glide that Attach starts.
            view.SetAnimateOpen(false);
        });
}

std::shared_ptr<const Ui::UiViewCatalog> BusinessGrowthPanelCatalog() {
    return std::make_shared<Ui::UiViewCatalog>(
        "BusinessGrowth", std::vector<Ui::UiViewCatalog::Entry>{{BusinessGrowthPanelTemplate()}});
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
