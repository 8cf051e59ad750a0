/*
 * Checks the coupon and advert tables once, at construction, then answers questions about prices,
 * unlocks, income and day changes. A table outside the limits throws ArgumentError, so no rules
 * object exists with such rows, and the lookups index the tiers without testing for an empty list.
 * Optional business welfare data replaces the experience price and opens further benefits. Times
 * come in as UTC milliseconds and are shifted by a fixed eight hours to find the calendar day that
 * milestone progress belongs to. Only TrialPromptDelay gathers state after construction.
 */
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {

namespace {

using Multiplayer::Core::NetworkIdentityRules;

// A constant shift with no daylight saving: the day changes at 16:00 UTC. DateAt and
// MilestoneResetSeconds must use the same shift, or progress would reset at a different moment
// than the countdown shows.
constexpr std::int64_t OffsetMs = 8LL * 3600 * 1000;
constexpr std::int64_t DayMs = 24LL * 3600 * 1000;

bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Code points of UTF-8 text.
std::size_t Characters(const std::string& text) {
    // Counts every byte except UTF-8 continuation bytes, so a three-byte Chinese character counts
    // as one and the label limit of 20 is in characters, not bytes.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

// Accepts one to six rows with unique ids. Views must rise strictly, so no two rows are reached at
// the same count. A row without an outfit must give at least one ticket; a row with one may give
// none.
bool MilestonesSound(const std::vector<DataTables::AdCouponMilestoneData>& rows) {
    if (rows.empty() || rows.size() > 6) {
        return false;
    }
    std::set<std::string> ids;
    // Starts below zero so that the first row may ask for 0 views.
    std::int32_t previous = -1;
    for (const auto& row : rows) {
        const bool outfit = row.OutfitId.empty() || NetworkIdentityRules::IsValidStableId(row.OutfitId);
        if (!NetworkIdentityRules::IsValidStableId(row.Id) || row.Views < 0 || row.Views > 100'000 ||
            Blank(row.Label) || Characters(row.Label) > 20 || row.Tickets < 0 || row.Tickets > 100 ||
            row.DuplicateTickets < 0 || row.DuplicateTickets > 100 || !outfit ||
            (row.OutfitId.empty() && row.Tickets < 1) || !ids.insert(row.Id).second || row.Views <= previous) {
            return false;
        }
        previous = row.Views;
    }
    return true;
}

// Level n must sit at index n - 1, because the lookups index by level instead of searching. Speed
// and required store level may stay equal from tier to tier but never fall.
bool DronesSound(const std::vector<DataTables::DroneUpgradeTierData>& tiers) {
    if (tiers.empty() || tiers.size() > 10) {
        return false;
    }
    for (std::size_t i = 0; i < tiers.size(); ++i) {
        const auto& t = tiers[i];
        const bool last = i + 1 == tiers.size();
        // Work and charge times are either both set or both zero, and only the last tier may have
        // both zero. Work 60 with charge 0 is neither, so it is refused.
        const bool timed = t.WorkSeconds != 0 && t.ChargeSeconds != 0;
        const bool untimed = t.WorkSeconds == 0 && t.ChargeSeconds == 0;
        if (t.Level != static_cast<std::int32_t>(i) + 1 || t.RequiredStoreLevel < 1 || t.CouponCost < 1 ||
            t.CouponCost > 100 || t.SpeedPercent < 100 || t.SpeedPercent > 500 || t.WorkSeconds < 0 ||
            t.WorkSeconds > 3600 || t.ChargeSeconds < 0 || t.ChargeSeconds > 120 || !(timed || (untimed && last))) {
            return false;
        }
        if (i > 0 && (t.RequiredStoreLevel < tiers[i - 1].RequiredStoreLevel ||
                      t.SpeedPercent < tiers[i - 1].SpeedPercent)) {
            return false;
        }
    }
    return true;
}

// The first tier must be for level 1 and levels must rise strictly, so CustomerCount finds an
// entry for every store level and can take the last match.
bool CustomerTiersSound(const std::vector<DataTables::AdCouponCustomerTierData>& tiers) {
    if (tiers.empty() || tiers.front().Level != 1) {
        return false;
    }
    for (std::size_t i = 0; i < tiers.size(); ++i) {
        if (tiers[i].Level < 1 || tiers[i].Count < 1 || tiers[i].Count > 20 ||
            (i > 0 && tiers[i].Level <= tiers[i - 1].Level)) {
            return false;
        }
    }
    return true;
}

}  // namespace

AdCouponRules::AdCouponRules(DataTables::AdCouponRuleData data,
                             const std::optional<DataTables::BusinessGrowthData>& business)
    : _data(std::move(data)) {
    // Welfare is kept only when it is enabled; afterwards the mere presence of _welfare serves as
    // the switch in Cost and Enabled.
    if (business && business->Enabled) {
        _welfare = business->Welfare;
    }
    const auto& d = _data;
    const bool sound = d.DailyVideoLimit >= 1 && d.DailyVideoLimit <= 100 && MilestonesSound(d.MilestoneRewards) &&
                       DronesSound(d.DroneLevels) && CustomerTiersSound(d.CustomerTiers) && d.ExperienceCost >= 1 &&
                       d.IncomeCost >= 1 && d.PickerCost >= 1 && d.CashierTrialCost >= 1 && d.CustomersCost >= 1 &&
                       d.IncomeMaximumCents >= 1 && d.CashierTrialSeconds >= 1 && d.CustomersCooldownSeconds >= 1 &&
                       d.CustomerIntervalSeconds >= 1 && d.ClawRetryCost == 1;
    if (!sound) {
        throw Foundation::ArgumentError("Invalid coupon rules", "data");
    }
}

// Gives the price in coupons for the next step. Procurement, training and promoted orders throw
// when welfare is off, and a benefit without a price throws too, so neither can pass for a free
// one.
std::int32_t AdCouponRules::Cost(CouponBenefit benefit, std::int32_t droneLevel) const {
    const auto welfare = [this]() -> const DataTables::BusinessWelfareData& {
        if (!_welfare) {
            throw Foundation::InvalidOperationError("Business welfare is disabled.");
        }
        return *_welfare;
    };
    // The tier at index droneLevel leads to the next level: at level 2 the price is that of the
    // tier for level 3. Negative levels count as 0. At the top the result is 0, which means
    // nothing is left to buy, not that it is free.
    const auto tier = [&](bool second) {
        if (droneLevel >= MaximumDroneLevel()) {
            return 0;
        }
        const auto& t = _data.DroneLevels[static_cast<std::size_t>(std::max(0, droneLevel))];
        return second ? t.SecondCouponCost : t.CouponCost;
    };
    switch (benefit) {
        case CouponBenefit::Experience: return _welfare ? _welfare->ExperienceCost : _data.ExperienceCost;
        case CouponBenefit::Income: return _data.IncomeCost;
        case CouponBenefit::Drone: return tier(false);
        case CouponBenefit::Picker: return _data.PickerCost;
        case CouponBenefit::CashierTrial: return _data.CashierTrialCost;
        case CouponBenefit::Customers: return _data.CustomersCost;
        case CouponBenefit::ClawRetry: return _data.ClawRetryCost;
        case CouponBenefit::AutoPurchase: return _data.AutoPurchaseCost;
        case CouponBenefit::Procurement: return welfare().ProcurementCost;
        case CouponBenefit::EmployeeTraining: return welfare().TrainingCost;
        case CouponBenefit::PromotedOrder: return welfare().PromotionCost;
        case CouponBenefit::BeggingRescue: return _data.BeggingRescueCost;
        case CouponBenefit::SecondDrone: return tier(true);
        default: break;
    }
    throw Foundation::ArgumentOutOfRangeError("benefit", static_cast<std::int32_t>(benefit), "No coupon price.");
}

// CashierTrial and Procurement are off whatever the tables say, although Cost still prices them.
// The default accepts values that aren't listed, so whether a benefit is defined has to be checked
// elsewhere.
bool AdCouponRules::Enabled(CouponBenefit benefit) const noexcept {
    switch (benefit) {
        case CouponBenefit::Experience: return _welfare.has_value() || _data.ExperienceEnabled;
        case CouponBenefit::Income: return _data.IncomeEnabled;
        case CouponBenefit::CashierTrial:
        case CouponBenefit::Procurement: return false;
        case CouponBenefit::EmployeeTraining:
        case CouponBenefit::PromotedOrder: return _welfare.has_value();
        default: return true;
    }
}

// A SpeedPercent of 150 gives 1.5. Below level 1 the speed is unchanged, and a level above the top
// uses the top tier.
float AdCouponRules::DroneSpeedScale(std::int32_t level) const noexcept {
    if (level < 1) {
        return 1.0f;
    }
    const auto index = static_cast<std::size_t>(std::min(level, MaximumDroneLevel()) - 1);
    return static_cast<float>(_data.DroneLevels[index].SpeedPercent) / 100.0f;
}

// An empty BlockReason means the upgrade can be bought. Here current is the level already owned,
// from 0 for none up to the maximum.
DroneUpgradeQuote AdCouponRules::QuoteDrone(std::int32_t current, std::int32_t storeLevel, bool second) const {
    DroneUpgradeQuote quote;
    quote.CurrentLevel = current;
    quote.NextLevel = current;
    if (current < 0 || current > MaximumDroneLevel()) {
        quote.BlockReason = "无人机等级无效";
        return quote;
    }
    // Must come before the tier lookup below, since index current is one past the last tier at the
    // top level.
    if (current == MaximumDroneLevel()) {
        quote.SpeedPercent = _data.DroneLevels[static_cast<std::size_t>(current - 1)].SpeedPercent;
        quote.BlockReason = "无人机已满级";
        return quote;
    }
    const auto& tier = _data.DroneLevels[static_cast<std::size_t>(current)];
    quote.NextLevel = tier.Level;
    quote.SpeedPercent = tier.SpeedPercent;
    quote.Cost = second ? tier.SecondCouponCost : tier.CouponCost;
    quote.RequiredStoreLevel = second ? tier.SecondRequiredStoreLevel : tier.RequiredStoreLevel;
    // Only the reason is added; next level, speed and cost stay filled in, so a locked upgrade can
    // still be shown with its price.
    if (storeLevel < quote.RequiredStoreLevel) {
        quote.BlockReason = "店铺 Lv." + std::to_string(quote.RequiredStoreLevel) + " 开放";
    }
    return quote;
}

// With tiers for levels 1 and 5 giving 3 and 6 customers, store level 4 gives 3 and level 7 gives
// 6. Levels below 1 are treated as 1.
std::int32_t AdCouponRules::CustomerCount(std::int32_t storeLevel) const noexcept {
    const auto level = std::max(1, storeLevel);
    std::int32_t count = _data.CustomerTiers.front().Count;
    for (const auto& tier : _data.CustomerTiers) {
        if (tier.Level <= level) {
            count = tier.Count;
        }
    }
    return count;
}

// Returns the shifted date as a yyyymmdd number, so dates compare as plain integers. Time 0 gives
// 19700101, and 57,600,000 ms, which is 16:00 UTC, already gives 19700102.
std::int32_t AdCouponRules::DateAt(std::int64_t utcMs) {
    using namespace std::chrono;
    const auto local = sys_days{} + floor<days>(milliseconds(utcMs + OffsetMs));
    const year_month_day ymd{floor<days>(local)};
    return static_cast<std::int32_t>(static_cast<int>(ymd.year()) * 10000 +
                                     static_cast<int>(static_cast<unsigned>(ymd.month())) * 100 +
                                     static_cast<int>(static_cast<unsigned>(ymd.day())));
}

std::int32_t AdCouponRules::MilestoneProgressToday(const AdCouponProfile* profile, std::int64_t utcMs) const {
    // Only an earlier date clears the progress. If the clock went back and the stored date lies
    // ahead, the count is kept, so turning the clock back doesn't start a new day.
    if (profile == nullptr || profile->VideoDate < DateAt(utcMs)) {
        return 0;
    }
    return std::min(_data.DailyVideoLimit, profile->VideosToday);
}

// Seconds until the day ends, rounded up so that the last millisecond still shows 1. At time 0 the
// day ends at 57,600,000 ms, which gives 57,600 seconds.
std::int64_t AdCouponRules::MilestoneResetSeconds(const AdCouponProfile* profile, std::int64_t utcMs) {
    using namespace std::chrono;
    auto day = floor<days>(milliseconds(utcMs + OffsetMs)).count();
    // A stored date ahead of today keeps its progress until that date has passed, so the countdown
    // runs to the end of that day. A number that is no real date, such as 20250230, falls back to
    // today.
    if (profile != nullptr && profile->VideoDate > DateAt(utcMs)) {
        const auto date = profile->VideoDate;
        const year_month_day named{year{date / 10000}, month{static_cast<unsigned>(date / 100 % 100)},
                                   std::chrono::day{static_cast<unsigned>(date % 100)}};
        if (named.ok()) {
            day = sys_days{named}.time_since_epoch().count();
        }
    }
    const std::int64_t resetMs = (day + 1) * DayMs - OffsetMs;
    return std::max<std::int64_t>(0, (resetMs - utcMs + 999) / 1000);
}

// A profile has no limit on videos watched; DailyVideoLimit only caps the milestone progress.
// Without a profile nothing remains.
std::int32_t AdCouponRules::RemainingVideos(const AdCouponProfile* profile, std::int64_t) noexcept {
    return profile != nullptr ? std::numeric_limits<std::int32_t>::max() : 0;
}

RewardedAdRules::RewardedAdRules(const DataTables::RewardedAdRulesData& d)
    : ExperienceUnlockDay(d.ExperienceUnlockDay),
      IncomeUnlockDay(d.IncomeUnlockDay),
      UnlockDayProgressPercent(d.UnlockDayProgressPercent),
      ExperienceSeconds(d.ExperienceDurationSeconds),
      IncomeSeconds(d.IncomeDurationSeconds),
      MinimumSampleSeconds(d.MinimumIncomeSampleSeconds),
      TicketSeconds(d.TicketLifetimeSeconds),
      ExperienceCooldownSeconds(d.ExperienceCooldownSeconds),
      IncomeCooldownSeconds(d.IncomeCooldownSeconds) {
    const auto in = [](std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; };
    // Cooldowns may be 0, but durations may not. A sample time of at least one second also keeps
    // QuoteIncome from dividing by zero elapsed time.
    if (ExperienceUnlockDay < 1 || IncomeUnlockDay < 1 || !in(UnlockDayProgressPercent, 1, 100) ||
        !in(ExperienceSeconds, 1, 86'400) || !in(IncomeSeconds, 1, 86'400) || !in(MinimumSampleSeconds, 1, 86'400) ||
        !in(TicketSeconds, 60, 86'400) || !in(ExperienceCooldownSeconds, 0, 86'400) ||
        !in(IncomeCooldownSeconds, 0, 86'400)) {
        throw Foundation::ArgumentError("Invalid ad rules.", "data");
    }
}

// Days after the unlock day are open at once; on the day itself a share of it must have passed.
// With a 600-second day and 50 percent, that is 300,000 ms. The product is taken in 64 bits
// because a long day would overflow 32.
bool RewardedAdRules::IsUnlocked(RewardedAdPlacement placement, std::int32_t day, std::int64_t elapsedMs,
                                 std::int32_t daySeconds) const noexcept {
    if (!RewardedAdWire::Valid(placement) || day < 1 || elapsedMs < 0 || daySeconds < 1) {
        return false;
    }
    const auto unlock =
        placement == RewardedAdPlacement::DoubleExperience ? ExperienceUnlockDay : IncomeUnlockDay;
    if (unlock < day) {
        return true;
    }
    const auto needed = (static_cast<std::int64_t>(daySeconds) * UnlockDayProgressPercent * 1000 + 99) / 100;
    return unlock == day && elapsedMs >= needed;
}

// Scales income to IncomeSeconds, preferring the previous day. With 300 seconds, 60,000 earned
// over a 600-second day gives 30,000. Without previous income, today's rate is used once the
// minimum sample has passed: 5,000 in 50,000 ms also gives 30,000.
std::int64_t RewardedAdRules::QuoteIncome(std::int64_t previous, std::int32_t daySeconds, std::int64_t current,
                                          std::int64_t elapsedMs) const noexcept {
    if (elapsedMs < 0 || previous < 0 || current < 0 || daySeconds < 1) {
        return 0;
    }
    // The products can exceed 64 bits before the division brings them down. A final result that
    // still doesn't fit becomes 0, not the largest value.
    __extension__ typedef __int128 Wide;
    constexpr Wide Max = std::numeric_limits<std::int64_t>::max();
    Wide result = 0;
    if (previous > 0) {
        result = static_cast<Wide>(previous) * IncomeSeconds / daySeconds;
    } else if (elapsedMs < static_cast<std::int64_t>(MinimumSampleSeconds) * 1000) {
        return 0;
    } else {
        result = static_cast<Wide>(current) * IncomeSeconds * 1000 / elapsedMs;
    }
    return result > Max ? 0 : static_cast<std::int64_t>(result);
}

// Counts only normal business time before the prompt is shown. One step adds at most 0.25 seconds,
// so a two-second stall doesn't use up the delay; zero, negative and NaN steps add nothing.
void TrialPromptDelay::Advance(float step, bool normalBusiness) noexcept {
    if (!Presented && normalBusiness && step > 0.0f && !std::isnan(step)) {
        Seconds += std::min(static_cast<double>(step), 0.25);
    }
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
