/*
 * Drives the begging stall, the seat HUD and the radio panel on a started engine without a window,
 * and checks the state they expose through Parts and their getters. Each fixture builds its view
 * afresh on a canvas object, so no state passes between tests. Local lambdas stand in for the
 * game: they record what a view asks for and return the answer the view must react to. The tests
 * run as short sequences in which later checks depend on earlier calls, so their steps can't be
 * reordered freely.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/events/shared/begging_signs.hpp"
#include "features/events/ui/events_ui_templates.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Events::UI {
namespace {

using Begging::Client::BeggingStallView;
using Engine::SceneObject;
using Engine::Vec2;

// Starts the engine in the constructor, because derived fixtures build their views in member
// initialisers, which run before the test framework calls SetUp. The call must stay qualified: a
// plain SetUp() here would reach the empty override below. That override keeps the framework from
// starting the engine a second time.
class StartedEngineTest : public Engine::Testing::EngineTest {
protected:
    StartedEngineTest() { EngineTest::SetUp(); }
    void SetUp() override {}
};

class BeggingStallViewTest : public StartedEngineTest {
protected:
    // Must stay declared before the view below it: members initialise in declaration order, and
    // the view is built on this canvas.
    SceneObject& _canvas = [this]() -> SceneObject& {
        auto& object = _engine.CreateObject("UI");
        Engine::UiBuild::Canvas(object);
        return object;
    }();
    BeggingStallView& _stall = BuildBeggingStall(_engine.CreateObject("Street"), _canvas);

    // Gives one entry per sign label, blank ones included, so a comparison also proves that unused
    // lines were cleared.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (auto* line : _stall.Parts().SignLines) {
            lines.push_back(line->Text());
        }
        return lines;
    }
};

TEST_F(BeggingStallViewTest, ActionTextIconAndInteractionFollowTheCallbacks) {
    EXPECT_EQ(_stall.DisplayName(), "创业摊位");
    EXPECT_EQ(_stall.ActionText(), "摆摊");
    EXPECT_EQ(_stall.ActionIconKey(), "stall");
    EXPECT_FALSE(_stall.CanInteract(nullptr)) << "unbound";
    std::optional<std::string> action = "收摊";
    bool available = true;
    int interactions = 0;
    // The last callback counts its calls and returns true each time, so a false result from
    // TryInteract can only come from the availability check.
    _stall.Bind([&] { return action; }, [&] { return available; }, [&] { return ++interactions > 0; });
    EXPECT_EQ(_stall.ActionText(), "收摊");
    EXPECT_EQ(_stall.ActionIconKey(), "exit");
    EXPECT_TRUE(_stall.TryInteract(nullptr));
    available = false;
    EXPECT_FALSE(_stall.TryInteract(nullptr));
    // Still one: the refused attempt never reached the interaction callback.
    EXPECT_EQ(interactions, 1);
    // An empty action text counts as no text, so the label falls back to the one shown before
    // binding.
    action = std::string();
    EXPECT_EQ(_stall.ActionText(), "摆摊");
}

TEST_F(BeggingStallViewTest, ThePerformanceLookShowsTheClownSignForTheDefaultOnly) {
    _stall.PresentSign(Begging::Shared::BeggingSignText::Default);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"本人创业失败", "v我50", "东山再起还你5万！"}));
    auto* bowl = _stall.Parts().PerformanceAnchors[0];
    _stall.PresentPerformance(true);
    EXPECT_TRUE(_stall.Parts().PerformanceVisual->ActiveSelf());
    EXPECT_FALSE(_stall.Parts().OrdinaryVisual->ActiveSelf());
    EXPECT_FLOAT_EQ(bowl->LocalPosition().x, 0.6f);
    // The same default text now gives the clown lines, because the performance look is on; a sign
    // with its own wording is shown unchanged in either look.
    _stall.PresentSign(Begging::Shared::BeggingSignText::Default);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"街头小丑秀", "开心就打赏", "感谢捧场！"}));
    // Two lines of text for three labels: the third must become empty instead of keeping its clown
    // line.
    _stall.PresentSign("自己写的\n牌子");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"自己写的", "牌子", ""}));
    _stall.PresentPerformance(false);
    EXPECT_FLOAT_EQ(bowl->LocalPosition().x, 0.0f);
    EXPECT_TRUE(_stall.Parts().OrdinaryVisual->ActiveSelf());
}

TEST_F(BeggingStallViewTest, AWideLineShrinksToItsBoxAndComesBack) {
    auto* first = _stall.Parts().SignLines[0];
    // Twelve characters of one em each would take 480 units at size 40, more than the 380 allowed,
    // so the first line has to shrink. Sizes are set per line, which leaves the short second line
    // at 40.
    _stall.PresentSign("这一行实在是太长了放不下\n短");
    EXPECT_LT(first->FontSize(), 40.0f);
    EXPECT_LE(BeggingStallView::EstimateWidth(first->Text(), first->FontSize()), 380.0f);
    EXPECT_FLOAT_EQ(_stall.Parts().SignLines[1]->FontSize(), 40.0f);
    // A short text must bring back the full size, so fitting can't start from the size left by the
    // previous sign.
    _stall.PresentSign("短\n短");
    EXPECT_FLOAT_EQ(first->FontSize(), 40.0f);
}

TEST_F(BeggingStallViewTest, CoinsCountStartedHundredsAndFlyAtMostSixAtOnce) {
    auto& money = *_stall.Parts().Money;
    // Pieces are hundreds of cents rounded up, to a maximum of 24: 101 cents start a second
    // hundred and show 2, while 1,000,000 cents would be 10,000 pieces and stop at 24.
    for (const auto& [total, pieces] :
         std::vector<std::pair<std::int64_t, int>>{{0, 0}, {100, 1}, {101, 2}, {1'000'000, 24}}) {
        money.Synchronize(total);
        EXPECT_EQ(money.PieceCount(), pieces) << total;
        EXPECT_EQ(money.VisiblePieces(), pieces) << total;
    }
    money.Synchronize(250);
    // The amount is the new total, not an addition: after 300, 400 and 500 the bowl shows 5
    // pieces, where adding them to 250 would give 1450 cents and 15 pieces.
    money.Receive(Engine::Vec3(1.0f, 0.0f, 0.0f), 300);
    EXPECT_EQ(money.FlyingPieces(), 3u);
    // The first payment put three coins in the air; two more would make nine, but the flight stops
    // at six.
    money.Receive(Engine::Vec3(1.0f, 0.0f, 0.0f), 400);
    money.Receive(Engine::Vec3(1.0f, 0.0f, 0.0f), 500);
    EXPECT_EQ(money.FlyingPieces(), 6u);
    // Twenty steps of 0.1 s give two seconds, enough for every coin to land.
    StepFrames(20, 0.1);
    EXPECT_EQ(money.FlyingPieces(), 0u);
    EXPECT_EQ(money.VisiblePieces(), 5);
    money.ClearPresentation();
    EXPECT_EQ(money.TotalCents(), 0);
    EXPECT_EQ(money.VisiblePieces(), 0);
}

class BeggingSeatHudTest : public StartedEngineTest {
protected:
    SceneObject& _canvas = [this]() -> SceneObject& {
        auto& object = _engine.CreateObject("UI");
        Engine::UiBuild::Canvas(object);
        return object;
    }();
    Begging::Client::BeggingSeatHud& _hud = BuildBeggingSeatHud(_canvas);
};

TEST_F(BeggingSeatHudTest, ASignRequestWaitsForTheHostAndTheEditorClosesOnAcceptance) {
    int leaves = 0;
    std::vector<std::pair<std::optional<std::string>, bool>> sent;
    _hud.Bind([&] { ++leaves; });
    // Returning true only means the request went out. The HUD then stays pending until
    // CompleteSignRequest brings the host's answer.
    _hud.BindSign([] { return std::string("旧牌子"); },
                  [&](const std::optional<std::string>& text, bool random) {
                      sent.emplace_back(text, random);
                      return true;
                  });
    const auto& parts = _hud.Parts();
    EXPECT_FALSE(parts.Leave->Interactable()) << "not available yet";
    _hud.SetAvailable(true);
    parts.Edit->Press();
    ASSERT_TRUE(_hud.IsEditing());
    EXPECT_EQ(parts.Input->Text(), "旧牌子");
    parts.Input->SetText("  新的牌子 ");
    parts.Save->Press();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, std::optional<std::string>("新的牌子"));
    // Outer white space is dropped, and both a CR LF pair and a lone CR become a single LF.
    EXPECT_EQ(Begging::Client::BeggingSeatHud::NormalizeSign(" 新的\r\n牌子\r啊\n"), "新的\n牌子\n啊");
    EXPECT_TRUE(_hud.IsPending());
    EXPECT_FALSE(parts.Random->Interactable());
    parts.Random->Press();
    EXPECT_EQ(sent.size(), 1u) << "nothing while pending";
    // A refusal also ends the pending state, which is why the random button works again on the
    // next press.
    _hud.CompleteSignRequest(false);
    EXPECT_TRUE(_hud.IsEditing()) << "a refusal keeps the editor open";
    parts.Random->Press();
    // A random request carries no text at all, not an empty one, together with the flag set to
    // true.
    EXPECT_EQ(sent.back(), (std::pair<std::optional<std::string>, bool>{std::nullopt, true}));
    _hud.CompleteSignRequest(true);
    EXPECT_FALSE(_hud.IsEditing());
    parts.Leave->Press();
    EXPECT_EQ(leaves, 1);
}

TEST_F(BeggingSeatHudTest, OrbitDragsAddToTheTouchOrMouseLook) {
    // The first pointer down is the tracked one; the second is ignored, so its drag adds nothing
    // to either sum.
    _hud.PointerDown(3, true);
    _hud.PointerDown(4, true);
    _hud.Drag(4, Vec2(100.0f, 0.0f), 720.0f);  // not the tracked pointer
    // Movement is scaled by the third argument: 72 / 720 is a tenth and gives 18, so a drag of the
    // full 720 would give 180. In the same way -36 gives -9.
    _hud.Drag(3, Vec2(72.0f, -36.0f), 720.0f);
    // The false flag sends the drag to the mouse sum and leaves the touch sum alone.
    _hud.Drag(3, Vec2(72.0f, 0.0f), 720.0f, false);
    Vec2 mouse, touch;
    _hud.ConsumeLookDelta(mouse, touch);
    EXPECT_FLOAT_EQ(touch.x, 18.0f);
    EXPECT_FLOAT_EQ(touch.y, -9.0f);
    EXPECT_FLOAT_EQ(mouse.x, 18.0f);
    // Reading the deltas also resets them, so one drag is never applied twice.
    _hud.ConsumeLookDelta(mouse, touch);
    EXPECT_FLOAT_EQ(touch.x, 0.0f);
    _hud.PointerUp(3);
    _hud.Drag(3, Vec2(72.0f, 0.0f), 720.0f);
    _hud.ConsumeLookDelta(mouse, touch);
    EXPECT_FLOAT_EQ(touch.x, 0.0f);
}

class RadioPanelTest : public StartedEngineTest {
protected:
    SceneObject& _canvas = _engine.CreateObject("UI");
    Pellowick::Ui::InGameUiRoot& _root = Pellowick::Ui::UiSceneBuilders::BuildRoot(_canvas);
    Radio::Client::RadioPanelView* _panel = nullptr;

    // Replaces the empty SetUp, which is fine because the engine is already running by now. The
    // panel pointer is null until this has run.
    void SetUp() override {
        _root.Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
            "Radio", std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{RadioPanelTemplate()}})});
        _panel = &_root.Show<Radio::Client::RadioPanelView>();
    }
    std::string Status() const { return _panel->Parts().Status->Text(); }
};

TEST_F(RadioPanelTest, StatusRowsAndRefusedSwitches) {
    const auto& parts = _panel->Parts();
    // With the first flag false the status is "connecting" and the rows are locked, whatever the
    // station.
    _panel->Present("", false, false);
    EXPECT_EQ(Status(), "连接中");
    EXPECT_EQ(parts.Title->Text(), "收音机已关闭");
    EXPECT_FALSE(parts.Rows[0].Button->Interactable());
    _panel->Present("", true, false);
    EXPECT_EQ(Status(), "已关闭");
    EXPECT_FALSE(parts.Off->Interactable());
    EXPECT_FALSE(parts.Visual->IsAnimating());

    // The playing station's own row is locked while the others stay open for switching.
    _panel->Present("radio.582876", true, false);
    EXPECT_EQ(Status(), "播放中");
    EXPECT_EQ(parts.Title->Text(), parts.Rows[2].Title);
    EXPECT_FALSE(parts.Rows[2].Button->Interactable());
    EXPECT_TRUE(parts.Rows[1].Button->Interactable());
    EXPECT_TRUE(parts.Rows[2].Playing->ActiveSelf());
    EXPECT_FALSE(parts.Rows[1].Playing->ActiveSelf());
    EXPECT_EQ(parts.Rows[2].Name->Color(), (Engine::Vec4(1.0f, 1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(parts.Visual->IsAnimating());
    // The second flag puts event music over the same station: the status text changes and the
    // animation stops.
    _panel->Present("radio.582876", true, true);
    EXPECT_EQ(Status(), "活动音乐播放中");
    EXPECT_FALSE(parts.Visual->IsAnimating());

    std::vector<std::string> picked;
    // The callback's result tells the panel whether the switch was accepted; one station is
    // refused here.
    _panel->Bind([&](const std::string& id) {
        picked.push_back(id);
        return id != "radio.139549";
    });
    parts.Rows[0].Button->Press();
    parts.Off->Press();
    parts.Rows[5].Button->Press();
    // The off button reports an empty id, and the refused station is listed too, because the
    // callback runs before its answer is known.
    EXPECT_EQ(picked, (std::vector<std::string>{"radio.193011", "", "radio.139549"}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Events::UI
