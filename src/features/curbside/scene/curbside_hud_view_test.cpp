/*
 * Opens a panel from its real template through the UI root, feeds it hand-made order states and
 * reads back texts, colours, row visibility, card height and motion flags. Most steps alter one
 * part of a state and call Present again on the same view, so a result can depend on the previous
 * frame as well as the current one: row pulses compare the packed counts of two calls. The text
 * test at the end needs no view and calls the static helpers directly.
 */
#include <gtest/gtest.h>

#include "features/curbside/scene/curbside_hud_view.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {
namespace {

using Shared::CurbsideLine;
using Shared::CurbsidePhase;
using Shared::CurbsideState;

// A waiting car with a ¥12.5 reward and neither carton nor carrier set, which each test adds as it
// needs. In a line the two numbers after the product are the required and the packed units. The
// remaining time set here is not what the panel counts down: Present takes its own value, so the
// countdown test can pass 30001 with this state and still read 00:31.
CurbsideState Order(std::int64_t serial, std::vector<CurbsideLine> lines) {
    CurbsideState state;
    state.Serial = serial;
    state.Phase = CurbsidePhase::Waiting;
    state.DurationMilliseconds = 90000;
    state.RemainingMilliseconds = 60000;
    state.RewardCents = 1250;
    state.Lines = std::move(lines);
    return state;
}

// Puts the panel's template into a catalogue and shows the view once per test. The path helpers
// dereference what they find without a check, so a path has to match the object names in the
// template exactly.
class CurbsideHudTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Curbside", std::vector<Ui::UiViewCatalog::Entry>{{CurbsideHudTemplate()},
                                                               {Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        Hud = &_root->Show<CurbsideHudView>();
    }
    std::string Text(const char* path) {
        return Hud->Object().FindChild(path)->GetComponent<Engine::TextLabel>()->Text();
    }
    Engine::TextLabel* Label(const char* path) {
        return Hud->Object().FindChild(path)->GetComponent<Engine::TextLabel>();
    }
    float CardHeight() { return Hud->Object().FindChild("Card")->GetComponent<Engine::RectTransform>()->SizeDelta().y; }

    // Borrowed from Show. It is still read after Close in the owner's test, to see that closing
    // reset the motion.
    CurbsideHudView* Hud = nullptr;
};

TEST_F(CurbsideHudTest, TheCountdownTurnsUrgentBelowThirtyOneSecondsWhileTheCarWaits) {
    const auto state = Order(1, {{"product.milk", 2, 0, 100, 50}});
    struct Case {
        std::int32_t Remaining;
        const char* Text;
        bool Urgent;
    };
    // The limit is tested on whole seconds after rounding up: 30001 ms becomes 31, which is not
    // below UrgentSeconds, while 30000 ms becomes 30 and is urgent. One millisecond thus flips
    // colour and attention mode together.
    for (const auto& c : {Case{30001, "00:31", false}, Case{30000, "00:30", true}, Case{0, "00:00", true},
                          Case{65000, "01:05", false}}) {
        Hud->Present(state, c.Remaining, false, false, "", nullptr, false);
        EXPECT_EQ(Text("Card/Top/TimerBackground/Timer"), c.Text);
        EXPECT_EQ(Hud->IsUrgent(), c.Urgent) << c.Text;
        EXPECT_EQ(Label("Card/Top/TimerBackground/Timer")->Color(),
                  c.Urgent ? CurbsideHudView::Urgent : CurbsideHudView::Green);
        EXPECT_EQ(Hud->AttentionMode(), c.Urgent ? 3 : 1);  // an urgent countdown pulses, else the badge calls
    }
    // One second left would be urgent for a waiting car. Departing shows that the phase counts
    // too, and that the attention mode then drops to 0.
    auto leaving = state;
    leaving.Phase = CurbsidePhase::Departing;
    Hud->Present(leaving, 1000, false, false, "", nullptr, false);
    EXPECT_FALSE(Hud->IsUrgent());
    EXPECT_EQ(Hud->AttentionMode(), 0);
}

TEST_F(CurbsideHudTest, StatusAndProgressFollowTheCartonAndTheClosingStore) {
    // One packed of three and one of two give the "2 / 5 件" expected once the carton is issued.
    // Before that the progress label shows the waiting text, whatever the lines hold.
    auto state = Order(1, {{"product.milk", 3, 1, 100, 50}, {"product.ice", 2, 1, 100, 50}});
    Hud->Present(state, 60000, false, true, "", nullptr, false);
    EXPECT_EQ(Text("Card/Top/Status"), "前往汽车接单");
    EXPECT_EQ(Text("Card/Top/Progress"), "等待接单");
    state.BoxIssued = true;
    state.Carrier = "p2";
    Hud->Present(state, 60000, false, true, "小王", nullptr, false);
    EXPECT_EQ(Text("Card/Top/Status"), "小王 · 拣货中");
    EXPECT_EQ(Text("Card/Top/Progress"), "2 / 5 件");
    // Someone else carries the carton, so the lines stay hidden and the card keeps its short
    // height of 158, against 310 for an owner with three lines.
    EXPECT_FALSE(Hud->Object().FindChild("Card/Details")->ActiveSelf());
    EXPECT_FLOAT_EQ(CardHeight(), 158.0f);
    // With the carton already out, a closing store asks for the order to be finished. The same
    // flag without a carton, further down, announces that the car is about to leave.
    Hud->Present(state, 60000, false, true, "小王", nullptr, true);
    EXPECT_EQ(Text("Card/Top/Status"), "完成订单后结算");
    // The carton stays issued while nobody holds it, which has a status of its own, distinct from
    // an order not yet accepted.
    state.Carrier.clear();
    Hud->Present(state, 60000, false, true, "", nullptr, false);
    EXPECT_EQ(Text("Card/Top/Status"), "纸箱等待接手");
    state.BoxIssued = false;
    Hud->Present(state, 60000, false, true, "", nullptr, true);
    EXPECT_EQ(Text("Card/Top/Status"), "已打烊 · 即将驶离");
    // The phase is still Waiting here, so AwaitingDeparture has to win over it in both the status
    // and the progress label.
    state.AwaitingDeparture = true;
    Hud->Present(state, 60000, false, true, "", nullptr, false);
    EXPECT_EQ(Text("Card/Top/Status"), "汽车正在驶离");
    EXPECT_EQ(Text("Card/Top/Progress"), "驶离中");
}

TEST_F(CurbsideHudTest, TheOwnerSeesTheLinesAndEachPackedUnitPulsesItsRow) {
    // Three lines fill all rows of the template, which gives the card its full height of 310.
    auto state = Order(1, {{"product.milk", 3, 0, 100, 50}, {"product.ice", 2, 0, 100, 50},
                           {"product.bread", 1, 0, 100, 50}});
    state.BoxIssued = true;
    state.Carrier = "p1";
    Hud->Present(state, 60000, true, true, "", nullptr, false);
    EXPECT_TRUE(Hud->Object().FindChild("Card/Details")->ActiveSelf());
    EXPECT_FLOAT_EQ(CardHeight(), 310.0f);
    EXPECT_EQ(Text("Card/Details/Row0/Name"), "product.milk");  // not in the catalogue: its id
    EXPECT_EQ(Text("Card/Details/Row0/Count"), "0 / 3");
    EXPECT_EQ(Text("Card/Top/Status"), "拣货中");
    EXPECT_FALSE(Hud->RowPulsing(0));
    // Same serial, one more unit: row 0 goes from 0 to 1 and pulses, while row 1 is unchanged and
    // stays still.
    state.Lines[0].Packed = 1;
    Hud->Present(state, 59000, true, true, "", nullptr, false);
    EXPECT_TRUE(Hud->RowPulsing(0));
    EXPECT_FALSE(Hud->RowPulsing(1));

    auto next = Order(2, state.Lines);  // a new order never pulses on its first frame
    next.BoxIssued = true;
    next.Carrier = "p1";
    // Row 0 was still pulsing from the order before, so this also shows that a changed serial ends
    // a running pulse.
    Hud->Present(next, 60000, true, true, "", nullptr, false);
    EXPECT_FALSE(Hud->RowPulsing(0));
    // One line, fully packed: the order is complete, its count turns green, the rows left over
    // from the three-line order are hidden and the owner's attention mode becomes 2.
    next.Lines = {{"product.milk", 3, 3, 100, 50}};
    Hud->Present(next, 60000, true, true, "", nullptr, false);
    EXPECT_EQ(Text("Card/Top/Status"), "已集齐 · 返回汽车交货");
    EXPECT_EQ(Label("Card/Details/Row0/Count")->Color(), CurbsideHudView::Green);
    EXPECT_FALSE(Hud->Object().FindChild("Card/Details/Row1")->ActiveSelf());
    EXPECT_EQ(Hud->AttentionMode(), 2);
    // Closing goes through OnClosing to CancelMotion, which puts the mode back to -1, a value
    // distinct from the 0 of a shown panel at rest.
    _root->Close<CurbsideHudView>();
    EXPECT_EQ(Hud->AttentionMode(), -1);
    EXPECT_FALSE(Hud->RowPulsing(0));
}

// The reward drops trailing zeros and a bare decimal point: 1250 gives 12.5 and 1200 gives 12,
// while 805 keeps both digits. The countdown rounds up, so a single millisecond still shows one
// second, and negative time is held at zero.
TEST(CurbsideHudTextTest, RewardsAndCountdowns) {
    EXPECT_EQ(CurbsideHudView::RewardText(800), "¥8");
    EXPECT_EQ(CurbsideHudView::RewardText(805), "¥8.05");
    EXPECT_EQ(CurbsideHudView::RewardText(1250), "¥12.5");
    EXPECT_EQ(CurbsideHudView::RewardText(1200), "¥12");
    EXPECT_EQ(CurbsideHudView::Countdown(65000), "01:05");
    EXPECT_EQ(CurbsideHudView::Countdown(1), "00:01");
    EXPECT_EQ(CurbsideHudView::Countdown(-5), "00:00");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Curbside::Client
