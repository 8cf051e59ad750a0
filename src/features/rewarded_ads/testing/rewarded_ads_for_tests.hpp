/*
 * Supplies fixed rule tables, coupon profiles and a start time in Unix milliseconds, so that tests
 * can state exact costs and durations. Every call builds a fresh value, and a test may alter its
 * copy without touching another's. Changing a number here shifts the expectations of the tests
 * that rely on it.
 */
#pragma once

// Balance rows, profiles and a clock for the rewarded-ad tests.

#include <cstdint>
#include <string>

#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Testing {

// 2026-06-01 04:00 UTC (12:00 in UTC+8).
inline constexpr std::int64_t Noon = 1'780'286'400'000;

// Unlock days, cooldowns and durations differ between some rows and agree in others; both
// cooldowns are 600 seconds and a ticket lives for 120.
inline DataTables::RewardedAdRulesData AdRulesData() {
    return {.ExperienceUnlockDay = 1,
            .IncomeUnlockDay = 2,
            .UnlockDayProgressPercent = 50,
            .ExperienceDurationSeconds = 300,
            .IncomeDurationSeconds = 300,
            .MinimumIncomeSampleSeconds = 60,
            .ExperienceCooldownSeconds = 600,
            .IncomeCooldownSeconds = 600,
            .TicketLifetimeSeconds = 120};
}

inline DataTables::AdCouponRuleData CouponData() {
    DataTables::AdCouponRuleData d;
    d.ExperienceCost = 3;
    d.IncomeCost = 2;
    d.IncomeMaximumCents = 50'000;
    d.PickerCost = 5;
    d.CashierTrialCost = 4;
    d.CashierTrialSeconds = 600;
    d.CustomersCost = 2;
    d.CustomersCooldownSeconds = 900;
    d.ClawRetryCost = 1;
    d.CustomerIntervalSeconds = 10;
    d.DailyVideoLimit = 10;
    d.ExperienceEnabled = true;
    d.IncomeEnabled = true;
    d.CustomerTiers = {{1, 3}, {5, 6}};
    // The counts 3 and 6 appear both as numbers and inside the texts, so change them together.
    d.MilestoneRewards = {{"milestone-1", 3, "看满3次", 2, "", 0}, {"milestone-2", 6, "看满6次", 1, "outfit-cat", 4}};
    // Level 1 costs 2 coupons, runs at 120 percent and has a second cost of 6 at store level 5;
    // level 4 gives 8, 180 percent, 9 and store level 8.
    for (std::int32_t level = 1; level <= 4; ++level) {
        // The top level has zero work and charge seconds, unlike the 60 and 30 of the levels below
        // it.
        const bool last = level == 4;
        d.DroneLevels.push_back({.SecondRequiredStoreLevel = level + 4,
                                 .SecondCouponCost = 5 + level,
                                 .Level = level,
                                 .RequiredStoreLevel = level,
                                 .CouponCost = level * 2,
                                 .SpeedPercent = 100 + level * 20,
                                 .WorkSeconds = last ? 0 : 60,
                                 .ChargeSeconds = last ? 0 : 30});
    }
    d.AutoPurchaseCost = 6;
    d.BeggingRescueCost = 1;
    return d;
}

// Starts from the profile's own defaults and overrides only the balance.
inline Shared::AdCouponProfile Profile(const std::string& player, std::int64_t balance = 0) {
    auto profile = Shared::AdCouponProfile::New(player);
    profile.Balance = balance;
    return profile;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Testing
