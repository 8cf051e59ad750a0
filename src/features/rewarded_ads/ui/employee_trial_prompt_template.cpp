/*
 * Describes the employee trial prompt as a modal view template. The callback builds the panel and
 * its parts under the given root and stores pointers to them in the view's fields, through which
 * the view reaches them later. Only the two buttons get their text here; title, description and
 * price are created without any.
 */
#include <string>

#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/rewarded_ads/ui/coupon_prompts.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/widgets/ui_plain_parts.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

std::shared_ptr<const Pellowick::Ui::UiViewTemplate> EmployeeTrialPromptTemplate() {
    return Pellowick::Ui::UiViewTemplate::Create<EmployeeTrialPromptView>(
        "EmployeeTrialPrompt", Pellowick::Ui::UiLayer::Modal,
        [](Engine::SceneObject& root, EmployeeTrialPromptView& view) {
            using Engine::Vec2;
            // Colour components run from 0 to 1, hence the division of the 0 to 255 values.
            constexpr Engine::Vec4 ink{32 / 255.0f, 49 / 255.0f, 47 / 255.0f, 1.0f};
            Pellowick::Ui::UiSceneBuilders::PrepareView(root, view);
            auto& panel = Pellowick::Ui::PlainImage(root, "Panel", Vec2(520.0f, 300.0f), Vec2(0.0f),
                                                    Engine::Vec4(0.96f, 0.95f, 0.90f, 1.0f));
            // The parts below hang from the panel's object, not from the root, so their positions
            // are relative to the panel.
            auto& box = panel.Object();
            view.RoleIcon = &Pellowick::Ui::PlainImage(box, "RoleIcon", Vec2(64.0f), Vec2(-200.0f, 100.0f),
                                                       Engine::Vec4(1.0f));
            view.Title = &Pellowick::Ui::PlainLabel(box, "Title", Vec2(460.0f, 48.0f), Vec2(0.0f, 100.0f), 32.0f, ink);
            view.Description =
                &Pellowick::Ui::PlainLabel(box, "Description", Vec2(460.0f, 36.0f), Vec2(0.0f, 40.0f), 22.0f, ink);
            view.PriceLabel =
                &Pellowick::Ui::PlainLabel(box, "Price", Vec2(460.0f, 32.0f), Vec2(0.0f, -10.0f), 20.0f, ink);
            // InkedButton hands back the button's label through this pointer, so each text must be
            // set before the next call replaces it.
            Engine::TextLabel* label = nullptr;
            // The button centres are 220 units apart and each is 200 wide, which leaves a gap of
            // 20.
            view.Accept = &Pellowick::Ui::InkedButton(box, "Accept", Vec2(200.0f, 60.0f), Vec2(110.0f, -100.0f), ink,
                                                      label);
            label->SetText("试用");
            view.Dismiss = &Pellowick::Ui::InkedButton(box, "Dismiss", Vec2(200.0f, 60.0f), Vec2(-110.0f, -100.0f),
                                                       ink, label);
            label->SetText("以后再说");
        });
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
