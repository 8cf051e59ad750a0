/*
 * Covers the HUD text formatters and the feed that drives the store HUD view. The fixture shows a
 * real view from its template and gives the feed fake money, store-day and progression sources,
 * whose values can be changed without any notice being raised. Tests change a value, raise the
 * matching event and read the labels back by their path under the view. The presentation counters
 * prove that one notice causes exactly one update.
 */
#include "features/store_day/hud/feed/store_hud_feed.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/store_day/hud/door/fake_store_day_client_for_tests.hpp"
#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Store::Client {
namespace {

using StoreDay::Client::Testing::FakeStoreDayClient;
using StoreDay::Shared::StoreDayPhase;

TEST(StoreHudFormatting, MoneyDayClockAndStatus) {
    struct Case {
        std::int64_t Cents;
        const char* Expected;
    };
    // The cases cover padding below one yuan, the step at which the group separator appears, and
    // negative amounts, where the minus follows the currency sign.
    for (const Case& c : {Case{0, "¥0.00"}, Case{5, "¥0.05"}, Case{123456, "¥1,234.56"}, Case{100000, "¥1,000.00"},
                          Case{99999, "¥999.99"}, Case{-250, "¥-2.50"}, Case{-123456789, "¥-1,234,567.89"}}) {
        EXPECT_EQ(FormatMoney(c.Cents), c.Expected);
    }
    // The smallest int64 has no positive counterpart, so a formatter that simply negated its input
    // would fail here.
    EXPECT_EQ(FormatMoney(std::numeric_limits<std::int64_t>::min()), "¥-92,233,720,368,547,758.08");
    EXPECT_EQ(FormatMoneyChange(1250), "+¥12.50");
    EXPECT_EQ(FormatMoneyChange(-99), "-¥0.99");
    EXPECT_EQ(FormatMoneyChange(0), "");
    EXPECT_EQ(FormatDay(0), "第 1 天");
    EXPECT_EQ(FormatDay(12), "第 12 天");
    EXPECT_EQ(FormatClock(9 * 60 + 5), "09:05");
    // 1470 minutes is one day and 30 minutes, so the clock wraps to half past midnight.
    EXPECT_EQ(FormatClock(24 * 60 + 30), "00:30");
    EXPECT_EQ(StoreStatusText(StoreDayPhase::Preparation, false), "准备营业");
    EXPECT_EQ(StoreStatusText(StoreDayPhase::Open, false), "营业中");
    EXPECT_EQ(StoreStatusText(StoreDayPhase::Open, true), "暂停接客");
    EXPECT_EQ(StoreStatusText(StoreDayPhase::Closing, false), "收尾中");
    EXPECT_EQ(StoreStatusText(StoreDayPhase::Completed, false), "今日完成");
}

// Assigning a balance raises nothing. A test has to raise Changed itself, which is what makes it
// possible to show that the feed does not poll.
class FakeMoney final : public IStoreHudMoneySource {
public:
    std::int64_t Primary = 0;
    std::int64_t Secondary = 0;
    Foundation::Event<> Changed;
    std::int64_t PrimaryBalance() const override { return Primary; }
    std::int64_t SecondaryBalance() const override { return Secondary; }
    Foundation::Event<>& BalancesChanged() override { return Changed; }
};

// Starts at level 1 with 0 of 100 experience; as with the money fake, a change is announced only
// by raising Changed.
class FakeProgression final : public IStoreProgressionSource {
public:
    std::int32_t Level = 1;
    std::int64_t Experience = 0;
    std::int64_t Required = 100;
    Foundation::Event<> Changed;
    std::int32_t StoreLevel() const override { return Level; }
    std::int64_t LevelExperience() const override { return Experience; }
    std::int64_t LevelExperienceRequired() const override { return Required; }
    Foundation::Event<>& ProgressionChanged() override { return Changed; }
};

class StoreHudFeedTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Store", std::vector<Ui::UiViewCatalog::Entry>{{UI::StoreHudViewTemplate()}})});
        // The feed is handed its view and does not show one itself, so the view must exist before
        // CreateFeed.
        _hud = &_root->Show<UI::StoreHudView>();
        _money->Primary = 150000;
        _money->Secondary = 20;
        _storeDay->SetState(StoreDayPhase::Preparation, false, 2);
        // 90 minutes in milliseconds. With the test clock below this is 480 + 90 = 570 minutes,
        // shown as "09:30".
        _storeDay->State.ElapsedMilliseconds = 90 * 60 * 1000;
        _progression->Level = 3;
        _progression->Experience = 40;
    }

    // Kept out of SetUp so that a test can adjust the fakes first or build a feed with other
    // arguments.
    void CreateFeed() {
        // The customer day's clock for the test: opening at 08:00, one minute per elapsed minute.
        _feed = std::make_unique<StoreHudFeed>(
            _hud, _money, _storeDay, _progression, [](const StoreDay::Shared::StoreDaySnapshotDto& state) {
                return std::optional<std::int32_t>(8 * 60 + state.ElapsedMilliseconds / 60000);
            });
    }

    std::string Text(std::string_view path) const {
        // The path must name an existing child with a text label, since neither lookup is checked;
        // renaming a widget in the template breaks these tests.
        return _hud->Object().FindChild(path)->GetComponent<Engine::TextLabel>()->Text();
    }

    UI::StoreHudView* _hud = nullptr;
    std::shared_ptr<FakeMoney> _money = std::make_shared<FakeMoney>();
    std::shared_ptr<FakeStoreDayClient> _storeDay = std::make_shared<FakeStoreDayClient>();
    std::shared_ptr<FakeProgression> _progression = std::make_shared<FakeProgression>();
    std::unique_ptr<StoreHudFeed> _feed;
};

TEST_F(StoreHudFeedTest, PresentsMoneyDayLevelAndStatus) {
    CreateFeed();
    EXPECT_EQ(Text("Status/Money"), "¥1,500.00");
    EXPECT_EQ(Text("Status/SecondaryMoney"), "¥0.20");
    EXPECT_EQ(Text("Status/Day"), "第 2 天");
    EXPECT_EQ(Text("Status/Time"), "09:30");
    EXPECT_EQ(Text("Status/StatusText"), "准备营业");
    EXPECT_EQ(Text("Status/Experience"), "40/100");
    // The level label holds rich-text markup around its prefix, so the test searches for the end
    // of the tag and the number instead of comparing the whole text.
    EXPECT_NE(Text("Status/Level").find(">Lv.</size>3"), std::string::npos);
    EXPECT_FLOAT_EQ(_hud->TargetProgress(), 0.4f);
}

TEST_F(StoreHudFeedTest, EachChangeNoticeUpdatesTheHudOnce) {
    CreateFeed();
    // Construction has already presented the state, so the checks below compare against this count
    // and not against zero.
    const int presented = _feed->StatePresentations();
    _money->Primary = 151250;
    EXPECT_EQ(Text("Status/Money"), "¥1,500.00") << "nothing is polled";
    // Advances the engine as well, so a feed that read its sources on every update would be
    // caught.
    _engine.Step(0.1);
    EXPECT_EQ(Text("Status/Money"), "¥1,500.00");

    _money->Changed.Raise();
    EXPECT_EQ(Text("Status/Money"), "¥1,512.50");
    EXPECT_EQ(_feed->StatePresentations(), presented + 1);
    // 151250 - 150000 = 1250 cents. The secondary balance did not move, so its pop-up has to stay
    // hidden.
    EXPECT_EQ(Text("Status/MoneyChange"), "+¥12.50");
    EXPECT_TRUE(_hud->Object().FindChild("Status/MoneyChange")->ActiveSelf());
    EXPECT_FALSE(_hud->Object().FindChild("Status/SecondaryMoneyChange")->ActiveSelf());

    // The argument is the pause flag: the store opens paused first, then opens normally.
    _storeDay->ApplyOpened(true);
    EXPECT_EQ(Text("Status/StatusText"), "暂停接客");
    EXPECT_EQ(_feed->StatePresentations(), presented + 2);
    _storeDay->ApplyOpened(false);
    EXPECT_EQ(Text("Status/StatusText"), "营业中");

    const int grown = _feed->GrowthPresentations();
    _progression->Level = 4;
    _progression->Experience = 10;
    _progression->Changed.Raise();
    EXPECT_EQ(_feed->GrowthPresentations(), grown + 1);
    EXPECT_EQ(_hud->ShownLevel(), 4);
    EXPECT_TRUE(_hud->IsGrowthAnimating()) << "a level-up animates";

    // Falls from 20 to 10 cents, which covers a loss and the secondary pop-up together.
    _money->Secondary = 10;
    _money->Changed.Raise();
    EXPECT_EQ(Text("Status/SecondaryMoneyChange"), "-¥0.10");

    // After disposal the raised notice must leave the old amount on screen, although the source
    // now reports 0.
    _feed->Dispose();
    _money->Primary = 0;
    _money->Changed.Raise();
    EXPECT_EQ(Text("Status/Money"), "¥1,512.50");
}

TEST_F(StoreHudFeedTest, RequiresTheHudAndBothSources) {
    // The error is thrown before anything is subscribed, so the shared fakes are unaffected by
    // these three attempts.
    EXPECT_THROW(StoreHudFeed(nullptr, _money, _storeDay), Foundation::ArgumentNullError);
    EXPECT_THROW(StoreHudFeed(_hud, nullptr, _storeDay), Foundation::ArgumentNullError);
    EXPECT_THROW(StoreHudFeed(_hud, _money, nullptr), Foundation::ArgumentNullError);
    // Omits both optional arguments. Without a progression nothing is counted as a growth
    // presentation, and without a clock the time stays empty.
    StoreHudFeed withoutProgression(_hud, _money, _storeDay);
    EXPECT_EQ(withoutProgression.GrowthPresentations(), 0);
    EXPECT_EQ(Text("Status/Time"), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Store::Client
