/*
 * Builds the coupon welfare panel as a tree of scene objects and hands the view pointers to the
 * widgets it fills later. The work happens in the callback inside CouponWelfareTemplate, which
 * creates the header, the benefit grid, the milestone row and the two modal layers in turn and
 * collects their pointers in one CouponWelfareParts. That struct is moved into the view as the
 * last step, so a widget missing from it is out of the view's reach. Positions are offsets from
 * the parent's centre with y pointing up.
 */
#include "features/rewarded_ads/ui/coupon_welfare_template.hpp"

#include <string>

#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/rewarded_ads/ui/coupon_reward_visual.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/widgets/ui_plain_parts.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {
namespace {

using Engine::Vec2;
using Engine::Vec4;

// Has the same value as CouponWelfareView::Ink but is a separate constant, so a change to one does
// not reach the other.
constexpr Vec4 Ink{32 / 255.0f, 49 / 255.0f, 47 / 255.0f, 1.0f};
constexpr Vec4 Paper{0.96f, 0.95f, 0.90f, 1.0f};
constexpr Vec4 Track{0.85f, 0.84f, 0.78f, 1.0f};

Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position, float fontSize) {
    return Pellowick::Ui::PlainLabel(parent, std::move(name), size, position, fontSize, Ink);
}

// `label` is an output: it is pointed at the new button's caption, so the caller can write the
// text at once or keep the pointer for later.
Engine::Button& ActionButton(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position,
                             Engine::TextLabel*& label) {
    return Pellowick::Ui::InkedButton(parent, std::move(name), size, position, Ink, label);
}

// Shades that must stop clicks turn their raycast target on themselves after calling this.
Engine::Image& Mark(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position, Vec4 color) {
    return Pellowick::Ui::PlainImage(parent, std::move(name), size, position, color);
}

// The milestone card's prize visual over its button: border strip, glow, claim dot, badge, stars and particles.
CouponRewardVisual& RewardVisual(Engine::Button& button, bool finalCard) {
    auto& card = button.Object();
    CouponRewardVisualParts parts;
    parts.Frame = card.GetComponent<Engine::RectTransform>();
    // Stays null when the button's target graphic is not an Image.
    parts.Face = dynamic_cast<Engine::Image*>(button.TargetGraphic());
    parts.Glow = &Mark(card, "Glow", Vec2(180.0f, 90.0f), Vec2(0.0f), Vec4(1.0f));
    // The card is 90 high, so its top edge is at y = 45; a strip 5 high centred at 42.5 covers 40
    // to 45, flush with that edge.
    parts.Border = &Mark(card, "Border", Vec2(180.0f, 5.0f), Vec2(0.0f, 42.5f), Vec4(1.0f));
    parts.Dot = &Mark(card, "Dot", Vec2(10.0f, 10.0f), Vec2(-78.0f, 33.0f), Vec4(1.0f));
    parts.Badge = &Mark(card, "Badge", Vec2(22.0f, 22.0f), Vec2(76.0f, 30.0f), Vec4(1.0f));
    // A child of the badge, so its position is relative to the badge and it moves along with it.
    parts.StatusIcon = &Mark(parts.Badge->Object(), "Status", Vec2(14.0f, 14.0f), Vec2(0.0f), Vec4(1.0f));
    // The stars stand at x = -60, -46 and -32; at 8 wide, that leaves gaps of 6.
    for (int i = 0; i < 3; ++i) {
        parts.Stars.push_back(&Mark(card, "Star" + std::to_string(i), Vec2(8.0f), Vec2(-60.0f + 14.0f * i, -20.0f), Vec4(1.0f)));
    }
    for (int i = 0; i < 8; ++i) {
        auto& particle = Mark(card, "Particle" + std::to_string(i), Vec2(8.0f), Vec2(0.0f), Vec4(1.0f));
        // Particles wait hidden at the card's centre until the visual uses them.
        particle.Object().SetActive(false);
        parts.Particles.push_back(&particle);
    }
    parts.FinalCard = finalCard;
    // The visual lives on the button's own object and gets its parts only once all of them exist.
    auto& visual = card.AddComponent<CouponRewardVisual>();
    visual.SetParts(std::move(parts));
    return visual;
}

// Builds the confirmation dialog in its hidden state. The shade is the parent of the whole dialog
// and is kept as Root, so switching that one object shows or hides everything.
CouponDialogParts Dialog(Engine::SceneObject& root) {
    auto& shade = Mark(root, "Dialog", Vec2(1280.0f, 720.0f), Vec2(0.0f), Vec4(0.0f, 0.0f, 0.0f, 0.45f));
    shade.SetRaycastTarget(true);  // the panel below takes no clicks while it shows
    auto& card = Mark(shade.Object(), "Card", Vec2(520.0f, 300.0f), Vec2(0.0f), Paper);
    CouponDialogParts parts;
    parts.Root = &shade.Object();
    parts.Title = &Text(card.Object(), "Title", Vec2(460.0f, 40.0f), Vec2(0.0f, 105.0f), 28.0f);
    parts.Note = &Text(card.Object(), "Note", Vec2(460.0f, 80.0f), Vec2(0.0f, 30.0f), 18.0f);
    // ActionButton fills parts.ActionLabel through its output parameter. The marks and the name
    // that follow are children of this button and are placed relative to its centre.
    parts.Action = &ActionButton(card.Object(), "Action", Vec2(400.0f, 64.0f), Vec2(0.0f, -60.0f), parts.ActionLabel);
    parts.RewardBadge = &Mark(parts.Action->Object(), "RewardBadge", Vec2(40.0f, 40.0f), Vec2(-110.0f, 0.0f),
                              CouponWelfareView::Green);
    parts.PlayMark = &Mark(parts.Action->Object(), "PlayMark", Vec2(22.0f, 22.0f), Vec2(-160.0f, 0.0f), Ink);
    parts.CouponIcon = &Mark(parts.Action->Object(), "CouponIcon", Vec2(34.0f, 34.0f), Vec2(130.0f, 0.0f), Vec4(1.0f));
    // The name spans x = -130 to 70 and the coupon icon starts at 113, so the two stay apart.
    parts.ActionName = &Text(parts.Action->Object(), "ActionName", Vec2(200.0f, 40.0f), Vec2(-30.0f, 0.0f), 24.0f);
    parts.ActionName->SetText(CouponWelfareView::DialogActionName);
    // The name lies on top of the action button; as a raycast target it would take the clicks
    // meant for the button.
    parts.ActionName->SetRaycastTarget(false);
    parts.ActionName->Object().SetActive(false);
    // The caption never changes after this, so its pointer stays local and is not added to the
    // parts.
    Engine::TextLabel* back = nullptr;
    parts.Back = &ActionButton(card.Object(), "Back", Vec2(160.0f, 44.0f), Vec2(0.0f, -122.0f), back);
    back->SetText("返回");
    shade.Object().SetActive(false);
    return parts;
}

// Same pattern as Dialog: a full-size shade that takes the clicks, a card on it, and Root as the
// single switch, off at first.
CouponWarningParts Warning(Engine::SceneObject& root) {
    auto& shade = Mark(root, "MilestoneWarning", Vec2(1280.0f, 720.0f), Vec2(0.0f), Vec4(0.0f, 0.0f, 0.0f, 0.45f));
    shade.SetRaycastTarget(true);
    auto& card = Mark(shade.Object(), "Card", Vec2(520.0f, 280.0f), Vec2(0.0f), Paper);
    CouponWarningParts parts;
    parts.Root = &shade.Object();
    Text(card.Object(), "Title", Vec2(460.0f, 60.0f), Vec2(0.0f, 90.0f), 20.0f).SetText("今日里程碑进度已满，继续观看不再计入");
    parts.Countdown = &Text(card.Object(), "Countdown", Vec2(460.0f, 30.0f), Vec2(0.0f, 40.0f), 18.0f);
    // One pointer serves all three buttons in turn. Each SetText has to come before the next
    // ActionButton call, which points `label` at another caption.
    Engine::TextLabel* label = nullptr;
    parts.Silence = &ActionButton(card.Object(), "Silence", Vec2(220.0f, 36.0f), Vec2(0.0f, -10.0f), label);
    label->SetText("今日不再提示");
    // The tick of the toggle: it spans x = -104 to -86, just inside the left edge of the 220 wide
    // button at -110.
    parts.SilenceMark = &Mark(parts.Silence->Object(), "Mark", Vec2(18.0f, 18.0f), Vec2(-95.0f, 0.0f), Ink);
    // Continue and Cancel sit at x = 110 and -110; at 180 wide each, 40 units stay free between
    // them.
    parts.Continue = &ActionButton(card.Object(), "Continue", Vec2(180.0f, 52.0f), Vec2(110.0f, -80.0f), label);
    label->SetText("继续观看");
    parts.Cancel = &ActionButton(card.Object(), "Cancel", Vec2(180.0f, 52.0f), Vec2(-110.0f, -80.0f), label);
    label->SetText("取消");
    shade.Object().SetActive(false);
    return parts;
}

}  // namespace

std::shared_ptr<const Pellowick::Ui::UiViewTemplate> CouponWelfareTemplate() {
    return Pellowick::Ui::UiViewTemplate::Create<CouponWelfareView>(
        "CouponWelfare", Pellowick::Ui::UiLayer::Panel, [](Engine::SceneObject& root, CouponWelfareView& view) {
            Pellowick::Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            // Its buttons want the mouse: the player stands still while it is up.
            view.SetBlocksGameplayInput(true);
            auto& panel = Engine::UiBuild::Image(root, "Panel", Vec2(1220.0f, 700.0f));
            panel.SetColor(Paper);
            auto& box = panel.Object();
            CouponWelfareParts parts;
            parts.Balance = &Text(box, "Balance", Vec2(300.0f, 44.0f), Vec2(-440.0f, 310.0f), 32.0f);
            parts.Progress = &Text(box, "Progress", Vec2(420.0f, 30.0f), Vec2(-60.0f, 318.0f), 20.0f);
            parts.HeroNote = &Text(box, "HeroNote", Vec2(420.0f, 26.0f), Vec2(-60.0f, 290.0f), 16.0f);
            auto& track = Engine::UiBuild::Image(box, "ProgressTrack", Vec2(420.0f, 10.0f), Vec2(-60.0f, 268.0f));
            track.SetColor(Track);
            // Has to equal the width of ProgressTrack: Present scales the fill by it and uses it
            // to pin the bar's left end to the track. The fill itself starts at width 0.
            parts.FillWidth = 420.0f;
            parts.Fill = &Engine::UiBuild::Image(track.Object(), "Fill", Vec2(0.0f, 10.0f));
            parts.Fill->SetColor(CouponWelfareView::Green);
            parts.Earn = &Engine::UiBuild::Button(box, "Earn", "", Vec2(260.0f, 64.0f), Vec2(320.0f, 300.0f));
            // The way back to play (Escape too, where the application gives it).
            Engine::TextLabel* closeLabel = nullptr;
            auto& close = ActionButton(box, "Close", Vec2(110.0f, 52.0f), Vec2(540.0f, 306.0f), closeLabel);
            closeLabel->SetText("关闭");
            view.SetCloseButton(&close);
            if (auto* graphic = parts.Earn->TargetGraphic()) {
                graphic->SetColor(CouponWelfareView::Yellow);
            }
            // UiBuild::Button names its caption "Label". The lookup is not checked for null, here
            // or in the card loops below, so that child name is relied on.
            parts.EarnLabel = parts.Earn->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
            parts.EarnLabel->SetColor(Ink);
            parts.EarnBadge = &Mark(parts.Earn->Object(), "RewardBadge", Vec2(40.0f, 40.0f), Vec2(-90.0f, 0.0f),
                                    CouponWelfareView::Green);
            // A fully transparent container for the benefit cards. Since all of them hang under
            // it, hiding this one object hides the whole store section.
            auto& purchases = Mark(box, "Purchases", Vec2(1220.0f, 400.0f), Vec2(0.0f, 50.0f), Vec4(0.0f));
            // Four columns, filled row by row from the top left. For i = 13, 13 % 4 = 1 gives x =
            // -150 and 13 / 4 = 3 gives y = -150, so the last row holds two cards. The object
            // names count from 1, like the benefits.
            for (int i = 0; i < 14; ++i) {
                const float x = -450.0f + 300.0f * static_cast<float>(i % 4);
                const float y = 150.0f - 100.0f * static_cast<float>(i / 4);
                auto& button = Engine::UiBuild::Button(purchases.Object(), "Benefit" + std::to_string(i + 1), "", Vec2(280.0f, 90.0f),
                                                       Vec2(x, y));
                // The built-in caption is switched off because the card brings its own title, note
                // and cost labels.
                button.Object().FindChild("Label")->SetActive(false);
                CouponBenefitParts card{&button};
                card.Title = &Text(button.Object(), "Title", Vec2(190.0f, 30.0f), Vec2(-35.0f, 20.0f), 20.0f);
                card.Note = &Text(button.Object(), "Note", Vec2(190.0f, 40.0f), Vec2(-35.0f, -16.0f), 14.0f);
                card.Cost = &Text(button.Object(), "Cost", Vec2(60.0f, 54.0f), Vec2(100.0f, 0.0f), 20.0f);
                parts.Benefits.push_back(card);
            }
            // Benefits[2] is benefit 3, the drone card, so this loop has to run after the cards
            // are made. With one star per level above the first, eight stars reach level 9.
            for (int i = 0; i < 8; ++i) {
                parts.DroneStars.push_back(
                    &Mark(parts.Benefits[2].Button->Object(), "Star" + std::to_string(i), Vec2(20.0f), Vec2(0.0f),
                          Vec4(1.0f)));
                parts.DroneStars.back()->Object().SetActive(false);
            }
            // The six cards run from x = -500 to 500 in steps of 200, leaving 20 between cards 180
            // wide. Their parent is the panel box, not Purchases, so they stay when the store
            // section is hidden.
            for (int i = 0; i < 6; ++i) {
                auto& button = Engine::UiBuild::Button(box, "Milestone" + std::to_string(i), "", Vec2(180.0f, 90.0f),
                                                       Vec2(-500.0f + 200.0f * static_cast<float>(i), -290.0f));
                button.Object().FindChild("Label")->SetActive(false);
                CouponMilestoneParts card{&button};
                card.Label = &Engine::UiBuild::RichLabel(button.Object(), "Prize", "", Vec2(170.0f, 28.0f), Vec2(0.0f, 18.0f));
                card.Label->SetRichText(true);
                card.Label->SetFontSize(18.0f);
                card.Label->SetColor(Ink);
                // The prize label's size is 18, so its 80% part is drawn at 14.4. Keep the factor
                // in step with the "<size=80%>" tag that Present looks for.
                card.Small = &Text(button.Object(), "Views", Vec2(170.0f, 22.0f), Vec2(0.0f, -4.0f), 18.0f * 0.8f);
                card.Rarity = &Text(button.Object(), "Rarity", Vec2(170.0f, 22.0f), Vec2(0.0f, -32.0f), 15.0f);
                // Only the sixth card, index 5, is marked as the final one.
                card.Visual = &RewardVisual(button, i == 5);
                parts.Milestones.push_back(card);
            }
            parts.PurchaseSections.push_back(&purchases.Object());
            // Only the panel box is resized with the store section; PopupCards is left empty, so
            // the dialog and warning cards keep their places.
            parts.ResizablePanels.push_back(box.GetComponent<Engine::RectTransform>());
            // Both layers are children of the root, added after the panel, so resizing the panel
            // does not resize them.
            parts.Dialog = Dialog(root);
            parts.Warning = Warning(root);
            view.SetParts(std::move(parts));
        });
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
