#include "features/rewarded_ads/ui/coupon_welfare_template.hpp"

#include <string>

#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {
namespace {

using Engine::Vec2;
using Engine::Vec4;

constexpr Vec4 Ink{32 / 255.0f, 49 / 255.0f, 47 / 255.0f, 1.0f};
constexpr Vec4 Paper{0.96f, 0.95f, 0.90f, 1.0f};
constexpr Vec4 Track{0.85f, 0.84f, 0.78f, 1.0f};

Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position, float fontSize) {
    auto& label = Engine::UiBuild::Label(parent, std::move(name), "", size, position);
    label.SetFontSize(fontSize);
    label.SetColor(Ink);
    label.SetRaycastTarget(false);
    return label;
}

}  // namespace

std::shared_ptr<const Pellowick::Ui::UiViewTemplate> CouponWelfareTemplate() {
    return Pellowick::Ui::UiViewTemplate::Create<CouponWelfareView>(
        "CouponWelfare", Pellowick::Ui::UiLayer::Panel, [](Engine::SceneObject& root, CouponWelfareView& view) {
            Pellowick::Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            auto& panel = Engine::UiBuild::Image(root, "Panel", Vec2(1220.0f, 700.0f));
            panel.SetColor(Paper);
            auto& box = panel.Object();
            CouponWelfareParts parts;
            parts.Balance = &Text(box, "Balance", Vec2(300.0f, 44.0f), Vec2(-440.0f, 310.0f), 32.0f);
            parts.Progress = &Text(box, "Progress", Vec2(420.0f, 30.0f), Vec2(-60.0f, 318.0f), 20.0f);
            parts.HeroNote = &Text(box, "HeroNote", Vec2(420.0f, 26.0f), Vec2(-60.0f, 290.0f), 16.0f);
            auto& track = Engine::UiBuild::Image(box, "ProgressTrack", Vec2(420.0f, 10.0f), Vec2(-60.0f, 268.0f));
            track.SetColor(Track);
            parts.FillWidth = 420.0f;
            parts.Fill = &Engine::UiBuild::Image(track.Object(), "Fill", Vec2(0.0f, 10.0f));
            parts.Fill->SetColor(CouponWelfareView::Green);
            parts.Earn = &Engine::UiBuild::Button(box, "Earn", "", Vec2(260.0f, 64.0f), Vec2(450.0f, 300.0f));
            if (auto* graphic = parts.Earn->TargetGraphic()) {
                graphic->SetColor(CouponWelfareView::Yellow);
            }
            parts.EarnLabel = parts.Earn->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
            parts.EarnLabel->SetColor(Ink);
            for (int i = 0; i < 14; ++i) {
                const float x = -450.0f + 300.0f * static_cast<float>(i % 4);
                const float y = 200.0f - 100.0f * static_cast<float>(i / 4);
                auto& button = Engine::UiBuild::Button(box, "Benefit" + std::to_string(i + 1), "", Vec2(280.0f, 90.0f),
                                                       Vec2(x, y));
                button.Object().FindChild("Label")->SetActive(false);
                CouponBenefitParts card{&button};
                card.Title = &Text(button.Object(), "Title", Vec2(190.0f, 30.0f), Vec2(-35.0f, 20.0f), 20.0f);
                card.Note = &Text(button.Object(), "Note", Vec2(190.0f, 40.0f), Vec2(-35.0f, -16.0f), 14.0f);
                card.Cost = &Text(button.Object(), "Cost", Vec2(60.0f, 54.0f), Vec2(100.0f, 0.0f), 20.0f);
                parts.Benefits.push_back(card);
            }
            for (int i = 0; i < 6; ++i) {
                auto& button = Engine::UiBuild::Button(box, "Milestone" + std::to_string(i), "", Vec2(180.0f, 90.0f),
                                                       Vec2(-500.0f + 200.0f * static_cast<float>(i), -290.0f));
                button.Object().FindChild("Label")->SetActive(false);
                CouponMilestoneParts card{&button};
                card.Label = &Engine::UiBuild::RichLabel(button.Object(), "Prize", "", Vec2(170.0f, 56.0f), Vec2(0.0f, 8.0f));
                card.Label->SetRichText(true);
                card.Label->SetFontSize(18.0f);
                card.Label->SetColor(Ink);
                card.Rarity = &Text(button.Object(), "Rarity", Vec2(170.0f, 22.0f), Vec2(0.0f, -32.0f), 15.0f);
                parts.Milestones.push_back(card);
            }
            view.SetParts(std::move(parts));
        });
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
