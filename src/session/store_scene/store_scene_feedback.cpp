/*
 * Builds the feedback strip from the outside in, a placed rectangle, a dark backing and a label
 * inside it, then gives the label and the backing to the view that shows and hides them.
 */
#include "session/store_scene/store_scene_feedback.hpp"

#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

Features::Customers::Client::CustomerFeedbackView& StoreSceneFeedback::Build(Ui::InGameUiRoot& root) {
    auto* hud = root.LayerRoot(Ui::UiLayer::Hud);
    // Without a HUD layer the strip goes straight under the UI root, so the caller still gets a
    // working view.
    auto& layer = hud != nullptr ? hud->Object() : root.Object();
    auto& rect = Engine::UiBuild::Rect(layer, "CustomerFeedback", {Width, Height});
    rect.SetAnchors({0.5F, 0.0F}, {0.5F, 0.0F});
    rect.SetPivot({0.5F, 0.0F});
    // Anchored and pivoted at the bottom centre, the strip covers heights 150 to 190.
    rect.SetAnchoredPosition({0.0F, Lift});
    auto& panel = rect.Object();
    auto& backing = Engine::UiBuild::Image(panel, "Frame", {Width, Height});
    backing.SetColor({0.08F, 0.09F, 0.12F, 0.72F});
    backing.SetRaycastTarget(false);
    auto& label = Engine::UiBuild::Label(backing.Object(), "Message", "", {Width - 24.0F, Height});
    label.SetFontSize(FontSize);
    label.SetColor({1.0F, 1.0F, 1.0F, 1.0F});
    auto& view = panel.AddComponent<Features::Customers::Client::CustomerFeedbackView>();
    view.SetMessageText(&label);
    view.SetFrame(&backing.Object());
    view.SetLead("顾客：");
    // Comes after the text and frame are set, so that the view has something to empty and hide.
    view.SetFeedback(std::nullopt);
    return view;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
