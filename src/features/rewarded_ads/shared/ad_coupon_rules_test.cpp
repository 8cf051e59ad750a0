/*
 * Checks the coupon rules, the advert rules and the employee-trial prompt delay against the shared
 * test fixtures. Refusal tests change a fixture copy and expect the constructor to throw, while
 * the other tests build valid rules and compare prices, quotes, dates and unlock results with
 * fixed figures. The rules are built once and then queried, so the only state carried between
 * assertions is the coupon profile and the prompt delay, where the order of statements matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/errors.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {
namespace {

using Testing::CouponData;

// Each row makes one change to an otherwise valid fixture, so a missing exception points at one
// bound; the row's name is printed on failure.
TEST(AdCouponRules, BadBalanceDataIsRefused) {
    const struct {
        const char* name;
        std::function<void(DataTables::AdCouponRuleData&)> change;
    } cases[] = {
        {"equal views", [](auto& d) { d.MilestoneRewards[1].Views = d.MilestoneRewards[0].Views; }},
        {"seventh milestone", [](auto& d) {
             // Appends five rows, m3 to m7, with views 30 to 70. The views keep rising, so the row
             // count is what gets refused.
             for (int i = 3; i <= 7; ++i) d.MilestoneRewards.push_back({"m" + std::to_string(i), 10 * i, "x", 1, "", 0});
         }},
        {"21-character label", [](auto& d) { d.MilestoneRewards[0].Label = std::string(21, 'a'); }},
        {"claw retry costs 2", [](auto& d) { d.ClawRetryCost = 2; }},
        {"work without charge", [](auto& d) { d.DroneLevels[0].ChargeSeconds = 0; d.DroneLevels[0].WorkSeconds = 60; }},
        {"untimed tier before the last", [](auto& d) { d.DroneLevels[1].WorkSeconds = 0; d.DroneLevels[1].ChargeSeconds = 0; }},
        {"daily limit 0", [](auto& d) { d.DailyVideoLimit = 0; }},
        {"customer tiers not from 1", [](auto& d) { d.CustomerTiers[0].Level = 2; }},
    };
    for (const auto& c : cases) {
        // A fresh copy per case keeps one row's change from leaking into the next.
        auto data = CouponData();
        c.change(data);
        EXPECT_THROW(AdCouponRules(data, std::nullopt), Foundation::ArgumentError) << c.name;
    }
    // The unchanged fixture must pass, otherwise the refusals above would prove nothing about the
    // changes.
    EXPECT_NO_THROW(AdCouponRules(CouponData(), std::nullopt));
}

TEST(AdCouponRules, PricesOffersAndDroneQuotes) {
    const AdCouponRules rules(CouponData(), std::nullopt);
    EXPECT_EQ(rules.Cost(CouponBenefit::Drone, 0), 2);
    // Level 4 is the fixture's top tier, so there is no next tier to price and the cost is 0, not
    // an exception.
    EXPECT_EQ(rules.Cost(CouponBenefit::Drone, 4), 0);
    EXPECT_EQ(rules.Cost(CouponBenefit::SecondDrone, 1), 7);
    EXPECT_THROW(rules.Cost(CouponBenefit::EmployeeTraining, 0), Foundation::InvalidOperationError);
    EXPECT_THROW(rules.Cost(CouponBenefit::EmployeeTrial, 0), Foundation::ArgumentOutOfRangeError);
    EXPECT_FALSE(rules.Enabled(CouponBenefit::CashierTrial));
    EXPECT_FALSE(rules.Enabled(CouponBenefit::PromotedOrder));

    // A blocked quote still carries its price, so a caller must test Available or BlockReason and
    // not infer availability from Cost.
    const auto blocked = rules.QuoteDrone(0, 0, false);
    EXPECT_EQ(blocked.Cost, 2);
    EXPECT_EQ(blocked.BlockReason, "店铺 Lv.1 开放");
    EXPECT_EQ(rules.QuoteDrone(4, 9, false).BlockReason, "无人机已满级");
    EXPECT_EQ(rules.QuoteDrone(-1, 9, false).BlockReason, "无人机等级无效");
    EXPECT_TRUE(rules.QuoteDrone(1, 9, true).Available());

    DataTables::BusinessGrowthData business;
    // Without this flag the welfare prices set below would be ignored.
    business.Enabled = true;
    business.Welfare.ExperienceCost = 9;
    business.Welfare.TrainingCost = 4;
    const AdCouponRules welfare(CouponData(), business);
    EXPECT_EQ(welfare.Cost(CouponBenefit::Experience, 0), 9);
    EXPECT_EQ(welfare.Cost(CouponBenefit::EmployeeTraining, 0), 4);
    EXPECT_EQ(rules.CustomerCount(7), 6);
}

TEST(AdCouponRules, DailyCountingFollowsTheUtcPlus8Calendar) {
    // Noon is 12:00 in UTC+8, so twelve hours later is exactly midnight there and the first
    // instant of 2 June.
    constexpr std::int64_t sixteenUtc = Testing::Noon + 12LL * 3600 * 1000;  // 2026-06-01 16:00 UTC
    EXPECT_EQ(AdCouponRules::DateAt(Testing::Noon), 20260601);
    EXPECT_EQ(AdCouponRules::DateAt(sixteenUtc), 20260602);
    // One millisecond before midnight still reports a whole second, so the remaining time is
    // rounded up.
    EXPECT_EQ(AdCouponRules::MilestoneResetSeconds(nullptr, sixteenUtc - 1), 1);
    auto profile = Testing::Profile("p");
    profile.VideoDate = 20260602;
    // The stored date is a day ahead of the clock, so the wait runs to the end of that stored day:
    // 1 second to midnight plus 86,400.
    EXPECT_EQ(AdCouponRules::MilestoneResetSeconds(&profile, sixteenUtc - 1000), 86'401);
    profile.VideosToday = 14;
    const AdCouponRules rules(CouponData(), std::nullopt);
    // Fourteen videos on the matching date give a progress of 10, so the result is not the raw
    // count.
    EXPECT_EQ(rules.MilestoneProgressToday(&profile, sixteenUtc), 10);
    // A day later the stored date no longer matches and the old count is ignored, though the
    // profile itself was not changed.
    EXPECT_EQ(rules.MilestoneProgressToday(&profile, sixteenUtc + 86'400'000), 0);
}

TEST(RewardedAdRules, UnlockAndIncomeQuote) {
    const RewardedAdRules rules(Testing::AdRulesData());
    // Half of a 600-second day is 300,000 ms, so this pair of checks sits on either side of the
    // opening instant.
    EXPECT_FALSE(rules.IsUnlocked(RewardedAdPlacement::FiveMinuteIncome, 2, 299'999, 600));
    EXPECT_TRUE(rules.IsUnlocked(RewardedAdPlacement::FiveMinuteIncome, 2, 300'000, 600));
    EXPECT_TRUE(rules.IsUnlocked(RewardedAdPlacement::DoubleExperience, 2, 0, 600));
    EXPECT_FALSE(rules.IsUnlocked(RewardedAdPlacement::Coupon, 1, 600'000, 600));
    EXPECT_EQ(rules.QuoteIncome(0, 600, 10'000, 59'999), 0);
    // 10,000 cents in 100 seconds is 100 cents a second, and 300 seconds of that is 30,000.
    EXPECT_EQ(rules.QuoteIncome(0, 600, 10'000, 100'000), 30'000);
    // The previous day's revenue decides here: 60,000 over 600 seconds is again 100 a second, and
    // the 1 ms sample does not matter.
    EXPECT_EQ(rules.QuoteIncome(60'000, 600, 10'000, 1), 30'000);
    EXPECT_EQ(rules.QuoteIncome(std::numeric_limits<std::int64_t>::max(), 1, 0, 0), 0);
    auto data = Testing::AdRulesData();
    data.TicketLifetimeSeconds = 59;
    EXPECT_THROW(RewardedAdRules{data}, Foundation::ArgumentError);
}

TEST(TrialPromptDelay, StepsCountAtMostAQuarterSecond) {
    TrialPromptDelay delay;
    // The two-second step counts as 0.25, and the next step adds nothing because business is not
    // normal.
    delay.Advance(2.0f, true);
    delay.Advance(0.1f, false);
    EXPECT_DOUBLE_EQ(delay.Seconds, 0.25);
    EXPECT_TRUE(delay.Ready(0.25));
    delay.MarkPresented();
    // Once presented, the prompt stays unready even when no waiting time is required.
    EXPECT_FALSE(delay.Ready(0.0));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
