/*
 * Drives the widgets through a simulated engine: the tests set pointers, frame times, screen and
 * device state, then read back transforms, texts, meshes and audio requests. Objects go on the
 * fixture's canvas, except in the root-layer test, which creates a canvas of its own. Where a test
 * does not set the resolution, the screen is 1920 by 1080. Setting the time scale to 0 and still
 * seeing progress is how a widget is shown to run on real time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/image.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/widgets/notice_pulse_ring.hpp"
#include "presentation/ui/widgets/ui_button_binding.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"
#include "presentation/ui/widgets/ui_device_status_view.hpp"
#include "presentation/ui/widgets/ui_inline_sprite_text.hpp"
#include "presentation/ui/widgets/ui_layout_fitters.hpp"
#include "presentation/ui/widgets/ui_panel_motion.hpp"

namespace Quorvane::Pellowick::Ui {
namespace {

using Engine::Vec2;
using Engine::Vec3;

class WidgetsTest : public Testing::UiRootTest {
protected:
    Engine::SceneObject& Canvas() { return *_canvasObject; }
};

TEST_F(WidgetsTest, PressFeedbackFollowsOneHeldPointerAndOnlyUsableButtons) {
    auto& button = Engine::UiBuild::Button(Canvas(), "buy", "买", Vec2(200.0f, 80.0f));
    int clicks = 0;
    // After a bind with the last argument true, the button has to carry a UiButtonFeedback, which
    // is fetched and given the recording audio below.
    auto binding = UiButtonBinding::Bind(
        &button, [&] { ++clicks; }, true);
    auto* feedback = button.Object().GetComponent<UiButtonFeedback>();
    ASSERT_NE(feedback, nullptr);
    feedback->BindAudio(&_audio);
    _driver.SetFrameSeconds(0.02);

    _driver.Press(button, 0);
    EXPECT_EQ(_audio.Requests.size(), 1u);
    EXPECT_EQ(_audio.Requests[0], Audio::AudioPlaybackRequest::Sfx2D("ui.click", 0.45f));
    EXPECT_LT(button.GetTransform().LocalScale().x, 1.0f);
    _driver.Press(button, 1);  // a second finger: no second feedback
    EXPECT_EQ(_audio.Requests.size(), 1u);
    _driver.MoveTo(Vec2(5.0f), 0);  // the held finger leaves: restored at once
    EXPECT_EQ(button.GetTransform().LocalScale(), Vec3(1.0f));
    EXPECT_FALSE(feedback->IsPlaying());
    // Finger 0 is lifted at (5, 5), away from the button, so it must not add a click.
    _driver.Release(0);
    _driver.Release(1);
    EXPECT_EQ(clicks, 1);  // the second finger was released over the button

    _driver.Click(button);
    // 15 frames of 0.02 s make 0.3 s, enough for the squeeze to finish.
    for (int i = 0; i < 15; ++i) {
        _driver.Frame();
    }
    EXPECT_EQ(button.GetTransform().LocalScale(), Vec3(1.0f));  // the squeeze ends at the rest scale

    button.SetInteractable(false);
    // The count is taken just before the click, so the check does not depend on how many sounds
    // came earlier.
    const auto sounds = _audio.Requests.size();
    _driver.Click(button);
    EXPECT_EQ(_audio.Requests.size(), sounds);
    EXPECT_EQ(button.GetTransform().LocalScale(), Vec3(1.0f));
    // Still 2: one click from the second finger and one from the full click, none from the
    // disabled button.
    EXPECT_EQ(clicks, 2);

    binding->Dispose();
    // Made usable again so that only the disposed binding can explain why the next click is not
    // counted.
    button.SetInteractable(true);
    _driver.Click(button);
    EXPECT_EQ(clicks, 2);
    EXPECT_THROW(UiButtonBinding::Bind(
                     nullptr, [] {}, false),
                 Foundation::ArgumentNullError);
    EXPECT_THROW(UiButtonBinding::Bind(&button, {}, false), Foundation::ArgumentNullError);
}

TEST_F(WidgetsTest, DisablingAPanelMidOpenLeavesItAtRest) {
    auto& panel = Engine::UiBuild::Rect(Canvas(), "panel", Vec2(400.0f));
    auto& group = panel.Object().AddComponent<Engine::CanvasGroup>();
    auto& content = Engine::UiBuild::Rect(panel.Object(), "content", Vec2(300.0f));
    // A rest scale other than 1 shows that the captured scale is restored, not a fixed default.
    content.GetTransform().SetLocalScale(Vec3(2.0f));
    auto& motion = panel.Object().AddComponent<UiPanelMotion>();
    motion.SetContent(&content);
    _engine.Time().SetTimeScale(0.0);  // real time still runs the animation

    motion.PlayOpen();
    // Half of the default 0.2 s opening, so the alpha and the scale are both caught between start
    // and end.
    _engine.Step(0.1);
    EXPECT_TRUE(motion.IsAnimating());
    EXPECT_GT(group.Alpha(), 0.0f);
    EXPECT_LT(group.Alpha(), 1.0f);
    EXPECT_LT(content.GetTransform().LocalScale().x, 2.0f);
    // Deactivating the object runs OnDisable, which cancels the tween and restores at once,
    // without another step.
    panel.Object().SetActive(false);
    EXPECT_EQ(group.Alpha(), 1.0f);
    EXPECT_EQ(content.GetTransform().LocalScale(), Vec3(2.0f));
    EXPECT_FALSE(motion.IsAnimating());

    panel.Object().SetActive(true);
    motion.PlayOpen();
    // 0.25 s is longer than the 0.2 s opening, so this time the sequence ends by itself at the
    // rest values.
    _engine.Step(0.25);
    EXPECT_FALSE(motion.IsAnimating());
    EXPECT_EQ(group.Alpha(), 1.0f);
    EXPECT_EQ(content.GetTransform().LocalScale(), Vec3(2.0f));
}

TEST_F(WidgetsTest, SafeAreaFitterUsesTheSafeAreaOptionallySymmetric) {
    _engine.Screen().SetResolution(2400, 1080);
    _engine.Screen().SetSafeArea({80.0f, 0.0f, 2320.0f, 1080.0f});  // notch on the left only
    auto& area = Engine::UiBuild::Rect(Canvas(), "safe", Vec2(0.0f));
    auto& fitter = area.Object().AddComponent<UiSafeAreaFitter>();
    EXPECT_FLOAT_EQ(area.AnchorMin().x, 80.0f / 2400.0f);
    // The area spans 80 + 2320 = 2400, the full width, so there is no inset on the right.
    EXPECT_FLOAT_EQ(area.AnchorMax().x, 1.0f);
    EXPECT_EQ(area.OffsetMin(), Vec2(0.0f));
    fitter.SetSymmetric(true);
    // The larger inset, 80, now applies on the right too: 2400 - 80 = 2320. No Apply call is
    // needed after SetSymmetric.
    EXPECT_FLOAT_EQ(area.AnchorMax().x, 2320.0f / 2400.0f);
    // Now 80 + 2240 = 2320, so both sides already have an inset of 80 and symmetric mode must not
    // add more. The fitter's own rectangle has not changed, hence the explicit Apply.
    _engine.Screen().SetSafeArea({80.0f, 0.0f, 2240.0f, 1080.0f});
    fitter.Apply();
    EXPECT_FLOAT_EQ(area.AnchorMin().x, 80.0f / 2400.0f);
    EXPECT_FLOAT_EQ(area.AnchorMax().x, 2320.0f / 2400.0f);
    // The anchors leave 2320 - 80 = 2240 units of the 2400 wide canvas.
    EXPECT_FLOAT_EQ(area.Rect().Width, 2240.0f);
}

// The in-game root's layers keep to the safe area; a full-screen backdrop in one of them still covers the screen.
TEST_F(WidgetsTest, TheRootsLayersKeepToTheSafeAreaAndABackdropCoversTheScreen) {
    // The screen is set up before BuildRoot so that the layers are fitted to this area from their
    // creation.
    _engine.Screen().SetResolution(2400, 1080);
    _engine.Screen().SetSafeArea({80.0f, 0.0f, 2320.0f, 1080.0f});
    auto& canvas = _engine.CreateObject("NotchedUI");
    auto& root = UiSceneBuilders::BuildRoot(canvas);
    for (UiLayer layer : {UiLayer::Hud, UiLayer::GameplayControls, UiLayer::Panel, UiLayer::Modal, UiLayer::Toast}) {
        const auto* rect = root.LayerRoot(layer);
        ASSERT_NE(rect, nullptr);
        EXPECT_FLOAT_EQ(rect->AnchorMin().x, 80.0f / 2400.0f) << ToString(layer);
        EXPECT_FLOAT_EQ(rect->AnchorMax().x, 1.0f) << ToString(layer);
    }
    auto& backdrop = Engine::UiBuild::Image(root.LayerRoot(UiLayer::Panel)->Object(), "Backdrop", Vec2(0.0f));
    backdrop.Object().AddComponent<UiFullscreenBackdrop>();
    // Corner 0 is the bottom left and corner 2 the top right. The panel layer starts at x = 80, so
    // a corner at 0 proves that the backdrop reaches past its parent.
    const auto corners = backdrop.Rect()->WorldCorners();
    EXPECT_NEAR(corners[0].x, 0.0f, 1e-3f);
    EXPECT_NEAR(corners[2].x, 2400.0f, 1e-3f);
}

TEST_F(WidgetsTest, BackdropCoversTheCanvasAndFixedFitScalesContentIn) {
    // The frame is small and off centre, and the backdrop starts at 10 by 10, so neither can
    // produce the full-canvas corners by chance.
    auto& frame = Engine::UiBuild::Rect(Canvas(), "frame", Vec2(300.0f, 200.0f), Vec2(100.0f, 50.0f));
    auto& backdrop = Engine::UiBuild::Rect(frame.Object(), "backdrop", Vec2(10.0f));
    backdrop.Object().AddComponent<UiFullscreenBackdrop>();
    auto corners = backdrop.WorldCorners();
    EXPECT_EQ(Vec2(corners[0]), Vec2(0.0f));
    EXPECT_EQ(Vec2(corners[2]), Vec2(1920.0f, 1080.0f));
    _engine.Screen().SetResolution(1280, 720);
    _driver.Frame();  // applied again before the canvases render
    EXPECT_EQ(Vec2(backdrop.WorldCorners()[2]), Vec2(1280.0f, 720.0f));

    auto& content = Engine::UiBuild::Rect(frame.Object(), "content", Vec2(600.0f, 100.0f));
    auto& fit = frame.Object().AddComponent<UiFixedSizeFit>();
    fit.SetContent(&content);
    // The component was enabled before it had any content, and SetContent only stores the
    // reference, so the first fit is asked for by hand.
    fit.Fit();
    // The width allows 300 / 600 = 0.5 and the height 200 / 100 = 2; the smaller ratio is used for
    // x and y, and z stays 1.
    EXPECT_EQ(content.GetTransform().LocalScale(), Vec3(0.5f, 0.5f, 1.0f));
    // Resizing the frame triggers the fit by itself: 120 / 600 = 0.2 is now the smaller ratio.
    frame.SetSizeDelta(Vec2(120.0f, 200.0f));
    EXPECT_EQ(content.GetTransform().LocalScale(), Vec3(0.2f, 0.2f, 1.0f));
}

TEST_F(WidgetsTest, StatusBarShowsClockBatteryAndNetwork) {
    // 480 minutes is eight hours, so the clock stands at 22:13:20 UTC on the 14th and the offset
    // has to move the date as well as the hour.
    _engine.Device().SetUtcOffsetMinutes(480);  // 2023-11-15 06:13:20, a Wednesday
    // The negative level outweighs the Charging status: the label reads 100% and the charging mark
    // stays hidden.
    _engine.Device().SetBattery(-1.0f, Engine::BatteryStatus::Charging);
    auto& bar = Engine::UiBuild::Rect(Canvas(), "status", Vec2(400.0f, 40.0f));
    UiDeviceStatusView::Parts parts;
    parts.Time = &Engine::UiBuild::Label(bar.Object(), "time", "", Vec2(80.0f, 40.0f));
    parts.Date = &Engine::UiBuild::Label(bar.Object(), "date", "", Vec2(80.0f, 40.0f));
    parts.BatteryLabel = &Engine::UiBuild::Label(bar.Object(), "battery", "", Vec2(80.0f, 40.0f));
    parts.BatteryFill = &Engine::UiBuild::Image(bar.Object(), "fill", Vec2(40.0f));
    parts.Wifi = &bar.Object().CreateChild("wifi");
    parts.Cellular = &bar.Object().CreateChild("cellular");
    parts.Offline = &bar.Object().CreateChild("offline");
    parts.Charging = &bar.Object().CreateChild("charging");
    auto& view = bar.Object().AddComponent<UiDeviceStatusView>();
    view.SetParts(parts);
    view.Refresh();
    EXPECT_EQ(parts.Time->Text(), "06:13");
    EXPECT_EQ(parts.Date->Text(), "11月15日 · 星期三");
    EXPECT_EQ(parts.BatteryLabel->Text(), "100%");  // no battery
    EXPECT_FALSE(parts.Charging->ActiveSelf());
    EXPECT_TRUE(parts.Wifi->ActiveSelf());
    EXPECT_FALSE(parts.Offline->ActiveSelf());

    _engine.Device().SetBattery(0.505f, Engine::BatteryStatus::Charging);
    _engine.Device().SetInternetReachability(Engine::InternetReachability::NotReachable);
    _engine.Time().SetTimeScale(0.0);
    _driver.SetFrameSeconds(0.5);
    _driver.Frame();
    EXPECT_EQ(parts.BatteryLabel->Text(), "100%");  // the poll waits a second of real time
    _driver.Frame();
    // 50.5 percent is shown as 50, while the fill image keeps the exact 0.505.
    EXPECT_EQ(parts.BatteryLabel->Text(), "50%");
    EXPECT_FLOAT_EQ(parts.BatteryFill->FillAmount(), 0.505f);
    EXPECT_TRUE(parts.Charging->ActiveSelf());
    EXPECT_TRUE(parts.Offline->ActiveSelf());
    EXPECT_FALSE(parts.Wifi->ActiveSelf());
    // A single H gives the hour without a leading zero, while MM, dd and mm pad to two digits. The
    // last field, 6, is the weekday shown as Sat.
    EXPECT_EQ(FormatLocalDate({2024, 3, 9, 7, 5, 0, 6}, "yyyy-MM-dd ddd H:mm", "en"), "2024-03-09 Sat 7:05");
}

TEST_F(WidgetsTest, InlineSpritesReplaceTokensInOrder) {
    auto& label = Engine::UiBuild::RichLabel(Canvas(), "price", "价格 {coin}5 {gem}", Vec2(300.0f, 40.0f));
    auto& sprites = label.Object().AddComponent<UiInlineSpriteText>();
    // The third field is put after the sprite tag; for {coin} it is a space that parts the icon
    // from the 5.
    sprites.SetReplacements({{"{coin}", "coin", " "}, {"", "skip", ""}, {"{gem}", "", ""}, {"coin", "gold", ""}});
    sprites.SetLabel(&label);
    // The label arrived after the component was enabled, so switching it off and on runs the
    // enabling step with the label in place.
    sprites.SetEnabled(false);
    sprites.SetEnabled(true);
    // The later token "coin" also matches the name inside the first replacement's tag.
    EXPECT_EQ(label.ProcessedText(), "价格 <sprite name=\"<sprite name=\"gold\" tint=0>\" tint=0> 5 {gem}");
    // A new list takes effect at once, without switching the component off and on again.
    sprites.SetReplacements({{"{coin}", "coin", " "}});
    EXPECT_EQ(label.ProcessedText(), "价格 <sprite name=\"coin\" tint=0> 5 {gem}");
    // The runs are the text before the sprite, the sprite itself at index 1, and the text after
    // it.
    EXPECT_EQ(label.Runs().size(), 3u);
    EXPECT_EQ(label.Runs()[1].SpriteName, "coin");
    EXPECT_FALSE(label.Runs()[1].Tint);
    // Disabling detaches the preprocessor. The label's own text was never rewritten, so its tokens
    // show again.
    sprites.SetEnabled(false);
    EXPECT_EQ(label.TextPreprocessor(), nullptr);
    EXPECT_EQ(label.ProcessedText(), "价格 {coin}5 {gem}");
}

TEST_F(WidgetsTest, PulseRingIsAFortySegmentRingThatPulsesOnRealTime) {
    auto& ringRect = Engine::UiBuild::Rect(Canvas(), "ring", Vec2(100.0f, 60.0f));
    auto& ring = ringRect.Object().AddComponent<NoticePulseRing>();
    const auto& mesh = ring.Mesh();
    // 40 segments with an outer and an inner vertex each make 80 vertices; two triangles per
    // segment make 40 * 6 = 240 indices.
    ASSERT_EQ(mesh.Vertices.size(), 80u);
    ASSERT_EQ(mesh.Indices.size(), 240u);
    // Even vertices lie on the outer edge, at half the shorter side (60 / 2 = 30); odd ones lie on
    // the inner edge at 30 * 0.82 = 24.6.
    EXPECT_NEAR(glm::length(Vec2(mesh.Vertices[0].Position)), 30.0f, 1e-4f);
    EXPECT_NEAR(glm::length(Vec2(mesh.Vertices[1].Position)), 30.0f * 0.82f, 1e-4f);
    // The last segment joins vertices 78 and 79 back to 0 and 1, which closes the ring without
    // duplicate vertices.
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.Indices.end() - 6, mesh.Indices.end()),
              (std::vector<std::uint32_t>{78, 1, 0, 78, 79, 1}));
    EXPECT_TRUE(ring.IsPulsing());
    EXPECT_EQ(ring.GetTransform().LocalScale(), Vec3(1.05f));
    EXPECT_FLOAT_EQ(ring.RenderAlpha(), 0.9f);

    _engine.Time().SetTimeScale(0.0);
    // 0.85 s brings the pulse to its end: twice the starting scale, 2.1, and fully faded.
    _engine.Step(0.85);
    EXPECT_FLOAT_EQ(ring.GetTransform().LocalScale().x, 2.1f);
    EXPECT_NEAR(ring.RenderAlpha(), 0.0f, 1e-6f);
    // Together the steps reach 3.01 s, just beyond the start of the next pulse, so its progress is
    // still close to zero.
    _engine.Step(2.15);
    _engine.Step(0.01);
    EXPECT_LT(ring.Progress(), 0.1f);  // the next pulse has begun
    // Progress below zero is held at the start of the pulse instead of shrinking the ring under
    // 1.05.
    ring.SetProgress(-1.0f);
    EXPECT_EQ(ring.GetTransform().LocalScale(), Vec3(1.05f));
    ringRect.Object().SetActive(false);
    EXPECT_FALSE(ring.IsPulsing());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Ui
