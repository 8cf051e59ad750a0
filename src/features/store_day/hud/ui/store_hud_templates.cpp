/*
 * Lays out two HUD views in code: the main store HUD and the row of status badges with its
 * tooltip. Each factory stores its options in a build lambda inside the returned template; the
 * lambda creates the widgets under the given root and then hands their pointers to the view. Most
 * labels start empty because their text is supplied later. Widget names are part of the contract,
 * since children are also looked up by path, such as "Status/Money".
 */
#include "features/store_day/hud/ui/store_hud_templates.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {

namespace {

using Engine::Vec2;

// Depends on the button builder adding a child named "Label" with a text label; neither step is
// checked, so a button without one would be a null dereference.
Engine::TextLabel* ButtonLabel(Engine::Button& button) {
    return button.Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
}

// A panel anchored at a corner of the view.
Engine::SceneObject& Corner(Engine::SceneObject& root, std::string name, Vec2 anchor, Vec2 size) {
    auto& rect = Engine::UiBuild::Rect(root, std::move(name), size);
    // Equal anchors pin the panel to one point, so it keeps its given size when the parent is
    // resized. The pivot is put on the same point, which makes the panel grow inward: (0, 1)
    // places its top left corner on that of the view.
    rect.SetAnchors(anchor, anchor);
    rect.SetPivot(anchor);
    return rect.Object();
}

}  // namespace

std::shared_ptr<const Ui::UiViewTemplate> StoreHudViewTemplate(bool withManagementButton) {
    // The flag is captured by value because the lambda lives on in the template after this
    // function has returned.
    return Ui::UiViewTemplate::Create<StoreHudView>(
        "StoreHud", Ui::UiLayer::Hud, [withManagementButton](Engine::SceneObject& root, StoreHudView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            auto& status = Corner(root, "Status", Vec2(0.0f, 1.0f), Vec2(420.0f, 260.0f));
            const Vec2 line(380.0f, 30.0f);
            StoreHudParts parts;
            // Rows are 30 high and 30 apart, so they touch without overlapping. Each change label
            // sits directly under its balance: 110 and 80 for the primary, 50 and 20 for the
            // secondary.
            parts.Money = &Engine::UiBuild::Label(status, "Money", "", line, Vec2(0.0f, 110.0f));
            parts.MoneyChange = &Engine::UiBuild::Label(status, "MoneyChange", "", line, Vec2(0.0f, 80.0f));
            parts.SecondaryMoney = &Engine::UiBuild::Label(status, "SecondaryMoney", "", line, Vec2(0.0f, 50.0f));
            parts.SecondaryMoneyChange =
                &Engine::UiBuild::Label(status, "SecondaryMoneyChange", "", line, Vec2(0.0f, 20.0f));
            parts.Day = &Engine::UiBuild::Label(status, "Day", "", line, Vec2(0.0f, -10.0f));
            parts.Time = &Engine::UiBuild::Label(status, "Time", "", line, Vec2(0.0f, -40.0f));
            parts.Status = &Engine::UiBuild::Label(status, "StatusText", "", line, Vec2(0.0f, -70.0f));
            // Shares the y of the status text and sits at x 180, near the right end of that 380
            // wide line.
            parts.AdmissionsDot = &Engine::UiBuild::Image(status, "AdmissionsDot", Vec2(16.0f), Vec2(180.0f, -70.0f));
            parts.Level = &Engine::UiBuild::Label(status, "Level", "", line, Vec2(0.0f, -100.0f));
            parts.Experience = &Engine::UiBuild::Label(status, "Experience", "", line, Vec2(0.0f, -130.0f));
            auto& bar = Engine::UiBuild::Rect(status, "ExperienceBar", Vec2(300.0f, 12.0f), Vec2(0.0f, -150.0f));
            parts.ExperienceFill = &Engine::UiBuild::Image(bar.Object(), "Fill", Vec2(0.0f));
            // The anchors span the full height of the bar but none of its width, so the bar starts
            // out empty at its left edge.
            parts.ExperienceFill->Rect()->SetAnchors(Vec2(0.0f), Vec2(0.0f, 1.0f));
            // Keeps the decorative fill from taking pointer hits.
            parts.ExperienceFill->SetRaycastTarget(false);
            parts.GrowthIcon = &Engine::UiBuild::Rect(status, "GrowthIcon", Vec2(32.0f), Vec2(170.0f, -150.0f));

            // Anchored at the middle of the top edge, so the line stays centred at any view width.
            auto& guidance = Corner(root, "GuidanceLine", Vec2(0.5f, 1.0f), Vec2(600.0f, 40.0f));
            parts.GuidanceGroup = &guidance;
            parts.Guidance = &Engine::UiBuild::Label(guidance, "Guidance", "", Vec2(600.0f, 40.0f));

            auto& buttons = Corner(root, "Buttons", Vec2(1.0f, 1.0f), Vec2(220.0f, 420.0f));
            const Vec2 size(200.0f, 60.0f);
            // Without the flag the part keeps its default value and the slot at y 170 stays empty;
            // the other buttons do not move up.
            if (withManagementButton) {
                parts.ManagementButton =
                    &Engine::UiBuild::Button(buttons, "ManagementButton", "经营", size, Vec2(0.0f, 170.0f));
            }
            parts.CouponButton = &Engine::UiBuild::Button(buttons, "CouponButton", "优惠券", size, Vec2(0.0f, 100.0f));
            // A child of the coupon button, so it follows that button when it moves or is hidden.
            // The offset (90, 20) lies near the upper right corner of the 200 by 60 button.
            parts.CouponNotice =
                &Engine::UiBuild::Image(parts.CouponButton->Object(), "Notice", Vec2(16.0f), Vec2(90.0f, 20.0f))
                     .Object();
            // Both ad buttons hang under this one object, which is also passed to the view, so
            // they can be switched together. Their offsets are relative to it: 35 and -35 around
            // -20 put them at 15 and -55 in the panel.
            auto& ads = Engine::UiBuild::Rect(buttons, "Ads", Vec2(220.0f, 140.0f), Vec2(0.0f, -20.0f));
            parts.AdGroup = &ads.Object();
            parts.ExperienceAdButton =
                &Engine::UiBuild::Button(ads.Object(), "ExperienceAdButton", "", size, Vec2(0.0f, 35.0f));
            parts.IncomeAdButton =
                &Engine::UiBuild::Button(ads.Object(), "IncomeAdButton", "", size, Vec2(0.0f, -35.0f));
            // The ad buttons are created with empty labels, so the view is given the labels too
            // and can fill them in.
            parts.ExperienceAdLabel = ButtonLabel(*parts.ExperienceAdButton);
            parts.IncomeAdLabel = ButtonLabel(*parts.IncomeAdButton);
            // Comes last, when the pointers above have been set.
            view.SetParts(parts);
        });
}

std::shared_ptr<const Ui::UiViewTemplate> StoreStatusHudViewTemplate(std::vector<std::string> effectIds,
                                                                     std::vector<StoreStatusEventIcon> eventIcons) {
    // The id and icon lists are moved into the lambda, which owns them from then on, so the
    // caller's lists need not outlive the call.
    return Ui::UiViewTemplate::Create<StoreStatusHudView>(
        "StoreStatusHud", Ui::UiLayer::Hud,
        [effectIds = std::move(effectIds), eventIcons = std::move(eventIcons)](Engine::SceneObject& root,
                                                                               StoreStatusHudView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            std::vector<StoreStatusBadge*> badges;
            // Badges are 96 wide and advance by 110, which leaves a gap of 14: three ids land at x
            // 60, 170 and 280. An empty id list simply produces no badges.
            float x = 60.0f;
            for (const auto& effectId : effectIds) {
                auto& background = Engine::UiBuild::Image(root, "Badge." + effectId, Vec2(96.0f));
                background.Rect()->SetAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
                background.Rect()->SetAnchoredPosition(Vec2(x, -60.0f));
                x += 110.0f;
                auto& object = background.Object();
                // Holds the icon and both labels, but not the background. Its transform is what
                // the badge receives below, so the contents can be moved or scaled while the
                // background stays put.
                auto& face = Engine::UiBuild::Rect(object, "Face", Vec2(96.0f));
                auto& icon = Engine::UiBuild::Image(face.Object(), "Icon", Vec2(64.0f));
                // Pointer hits should pass the icon and reach the background, whose object carries
                // the badge component.
                icon.SetRaycastTarget(false);
                auto& name = Engine::UiBuild::Label(face.Object(), "Name", "", Vec2(96.0f, 20.0f), Vec2(0, -30));
                auto& time = Engine::UiBuild::Label(face.Object(), "Time", "", Vec2(96.0f, 20.0f), Vec2(0, -50));
                auto& badge = object.AddComponent<StoreStatusBadge>();
                badge.SetEffectId(effectId);
                badge.SetParts(&name, &time, &icon, &face.GetTransform());
                badges.push_back(&badge);
            }
            view.SetBadges(std::move(badges));
            // Passed on without a move, unlike the local badge list, so the lambda keeps its icons
            // for the next view built from this template.
            view.SetEventIcons(eventIcons);

            // Built once, outside the loop and directly under the root, so all badges share a
            // single tooltip.
            auto& tooltip = Engine::UiBuild::Rect(root, "Tooltip", Vec2(240.0f, 120.0f));
            // One group on the tooltip's own object covers the name, body and icon below it, so
            // they can be faded together.
            auto& group = tooltip.Object().AddComponent<Engine::CanvasGroup>();
            StoreStatusTooltipParts parts;
            parts.Tooltip = &tooltip;
            parts.Group = &group;
            parts.Name = &Engine::UiBuild::Label(tooltip.Object(), "Name", "", Vec2(220.0f, 30.0f), Vec2(0, 35));
            parts.Body = &Engine::UiBuild::Label(tooltip.Object(), "Body", "", Vec2(220.0f, 60.0f), Vec2(0, -15));
            parts.Icon = &Engine::UiBuild::Image(tooltip.Object(), "Icon", Vec2(32.0f), Vec2(-95, 35));
            view.SetTooltip(parts);
        });
}

}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
