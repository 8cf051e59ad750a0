// The boss phone's device, panel, icons and claw barrier, headless.

#include "features/progression/guidance/ui/boss_phone_views.hpp"

#include <gtest/gtest.h>

#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {
namespace {

// Builds the widgets directly on the test canvas and connects the references by hand, so these
// tests do not depend on the view templates.
class BossPhoneViewsTest : public Engine::Testing::UiTest {
protected:
    Engine::TextLabel& Label(const char* name) {
        return Engine::UiBuild::Label(CanvasObject(), name, "", {400.0F, 40.0F});
    }
    Engine::Button& Button(const char* name) {
        return Engine::UiBuild::Button(CanvasObject(), name, name, {200.0F, 60.0F});
    }
    // The captions are siblings of the buttons here, not children, so hiding a button leaves its
    // caption active. `Exit` stays unset, which makes every Present also run the path without the
    // optional button.
    BossPhonePanelView& Panel() {
        auto& panel = Engine::UiBuild::Rect(CanvasObject(), "Panel", {600.0F, 300.0F}).Object()
                          .AddComponent<BossPhonePanelView>();
        panel.Body = &Label("Body");
        panel.PrimaryLabel = &Label("PrimaryLabel");
        panel.SecondaryLabel = &Label("SecondaryLabel");
        panel.Primary = &Button("Primary");
        panel.Secondary = &Button("Secondary");
        panel.CouponIcon = &_engine.CreateObject("Coupon");
        return panel;
    }
};

TEST_F(BossPhoneViewsTest, OffersShowTheirButtonsAndSpeechHidesThem) {
    auto& panel = Panel();
    panel.Present("再换一次乞讨时间", "接受", "", nullptr, nullptr, true);
    EXPECT_TRUE(panel.Primary.Get()->Object().ActiveInHierarchy());
    EXPECT_FALSE(panel.Primary.Get()->Interactable()) << "no accept action";
    EXPECT_FALSE(panel.Secondary.Get()->Object().ActiveInHierarchy()) << "no decline text";
    EXPECT_TRUE(panel.CouponIcon.Get()->ActiveInHierarchy());
    EXPECT_EQ(panel.Body.Get()->Text(), "再换一次乞讨时间");

    // The same panel is reused, so this also checks that the second offer undoes the disabled and
    // hidden buttons of the first.
    panel.Present("x", "领取", "拒绝", [] {}, [] {}, false);
    EXPECT_TRUE(panel.Primary.Get()->Interactable());
    EXPECT_TRUE(panel.Secondary.Get()->Object().ActiveInHierarchy());
    EXPECT_FALSE(panel.CouponIcon.Get()->ActiveInHierarchy());

    // At 130 elapsed only the first two characters are out, and the body must hold exactly that
    // prefix. The buttons were visible just before, so the checks below show that speech hides
    // them.
    panel.PresentSpeech("intro:0", "喂，到了吧？我是老板。", 130, 1.0);
    EXPECT_EQ(panel.Body.Get()->Text(), "喂，");
    EXPECT_FALSE(panel.Primary.Get()->Object().ActiveInHierarchy());
    EXPECT_FALSE(panel.Secondary.Get()->Object().ActiveInHierarchy());
}

TEST_F(BossPhoneViewsTest, TheDeviceIsUsableOnlyWhenBoundAndReady) {
    auto& device = _engine.CreateObject("Phone").AddComponent<BossPhoneDevice>();
    EXPECT_FALSE(device.CanInteract(nullptr));
    bool ready = false;
    int answers = 0;
    // Both callbacks capture by reference, so changing `ready` takes effect without binding again.
    device.Bind([&] { return ready; }, [&] { ++answers; });
    EXPECT_FALSE(device.TryInteract(nullptr));
    ready = true;
    EXPECT_TRUE(device.TryInteract(nullptr));
    // Exactly one: the refused attempt above must not have reached the callback.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(device.DisplayName(), "老板电话");
    EXPECT_EQ(device.ActionText(), "接听 / 记录");
    // `ready` is still true here, so only the unbinding can make the device unusable.
    device.Bind(nullptr, nullptr);
    EXPECT_FALSE(device.CanInteract(nullptr));
}

TEST_F(BossPhoneViewsTest, IconsFillTheirRectangleAndTheGateFollowsTheDay) {
    auto& silhouette =
        Engine::UiBuild::Rect(CanvasObject(), "Boss", {100.0F, 100.0F}).Object().AddComponent<BossSilhouetteGraphic>();
    // Each polygon adds one centre vertex to its outline, so 8, 32, 8, 3 and 3 points give 59
    // vertices, and one triangle per outline point gives 54 triangles.
    EXPECT_EQ(silhouette.Mesh().Vertices.size(), 9u + 33u + 9u + 4u + 4u);
    EXPECT_EQ(silhouette.Mesh().Indices.size(), (8u + 32u + 8u + 3u + 3u) * 3u);
    auto& bowl = Engine::UiBuild::Rect(CanvasObject(), "Bowl", {100.0F, 100.0F}).Object().AddComponent<BowlBuffIcon>();
    // An ASSERT, because the next check reads the first vertex.
    ASSERT_EQ(bowl.Mesh().Vertices.size(), 18u);
    // The rectangle is centred on its pivot and so starts at -50; the unit point (0.08, 0.68) lies
    // 8 and 68 units from that corner.
    EXPECT_EQ(bowl.Mesh().Vertices[0].Position, Engine::Vec3(-50.0F + 8.0F, -50.0F + 68.0F, 0.0F));

    auto& gate = _engine.CreateObject("Claw Gate").AddComponent<ClawOpeningGate>();
    gate.Barrier = &_engine.CreateObject("Barrier");
    gate.Notice = &Label("Notice");
    gate.Present(0, 2);
    EXPECT_TRUE(gate.Barrier.Get()->ActiveInHierarchy());
    EXPECT_EQ(gate.Notice.Get()->Text(), "经营完善中\n明日开放");
    // A day past the unlock day must take the barrier away again on the same gate.
    gate.Present(3, 2);
    EXPECT_FALSE(gate.Barrier.Get()->ActiveInHierarchy());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
