/*
 * Sends tips through a live UI root and checks which rows show and which tips wait. Tests move
 * time by stepping frames, so a check can sit just before or just after a deadline. The expected
 * times and distances rest on the view's default settings, and changing a default shifts them.
 */
#include "presentation/ui/ui_tip_queue_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/rich_text_layout.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Ui {
namespace {

using namespace Testing;

// Opens the tip view before each test, so the first tip gets a row within the Notify call itself,
// with no frame stepped.
class TipsTest : public UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize();
        _tips = &static_cast<UiTipQueueView&>(_root->Show(typeid(UiTipQueueView)));
    }

    // Steps frames of `step` seconds until `seconds` have passed.
    void Advance(double seconds, double step = 0.01) {
        // Adding 0.5 rounds to the nearest frame: 2.24 / 0.01 may land just under 224, and plain
        // truncation would then lose a frame.
        const int frames = static_cast<int>(seconds / step + 0.5);
        for (int i = 0; i < frames; ++i) {
            _engine.Step(step);
        }
    }

    UiTipQueueView* _tips = nullptr;
};

TEST_F(TipsTest, RowsEnterApartAndTheFourthPushesOutTheOldestEvenAtTimeScaleZero) {
    _engine.Time().SetTimeScale(0.0);
    for (const char* text : {"一", "二", "三", "四"}) {
        ASSERT_TRUE(_root->Notify(text));
    }
    EXPECT_EQ(_tips->VisibleTexts(), (std::vector<std::string>{"一"}));
    EXPECT_EQ(_tips->PendingCount(), 3);
    Advance(0.34);
    EXPECT_EQ(_tips->VisibleCount(), 1);
    Advance(0.02);  // 0.36
    EXPECT_EQ(_tips->VisibleTexts(), (std::vector<std::string>{"一", "二"}));
    Advance(0.33);  // 0.69
    EXPECT_EQ(_tips->VisibleCount(), 2);
    Advance(0.02);  // 0.71
    EXPECT_EQ(_tips->VisibleTexts(), (std::vector<std::string>{"一", "二", "三"}));
    Advance(0.33);  // 1.04
    EXPECT_EQ(_tips->PendingCount(), 1);
    Advance(0.02);  // 1.06
    EXPECT_EQ(_tips->VisibleTexts(), (std::vector<std::string>{"二", "三", "四"}));
    EXPECT_EQ(_tips->PendingCount(), 0);

    // Settled rows: the newest at the origin, the older ones a spacing above each.
    Advance(0.5);
    // The clock reads 1.56 s, about 0.51 s after the last entry, which outlasts the 0.22 s move
    // and the 0.18 s fade-in.
    const auto rows = _tips->VisibleRows();
    ASSERT_EQ(rows.size(), 3u);
    const float origin = _tips->Origin().y;
    EXPECT_FLOAT_EQ(rows[2]->AnchoredPosition().y, origin);
    EXPECT_FLOAT_EQ(rows[1]->AnchoredPosition().y, origin + 64.0f);
    EXPECT_FLOAT_EQ(rows[0]->AnchoredPosition().y, origin + 128.0f);
    EXPECT_FLOAT_EQ(rows[2]->Object().GetComponent<Engine::CanvasGroup>()->Alpha(), 1.0f);

    // A tip lasts 0.18 + 0.04 + 3 + 0.25 s; "二" entered at 0.35 s and leaves at 3.82 s.
    Advance(3.80 - 1.56);
    EXPECT_EQ(_tips->VisibleCount(), 3);
    Advance(0.04);
    // "三" entered at 0.70 s and stays until 0.70 + 3.47 = 4.17 s, so at 3.84 s only one row has
    // gone.
    EXPECT_EQ(_tips->VisibleTexts(), (std::vector<std::string>{"三", "四"}));
}

// Closing clears the view, so the count starts from an empty queue; with no row visible, all 16
// places go to waiting tips.
TEST_F(TipsTest, AClosedViewQueuesUpToItsCapacityAndDropsOldTips) {
    _root->Close(typeid(UiTipQueueView));
    ASSERT_FALSE(_tips->IsOpen());
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(_tips->Enqueue("提示" + std::to_string(i), 0.0f)) << i;
    }
    EXPECT_FALSE(_tips->Enqueue("第十七条", 0.0f));
    EXPECT_FALSE(_tips->Enqueue("   ", 0.0f));
    EXPECT_EQ(_tips->VisibleCount(), 0);

    // Tips age in real time, so the wait counts although game time stands still. Twenty frames of
    // 0.25 s, a value with an exact binary form, make the 5 s.
    _engine.Time().SetTimeScale(0.0);
    Advance(5.0, 0.25);
    // The queue was full before the wait, so this succeeds only if expired tips are removed before
    // the free places are counted.
    EXPECT_TRUE(_tips->Enqueue("新的", 0.0f));  // the old ones are 5 s old and dropped
    EXPECT_EQ(_tips->PendingCount(), 1);
    _root->Show(typeid(UiTipQueueView));
    EXPECT_EQ(_tips->VisibleTexts(), (std::vector<std::string>{"新的"}));
}

TEST_F(TipsTest, AnOpenViewWithEveryRowBusyAlwaysTakesTheTip) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(_root->Notify("行" + std::to_string(i)));
        Advance(0.4);
    }
    ASSERT_EQ(_tips->VisibleCount(), 3);
    // Capacity 16 less 3 visible rows would admit 13 of these. All twenty pass because the limit
    // does not apply while every row of an open view is busy.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(_tips->Enqueue("多" + std::to_string(i), UiTipKind::Warning, 0.05f)) << i;
    }
    EXPECT_EQ(_tips->VisibleCount(), 3);
    _tips->Clear();
    EXPECT_EQ(_tips->VisibleCount() + _tips->PendingCount(), 0);
}

// Uses the bare root fixture because the settings must be in the template before the root
// initialises, which TipsTest already does in SetUp.
class ClampedTipsTest : public UiRootTest {};

TEST_F(ClampedTipsTest, RowAndCapacitySettingsAreClamped) {
    auto tipsTemplate = UiSceneBuilders::TipQueueViewTemplate([](Engine::SceneObject&, UiTipQueueView& view) {
        view.SetMaxVisible(10);
        view.SetCapacity(0);
    });
    Initialize({std::make_shared<UiViewCatalog>("Tips", std::vector<UiViewCatalog::Entry>{{tipsTemplate}})});
    auto& tips = static_cast<UiTipQueueView&>(_root->Show(typeid(UiTipQueueView)));
    EXPECT_EQ(tips.RowCount(), 6);
    // A closed view gets no exemption for busy rows, so the two calls below measure the capacity
    // alone.
    _root->Close(typeid(UiTipQueueView));
    EXPECT_TRUE(tips.Enqueue("一条", 0.05f));  // capacity 0 still lets one tip wait
    EXPECT_FALSE(tips.Enqueue("两条", 0.0f));
}

TEST_F(TipsTest, RowsAreStyledForTheirKind) {
    ASSERT_TRUE(_root->Notify("出错了", UiTipKind::Error));
    auto* row = _tips->VisibleRows().front();
    auto* style = row->Object().GetComponent<UiTipRowStyle>();
    EXPECT_EQ(style->Kind(), UiTipKind::Error);
    auto* background = row->Object().FindChild("Background")->GetComponent<Engine::Image>();
    EXPECT_EQ(background->Color(), Engine::Rgba8(52, 32, 35, 246));
    auto* accent = row->Object().FindChild("Accent")->GetComponent<Engine::Image>();
    EXPECT_EQ(accent->Color(), Engine::Rgba8(255, 137, 137));
    // The enum has a fixed underlying type, so 7 is a legal value of it, but the style's tables
    // have four entries; falling back to Normal keeps the index within them.
    style->Present(static_cast<UiTipKind>(7));
    EXPECT_EQ(style->Kind(), UiTipKind::Normal);
    EXPECT_EQ(background->Color(), Engine::Rgba8(32, 40, 43, 246));
}

TEST_F(TipsTest, ATipsStyleTagsAreLaidOutAsStyledRunsWithNoMarkupLeft) {
    // The room's order notice, the name in it made safe for rich text by the room's players.
    const std::string notice = "<color=#D9E8F2><b>玩家【小<b>林</b>】</b></color>订购了<size=80%>牛奶</size>";
    ASSERT_TRUE(_root->Notify(notice));
    // Holds compares the text as it was sent, tags included, so the words the player reads do not
    // match.
    EXPECT_TRUE(_tips->Holds(notice));
    EXPECT_FALSE(_tips->Holds("订购了牛奶"));
    auto* row = _tips->VisibleRows().front();
    auto* label = row->Object().GetComponentInChildren<Engine::RichTextLabel>(true);
    ASSERT_NE(label, nullptr);
    const auto lines = Engine::LayoutRichText(*Engine::FontMetrics::Approximate(), label->Runs(), label->FontSize());
    ASSERT_EQ(lines.size(), 1u);
    std::string shown;
    for (const auto& run : lines[0].Runs) {
        EXPECT_EQ(run.Text.find('<'), std::string::npos) << run.Text;
        shown += run.Text;
    }
    EXPECT_EQ(shown, "玩家【小林】订购了牛奶");
    ASSERT_EQ(lines[0].Runs.size(), 5u);
    // The inner closing tag ends only the inner bold, so the bracket after the name, run 2, is
    // still bold and coloured; the outer tags end before run 3.
    EXPECT_TRUE(lines[0].Runs[2].Style.Bold);
    EXPECT_EQ(lines[0].Runs[2].Style.Color, Engine::Rgba8(0xD9, 0xE8, 0xF2));
    EXPECT_FALSE(lines[0].Runs[3].Style.Bold);
    EXPECT_FLOAT_EQ(lines[0].Runs[4].Size, label->FontSize() * 0.8f);
}

class PlainReceiver : public Engine::Component, public IUiTipReceiver {
public:
    void BindTips(UiTipCallback callback) override { Plain = std::move(callback); }
    UiTipCallback Plain;
};

class BothReceiver : public Engine::Component, public IUiTipReceiver, public IUiTypedTipReceiver {
public:
    void BindTips(UiTipCallback callback) override { Plain = std::move(callback); }
    void BindTypedTips(UiTypedTipCallback callback) override { Typed = std::move(callback); }
    UiTipCallback Plain;
    UiTypedTipCallback Typed;
};

// A type of its own, because registrations are keyed by concrete view type and a repeated type is
// refused.
class ReceiverView : public CountingView {};

using TipReceiversTest = UiRootTest;

TEST_F(TipReceiversTest, ViewsHandTheirReceiversACallbackAndTakeItBack) {
    auto receiverTemplate = UiViewTemplate::Create<ReceiverView>(
        "Receivers", UiLayer::Hud, [](Engine::SceneObject& root, ReceiverView& view) {
            UiSceneBuilders::PrepareView(root, view);
            root.CreateChild("Plain").AddComponent<PlainReceiver>();
            auto& hidden = root.CreateChild("Hidden");
            hidden.SetActive(false);
            hidden.AddComponent<BothReceiver>();
        });
    Initialize({TestCatalog(),
                std::make_shared<UiViewCatalog>("Receivers", std::vector<UiViewCatalog::Entry>{{receiverTemplate}})});
    auto& view = _root->Show<ReceiverView>();
    auto* plain = view.Object().FindChild("Plain")->GetComponent<PlainReceiver>();
    auto* both = view.Object().FindChild("Hidden")->GetComponent<BothReceiver>();
    ASSERT_TRUE(plain->Plain);
    EXPECT_FALSE(both->Plain);  // only the typed callback
    ASSERT_TRUE(both->Typed);
    EXPECT_TRUE(both->Typed("警告", UiTipKind::Warning));
    EXPECT_TRUE(plain->Plain("普通"));
    EXPECT_FALSE(plain->Plain(""));
    UiTipQueueView* tips = nullptr;
    ASSERT_TRUE(_root->TryGet(tips));
    // The second tip follows at once and must wait for its entry interval, so the sum is checked,
    // not the visible rows alone.
    EXPECT_EQ(tips->VisibleCount() + tips->PendingCount(), 2);

    // Stepping a frame before the checks below would destroy the components that plain and both
    // point to.
    _root->Release();  // the view objects go at the end of the frame
    EXPECT_FALSE(plain->Plain);
    EXPECT_FALSE(both->Typed);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Ui
