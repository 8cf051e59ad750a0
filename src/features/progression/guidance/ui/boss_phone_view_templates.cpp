/*
 * Builds the phone's two views from code: the callback given to each template creates the scene
 * objects under the view's root, stores the ones that change later in the view's references, and
 * switches off the parts that have nothing to show yet. The views' Present methods then work only
 * through those references, so a label or button that is not stored here stays out of their reach.
 * Both views share the anchoring and backing helpers and the colours, but no objects.
 */
#include "features/progression/guidance/ui/boss_phone_view_templates.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {
namespace {

using Engine::Vec2;
using Engine::Vec4;

constexpr Vec4 PhoneBacking{0.08F, 0.10F, 0.13F, 0.86F};
constexpr Vec4 PhoneRingingInk{1.0F, 0.84F, 0.45F, 1.0F};
constexpr Vec4 PhoneSpeechInk{0.96F, 0.97F, 0.98F, 1.0F};

// A rectangle anchored (and pivoted) at `anchor` of the view.
Engine::RectTransform& PhoneAnchored(Engine::SceneObject& root, const char* name, Vec2 anchor, Vec2 size, Vec2 at) {
    auto& rect = Engine::UiBuild::Rect(root, name, size);
    // With anchor and pivot equal, `at` is the gap between matching edges of parent and rectangle.
    // The subtitle strip, anchored at the top with -48 and 40 high, covers 48 to 88 units below
    // the top edge.
    rect.SetAnchors(anchor, anchor);
    rect.SetPivot(anchor);
    rect.SetAnchoredPosition(at);
    return rect;
}

Engine::Image& PhoneCard(Engine::SceneObject& parent) {
    auto& backing = Engine::UiBuild::Image(parent, "Backing", Vec2(0.0F));
    backing.Rect()->Stretch();
    backing.SetColor(PhoneBacking);
    // The backing covers the whole card, so it must not take pointer hits itself.
    backing.SetRaycastTarget(false);
    return backing;
}

// Null when the button has no "Label" child with a text; the view's Present then skips that
// caption.
Engine::TextLabel* PhoneCaption(Engine::Button& button) {
    auto* label = button.Object().FindChild("Label");
    return label != nullptr ? label->GetComponent<Engine::TextLabel>() : nullptr;
}

}  // namespace

std::shared_ptr<const Ui::UiViewTemplate> BossPhoneViewTemplates::HudLine() {
    return Ui::UiViewTemplate::Create<BossPhoneHudView>(
        "BossPhoneHud", Ui::UiLayer::Hud, [](Engine::SceneObject& root, BossPhoneHudView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            auto& strip = PhoneAnchored(root, "Subtitle", Vec2(0.5F, 1.0F), Vec2(400.0F, 40.0F), Vec2(0.0F, -48.0F));
            PhoneCard(strip.Object());
            auto& label = Engine::UiBuild::Label(strip.Object(), "Text", "", Vec2(380.0F, 36.0F));
            label.SetColor(PhoneRingingInk);
            label.SetFontSize(24.0F);
            // The reference is to the strip, not to its text, so hiding it takes the dark backing
            // away as well.
            view.SubtitleRoot = &strip.Object();
            view.Subtitle = &label;
            strip.Object().SetActive(false);
        });
}

std::shared_ptr<const Ui::UiViewTemplate> BossPhoneViewTemplates::Panel() {
    return Ui::UiViewTemplate::Create<BossPhonePanelView>(
        "BossPhonePanel", Ui::UiLayer::Hud, [](Engine::SceneObject& root, BossPhonePanelView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            auto& card = PhoneAnchored(root, "Card", Vec2(0.5F, 0.0F), Vec2(760.0F, 116.0F), Vec2(0.0F, 10.0F));
            PhoneCard(card.Object());
            auto& boss = Engine::UiBuild::Rect(card.Object(), "Boss", Vec2(72.0F), Vec2(-330.0F, 0.0F));
            boss.Object().AddComponent<BossSilhouetteGraphic>().SetColor(Vec4(0.78F, 0.80F, 0.76F, 1.0F));
            auto& body = Engine::UiBuild::Label(card.Object(), "Body", "", Vec2(560.0F, 96.0F), Vec2(-10.0F, 0.0F));
            body.SetColor(PhoneSpeechInk);
            body.SetFontSize(24.0F);
            view.Body = &body;
            // The buttons are 44 high at 26 and -28, which puts them at 4 to 48 and -50 to -6 and
            // leaves 10 units between them. `Exit` is not set here; the view accepts that.
            auto& primary =
                Engine::UiBuild::Button(card.Object(), "Primary", "", Vec2(180.0F, 44.0F), Vec2(270.0F, 26.0F));
            auto& secondary =
                Engine::UiBuild::Button(card.Object(), "Secondary", "", Vec2(180.0F, 44.0F), Vec2(270.0F, -28.0F));
            view.Primary = &primary;
            view.Secondary = &secondary;
            view.PrimaryLabel = PhoneCaption(primary);
            view.SecondaryLabel = PhoneCaption(secondary);
            auto& coupon = Engine::UiBuild::Rect(card.Object(), "Coupon", Vec2(28.0F), Vec2(166.0F, 26.0F));
            coupon.Object().AddComponent<BowlBuffIcon>().SetColor(PhoneRingingInk);
            view.CouponIcon = &coupon.Object();
            // All three start hidden so that the card shows no empty buttons before the first
            // offer; Present decides on each of them again.
            primary.Object().SetActive(false);
            secondary.Object().SetActive(false);
            coupon.Object().SetActive(false);
        });
}

std::shared_ptr<const Ui::UiViewCatalog> BossPhoneViewTemplates::Catalog() {
    return std::make_shared<const Ui::UiViewCatalog>(
        CatalogName, std::vector<Ui::UiViewCatalog::Entry>{{HudLine()}, {Panel()}});
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
