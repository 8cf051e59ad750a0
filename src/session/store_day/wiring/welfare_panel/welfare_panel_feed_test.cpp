// The coupon welfare panel's feed: the twelve entries with their notes, availability and costs, the countdowns, the
// dialog of one chosen benefit and the promotion's block reason.

#include "session/store_day/wiring/welfare_panel/welfare_panel_feed.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Ads = Features::RewardedAds;
using Ads::Shared::CouponBenefit;
using B = CouponBenefit;

// Times in these tests are milliseconds and are written as offsets from this instant. For example,
// a trial ending at Now + 60'500 has 60.5 seconds left and is shown as 01:01.
constexpr std::int64_t Now = Ads::Testing::Noon;

// The rules are built once and kept for the whole run, because the facts hold a plain pointer to
// them and must not outlive what it points at.
const Ads::Shared::AdCouponRules& Rules() {
    static const Ads::Shared::AdCouponRules rules(
        [] {
            auto data = Ads::Testing::CouponData();
            // This equals the store level in OpenStore, so the offered purchasing case sits
            // exactly on the limit, while the case at level 2 falls one short and has to name Lv.3
            // in its note.
            data.AutoPurchaseLevel = 3;
            return data;
        }(),
        std::nullopt);
    return rules;
}

// An open first day at store level 3 with every placement unlocked and nothing cooling down.
WelfareFeedFacts OpenStore() {
    WelfareFeedFacts facts;
    facts.Rules = &Rules();
    facts.ServerUtc = Now;
    facts.DayOpen = true;
    facts.StoreLevel = 3;
    // 300 seconds is what the experience note turns into 5分钟.
    facts.ExperienceSeconds = 300;
    facts.ExperienceUnlocked = true;
    facts.IncomeUnlocked = true;
    // The amount is in cents, so 123'456 has to appear as ¥1,234.56 in the income note.
    facts.IncomeCents = 123'456;
    // The quote belongs to a drone at level 0. A case that wants the note or availability of
    // another level replaces DroneLevel and this quote together.
    facts.DroneQuote = Rules().QuoteDrone(0, 3, false);
    facts.CanManage = true;
    return facts;
}

// A business tree in which both the growth boost and the promoted order are on offer. Assigning it
// to Growth is what moves entry 1 and the promoted order to the tree's rules; each growth case
// then spoils one condition to reach its own note.
WelfareGrowthFacts GrowingStore() {
    WelfareGrowthFacts growth;
    growth.Ready = true;
    growth.HasBusinessStage = true;
    growth.CurbsideUnlocked = true;
    // Day 0 matches no business day, since the wiring reports day 1 at the lowest. The booked case
    // moves it to 1 to make a reservation count for today.
    growth.AllowanceDay = 0;
    growth.CurbsideIdle = true;
    return growth;
}

// Checks the text helpers that the notes are made of: the countdown format, the rounding of
// milliseconds to seconds and the description of a drone tier.
TEST(AdCountdown, MinutesKeepAtLeastTwoDigits) {
    // There is no hours field, so 3600 seconds stay 60:00 and 6000 seconds widen the minutes to
    // 100:00. Negative input is clamped, which is why -4 reads 00:00.
    const std::pair<std::int64_t, const char*> cases[] = {
        {3600, "60:00"}, {59, "00:59"}, {6000, "100:00"}, {0, "00:00"}, {-4, "00:00"}, {61, "01:01"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(AdCountdown(seconds), text) << seconds;
    }
    EXPECT_EQ(WholeSecondsUntil(Now + 1, Now), 1);  // a started second counts whole
    // A moment already past gives 0 rather than a negative count.
    EXPECT_EQ(WholeSecondsUntil(Now, Now + 5), 0);
    // The argument is the tier being bought, not the one owned: the upgrade case below has a drone
    // at level 2 and expects the text for 3.
    EXPECT_EQ(DroneUpgradeDescription(3), "搬运更更快、续航更更久、充电更更快");
    EXPECT_EQ(DroneUpgradeDescription(4), "搬运更快、无限续航");
    EXPECT_EQ(DroneUpgradeDescription(2), "搬运更快、续航更久、充电更快");
}

// Each case changes the open store in one respect and checks the note and availability of a single
// entry. Where several conditions could block an entry, the expected note also fixes which of them
// is reported.
TEST(WelfareEntries, NotesAndAvailabilityFollowTheReplicatedState) {
    struct Case {
        const char* Name;
        // Applied to a fresh OpenStore; an empty lambda checks the unchanged store.
        std::function<void(WelfareFeedFacts&)> Edit;
        B Benefit;
        std::string Note;
        bool Available;
    };
    // The expected texts pin the formatting as well: a cooldown of 75 seconds reads 01:15, and a
    // wage of 8050 cents reads ¥80.5 without its last zero, while the income amount keeps both
    // decimals.
    const Case cases[] = {
        {"experience before its unlock", [](auto& f) { f.ExperienceUnlocked = false; }, B::Experience,
         "首日营业过半开放", false},
        {"experience cooling down", [](auto& f) { f.ExperienceCooldownSeconds = 75; }, B::Experience,
         "生效 / 冷却 01:15", false},
        {"experience offered", [](auto&) {}, B::Experience, "全店经验 ×2 · 5分钟", true},
        {"income before its unlock", [](auto& f) { f.IncomeUnlocked = false; }, B::Income, "第二日营业过半开放", false},
        {"income cooling down", [](auto& f) { f.IncomeCooldownSeconds = 600; }, B::Income, "冷却 10:00", false},
        {"income offered", [](auto&) {}, B::Income, "立即获得 ¥1,234.56", true},
        {"drone activation", [](auto&) {}, B::Drone, "自动把路边货箱搬到货箱架", true},
        {"drone upgrade to 3",
         [](auto& f) {
             // Level and quote change together, as they do when the wiring captures both from the
             // same drone level.
             f.DroneLevel = 2;
             f.DroneQuote = Rules().QuoteDrone(2, 3, false);
         },
         B::Drone, "自动把路边货箱搬到货箱架\n搬运更更快、续航更更久、充电更更快", true},
        {"drone at its top level",
         [](auto& f) {
             // Level 4 is the last tier, so the note ends in 已满级 instead of a description and the
             // entry cannot be chosen.
             f.DroneLevel = 4;
             f.DroneQuote = Rules().QuoteDrone(4, 3, false);
         },
         B::Drone, "自动把路边货箱搬到货箱架\n已满级", false},
        {"no picker row", [](auto& f) { f.PickerBlockReason = "正在同步员工名额"; }, B::Picker, "正在同步员工名额", false},
        {"picker with a wage", [](auto& f) { f.PickerWageCents = 8050; }, B::Picker,
         "自动备齐汽车订单商品 · 日薪 ¥80.5", true},
        {"cashier trial withdrawn", [](auto&) {}, B::CashierTrial, "试用收银员 10 分钟", false},
        {"cashier trial running", [](auto& f) { f.TrialUntilUtc = Now + 60'500; }, B::CashierTrial, "试用中 01:01",
         false},
        {"customers while closed", [](auto& f) { f.DayOpen = false; }, B::Customers, "营业时可招揽顾客", false},
        {"customers walking in", [](auto& f) { f.PendingCustomers = 2; }, B::Customers, "顾客正在陆续进店", false},
        {"customers cooling down", [](auto& f) { f.CustomersUntilUtc = Now + 1; }, B::Customers, "冷却 00:01", false},
        {"customers offered", [](auto&) {}, B::Customers, "吸引 3 名额外顾客进店", true},
        {"claw retry", [](auto&) {}, B::ClawRetry, "", false},
        {"purchasing unlocked", [](auto& f) { f.AutoPurchaseUnlocked = true; }, B::AutoPurchase, "已解锁", false},
        {"purchasing without the right", [](auto& f) { f.CanManage = false; }, B::AutoPurchase, "需要经营管理权限",
         false},
        {"purchasing below its level", [](auto& f) { f.StoreLevel = 2; }, B::AutoPurchase, "店铺 Lv.3 开放", false},
        {"purchasing offered", [](auto&) {}, B::AutoPurchase, "按库存自动订货", true},
        {"employee trial", [](auto&) {}, B::EmployeeTrial, "", false},
        {"procurement", [](auto&) {}, B::Procurement, "采购九折", true},
        {"training", [](auto&) {}, B::EmployeeTraining, "最多 +100 经验", false},
        {"promoted order", [](auto&) {}, B::PromotedOrder, "额外一笔汽车订单", true},
        // With the business tree, entry 1 follows the growth boost whatever the placement and its cooldown say.
        {"growth boost offered",
         [](auto& f) {
             // Without Growth either of these two lines would block entry 1, as the first two
             // cases show. Here both are set and the entry is still offered.
             f.ExperienceUnlocked = false;
             f.ExperienceCooldownSeconds = 30;
             f.Growth = GrowingStore();
         },
         B::Experience, "成交经验 +50% · 持续 10 分钟", true},
        {"growth boost running", [](auto& f) { f.Growth = GrowingStore(); f.Growth->BoostRemainingMs = 90'500; },
         B::Experience, "剩余 01:31", false},
        {"growth at the top level", [](auto& f) { f.Growth = GrowingStore(); f.Growth->AtMaximumLevel = true; },
         B::Experience, "店铺已满级", false},
        {"growth without procurement", [](auto& f) { f.Growth = GrowingStore(); }, B::Procurement, "采购九折", false},
        {"promoted order offered", [](auto& f) { f.Growth = GrowingStore(); }, B::PromotedOrder, "增加一笔汽车订单",
         true},
        {"promoted order booked today",
         [](auto& f) {
             f.Growth = GrowingStore();
             // The day and the flag are set as a pair, since together they say that a promoted
             // order was booked on day 1.
             f.Growth->AllowanceDay = 1;
             f.Growth->AllowanceHasPromoted = true;
         },
         B::PromotedOrder, "本日已预约", false},
        {"promoted order without a stage", [](auto& f) { f.Growth = GrowingStore(); f.Growth->HasBusinessStage = false; },
         B::PromotedOrder, "请先购买商品许可", false},
        {"promoted order with a busy kerb", [](auto& f) { f.Growth = GrowingStore(); f.Growth->CurbsideIdle = false; },
         B::PromotedOrder, "营业中且车位空闲时可预约", false},
    };
    for (const auto& c : cases) {
        // Facts are rebuilt for each case, so an edit cannot leak into the next one.
        auto facts = OpenStore();
        c.Edit(facts);
        const auto entries = BuildWelfareEntries(facts);
        // This has to be an ASSERT: with too few notes the indexing below would read past the end,
        // so the test stops here instead.
        ASSERT_EQ(entries.Notes.size(), WelfareEntryCount);
        // Benefits are numbered from 1 and entries from 0. Drone has the value 3, so its title,
        // note and cost are at index 2.
        const auto i = static_cast<std::size_t>(c.Benefit) - 1;
        EXPECT_EQ(entries.Notes[i], c.Note) << c.Name;
        EXPECT_EQ(entries.Available[i], c.Available) << c.Name;
    }
}

// Checks the titles and prices, first for a store without a drone, then with one at level 1, and
// last without any rules.
TEST(WelfareEntries, TitlesAndCostsFollowTheRules) {
    auto facts = OpenStore();
    auto entries = BuildWelfareEntries(facts);
    EXPECT_EQ(entries.Titles[2], "激活无人机");
    EXPECT_EQ(entries.Titles[6], "抓取续玩");
    // The drone's 2 coupons are the price of activating it at level 0. The two trials, procurement
    // and the promoted order carry no price in the list.
    const std::pair<B, std::int32_t> costs[] = {{B::Experience, 3},   {B::Income, 2},         {B::Drone, 2},
                                                {B::Customers, 2},    {B::ClawRetry, 1},      {B::AutoPurchase, 6},
                                                {B::EmployeeTrial, 0}, {B::CashierTrial, 0},  {B::Procurement, 0},
                                                {B::PromotedOrder, 0}};
    for (const auto& [benefit, cost] : costs) {
        EXPECT_EQ(entries.Costs[static_cast<std::size_t>(benefit) - 1], cost) << static_cast<int>(benefit);
    }
    // Just the level changes here and DroneQuote is still the one for level 0, so the new title
    // and the price of 4 must come from DroneLevel.
    facts.DroneLevel = 1;
    entries = BuildWelfareEntries(facts);
    EXPECT_EQ(entries.Titles[2], "无人机升级");
    EXPECT_EQ(entries.Costs[2], 4);  // the price of the next tier
    // A null rules pointer is accepted input: the costs then fall back to 0 instead of being
    // looked up.
    facts.Rules = nullptr;
    entries = BuildWelfareEntries(facts);
    for (const auto cost : entries.Costs) {
        EXPECT_EQ(cost, 0);
    }
}

// The dialog has two modes. With a balance below the cost, the title counts the missing coupons
// and the button earns one; otherwise the title names the benefit and the button redeems it.
TEST(CouponDialog, TitleNoteAndButtonFollowTheBalanceAndTheChoice) {
    struct Case {
        const char* Name;
        std::function<void(CouponDialogFacts&)> Edit;
        std::string Title, Note, Action;
        bool Earn, Enabled;
        // Zero in the earning mode, because watching a video spends nothing.
        std::int32_t CouponCost;
    };
    const Case cases[] = {
        {"one short with an advert", [](auto&) {}, "还差 1 张券", "经验提升", "看广告 +1券", true, true, 0},
        {"short with no videos left", [](auto& f) { f.RemainingVideos = 0; }, "还差 1 张券", "明日恢复领券",
         "今日已领完", true, false, 0},
        {"short without an advert", [](auto& f) { f.VideoReason = "广告加载中"; }, "还差 1 张券", "经验提升",
         "广告暂不可用", true, false, 0},
        {"enough coupons", [](auto& f) { f.Balance = 3; }, "经验提升", "", "3券 · 兑换", false, true, 3},
        {"customers walking in",
         [](auto& f) {
             // Cost stays at the baseline 3, so the button reads 3券 although the rules above price
             // this benefit at 2: the dialog shows the cost it is handed.
             f.Benefit = B::Customers;
             f.Balance = 5;
             f.PromotionBlockReason = "顾客正在陆续进店";
         },
         "招揽顾客", "顾客正在陆续进店", "3券 · 兑换", false, false, 3},
        {"customers offered",
         [](auto& f) {
             f.Benefit = B::Customers;
             f.Balance = 5;
             f.CustomerCount = 6;
         },
         "招揽顾客", "吸引 6 名额外顾客进店", "3券 · 兑换", false, true, 3},
        {"claw extra attempt with stock",
         [](auto& f) {
             f.Benefit = B::ClawRetry;
             f.Cost = 1;
             f.Balance = 1;
             // The stage selects the wording: 3 turns the claw benefit into an extra attempt for
             // today, while the case with stage 1 keeps the title 抓取续玩.
             f.ClawStage = 3;
         },
         "今日额外抓取", "本轮失败后不能续玩", "1券 · 兑换", false, true, 1},
        {"claw extra attempt one short",
         [](auto& f) {
             f.Benefit = B::ClawRetry;
             f.Cost = 1;
             // One coupon short, the shortage takes the title, so the claw's own title moves into
             // the first line of the note.
             f.Balance = 0;
             f.ClawStage = 3;
         },
         "还差 1 张券", "今日额外抓取\n本轮失败后不能续玩", "看广告 +1券", true, true, 0},
        {"claw without stock",
         [](auto& f) {
             f.Benefit = B::ClawRetry;
             f.Cost = 1;
             f.Balance = 1;
             f.ClawStage = 1;
             f.ClawBlockReason = "娃娃机暂无奖品";
         },
         "抓取续玩", "娃娃机暂无奖品", "1券 · 兑换", false, false, 1},
        {"drone moved on since the choice",
         [](auto& f) {
             f.Benefit = B::Drone;
             f.Balance = 10;
             // The choice was quoted at level 2 and the drone now stands at 3. Ten coupons would
             // be enough, so the mismatch between the two quotes is what disables the button.
             f.DialogDroneQuote = Rules().QuoteDrone(2, 4, false);
             f.FreshDroneQuote = Rules().QuoteDrone(3, 4, false);
             f.DroneLevel = 3;
         },
         "无人机升级", "无人机已变化，请返回重新选择", "6券 · 兑换", false, false, 6},
        {"drone as chosen",
         [](auto& f) {
             f.Benefit = B::Drone;
             f.Balance = 10;
             // Both quotes are for level 2, so the button is enabled. It reads 6券 although Cost is
             // still the baseline 3, which shows that a drone's price comes from its quote.
             f.DialogDroneQuote = Rules().QuoteDrone(2, 3, false);
             f.FreshDroneQuote = Rules().QuoteDrone(2, 3, false);
             f.DroneLevel = 2;
         },
         "无人机升级", "搬运更更快、续航更更久、充电更更快", "6券 · 兑换", false, true, 6},
        {"employee trial quote changed",
         [](auto& f) {
             f.Benefit = B::EmployeeTrial;
             // At a cost of 0 no balance can fall short, so this case reaches the redeeming mode.
             // It does not set TrialQuoteMatches, and the dialog therefore treats the quote as
             // outdated.
             f.Cost = 0;
             f.TrialRoleName = "理货员";
         },
         "理货员试用", "试用信息已更新，请返回重新选择", "0券 · 兑换", false, false, 0},
    };
    for (const auto& c : cases) {
        CouponDialogFacts facts;
        facts.Benefit = B::Experience;
        // Cost 3 against balance 2 makes the baseline one coupon short, with four videos left to
        // earn it.
        facts.Cost = 3;
        facts.Balance = 2;
        facts.RemainingVideos = 4;
        c.Edit(facts);
        const auto dialog = BuildCouponDialog(facts);
        EXPECT_EQ(dialog.Title, c.Title) << c.Name;
        EXPECT_EQ(dialog.Note, c.Note) << c.Name;
        EXPECT_EQ(dialog.ActionText, c.Action) << c.Name;
        EXPECT_EQ(dialog.Earn, c.Earn) << c.Name;
        EXPECT_EQ(dialog.ActionAvailable, c.Enabled) << c.Name;
        EXPECT_EQ(dialog.CouponCost, c.CouponCost) << c.Name;
    }
}

// Several reasons can hold at once, and these cases fix their order: synchronising, customers
// still walking in, the cooldown, and last the closed store.
TEST(CustomerPromotion, TheFirstBlockReasonWins) {
    struct Case {
        // The cases fill this with designated initialisers, which C++20 requires in declaration
        // order, so reordering the fields of PromotionFacts breaks them.
        PromotionFacts Facts;
        std::string Reason;
    };
    // Each of the first three cases also has a later reason in force or leaves the store closed,
    // so a changed order would show. 1500 ms left reads 00:02, and a cooldown ending exactly now
    // is over.
    const Case cases[] = {
        {{.Ready = false, .PendingCustomers = 3}, "正在同步"},
        {{.Ready = true, .PendingCustomers = 3, .ServerUtc = Now, .CustomersUntilUtc = Now + 5000}, "顾客正在陆续进店"},
        {{.Ready = true, .ServerUtc = Now, .CustomersUntilUtc = Now + 1500, .DayOpen = false}, "冷却 00:02"},
        {{.Ready = true, .ServerUtc = Now, .CustomersUntilUtc = Now, .DayOpen = false}, "营业时可招揽顾客"},
        {{.Ready = true, .ServerUtc = Now, .DayOpen = true}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CustomerPromotionBlockReason(c.Facts), c.Reason);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
