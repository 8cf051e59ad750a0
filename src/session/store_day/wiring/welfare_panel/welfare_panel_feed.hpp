#pragma once

// What the coupon welfare panel shows in the running store, computed from facts the panel wiring gathers from the
// replicas: the twelve benefit entries of the list (title, note, cost, availability), the confirmation dialog of
// one chosen benefit, the promotion's block reason and the countdown texts. Nothing here touches the scene or a
// replica; every function is pure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// The panel lists benefits 1 (Experience) to 12 (PromotedOrder); index = benefit - 1.
inline constexpr std::size_t WelfareEntryCount = 12;

// "mm:ss": whole minutes with at least two digits, seconds with two; negative counts as 0.
std::string AdCountdown(std::int64_t seconds);
// Whole seconds from now (ms) to until (ms), rounded up; 0 once past.
std::int64_t WholeSecondsUntil(std::int64_t untilMs, std::int64_t nowMs);
// The text of a drone upgrade to `nextLevel`.
std::string DroneUpgradeDescription(std::int32_t nextLevel);
// The twelve titles; the drone's reads "激活无人机" at level 0.
std::array<std::string, WelfareEntryCount> CouponTitles(std::int32_t droneLevel);
// Cents as yuan with group separators and two decimals ("1,234.50").
std::string GroupedYuan(std::int64_t cents);

// The business tree's side of the panel (entries 1, 10 and 12), present when its rules are enabled.
struct WelfareGrowthFacts {
    bool Ready = false;
    std::int64_t BoostRemainingMs = 0;  // the operating-experience boost; 0 while none runs
    bool AtMaximumLevel = false;        // the store is at the progression's top level
    bool HasBusinessStage = false;      // the owned licences give a business stage
    bool CurbsideUnlocked = false;      // the business day has reached the curbside unlock day
    std::int32_t AllowanceDay = 0;      // the day of the promoted-order allowance
    bool AllowanceHasPromoted = false;  // that day already holds a promoted reservation
    bool CurbsideIdle = false;          // the curbside replica is at phase 0
};

// Everything the list needs, read from the replicas at one refresh.
struct WelfareFeedFacts {
    const Features::RewardedAds::Shared::AdCouponRules* Rules = nullptr;  // none: every cost is 0
    std::int64_t ServerUtc = 0;
    std::int32_t BusinessDay = 1;  // at least 1
    bool DayOpen = false;          // the day is Open with admissions not paused
    std::int32_t StoreLevel = 1;

    std::int32_t ExperienceSeconds = 0;  // the advert rules' double-experience duration
    bool ExperienceUnlocked = false;
    std::int64_t ExperienceCooldownSeconds = 0;
    bool IncomeUnlocked = false;
    std::int64_t IncomeCooldownSeconds = 0;
    std::int64_t IncomeCents = 0;

    std::int32_t DroneLevel = 0;
    std::optional<Features::RewardedAds::Shared::DroneUpgradeQuote> DroneQuote;  // the first drone's, at the store level

    std::optional<std::int64_t> PickerWageCents;  // the picker row's daily wage, when the table has one
    std::string PickerBlockReason;                // empty: a picker can be hired

    std::int64_t TrialUntilUtc = 0;
    std::int32_t PendingCustomers = 0;
    std::int64_t CustomersUntilUtc = 0;

    bool AutoPurchaseUnlocked = false;
    bool CanManage = false;  // the local player may manage the store

    std::optional<WelfareGrowthFacts> Growth;  // none unless the business-growth rules are enabled
};

struct WelfareEntries {
    std::vector<std::string> Titles;
    std::vector<std::string> Notes;
    std::vector<std::int32_t> Costs;
    std::vector<bool> Available;
};

WelfareEntries BuildWelfareEntries(const WelfareFeedFacts& facts);

// The coupon cost of a benefit as the host prices it: 0 for EmployeeTrial, for a benefit the rules do not enable
// and without rules.
std::int32_t WelfareCost(const Features::RewardedAds::Shared::AdCouponRules* rules,
                         Features::RewardedAds::Shared::CouponBenefit benefit, std::int32_t droneLevel);

// Why extra customers cannot be bought now; empty when they can.
struct PromotionFacts {
    bool Ready = false;  // the client and the rewarded-ad replica are ready
    std::int32_t PendingCustomers = 0;
    std::int64_t ServerUtc = 0;
    std::int64_t CustomersUntilUtc = 0;
    bool DayOpen = false;
};
std::string CustomerPromotionBlockReason(const PromotionFacts& facts);

// The dialog of one chosen benefit.
struct CouponDialogFacts {
    Features::RewardedAds::Shared::CouponBenefit Benefit = Features::RewardedAds::Shared::CouponBenefit::Experience;
    std::int64_t Balance = 0;
    std::int32_t Cost = 0;  // the rules' price (the employee trial's quote cost for EmployeeTrial)
    std::int32_t DroneLevel = 0;
    std::int32_t RemainingVideos = 0;
    std::string VideoReason;  // empty: an advert can be shown
    bool Busy = false;
    std::string PendingLabel;

    // Customers
    std::string PromotionBlockReason;
    std::int32_t CustomerCount = 0;
    // EmployeeTrial
    std::string TrialRoleName;  // the role's name
    bool TrialQuoteMatches = false;
    double TrialSeconds = 0.0;
    // CashierTrial
    std::string CashierDescription;
    bool CashierQuoteSame = false;
    // Drone: the quote the dialog was opened with, and a fresh one
    std::optional<Features::RewardedAds::Shared::DroneUpgradeQuote> DialogDroneQuote;
    Features::RewardedAds::Shared::DroneUpgradeQuote FreshDroneQuote;
    // ClawRetry
    std::int32_t ClawStage = 5;
    std::string ClawBlockReason;
    // EmployeeTraining
    std::string TrainingBlockReason;
};

Features::RewardedAds::UI::CouponDialogRequest BuildCouponDialog(const CouponDialogFacts& facts);

}  // namespace Quorvane::Pellowick::Session::StoreDay
