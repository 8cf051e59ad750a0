#pragma once

// The validated coupon rules (prices, offers, drone tiers, promoted-customer tiers, daily counting in the UTC+8
// calendar) and the advert rules (unlock days, durations, cooldowns, ticket lifetime, income quote) built from
// the balance tables, the drone quote and the employee-trial prompt delay.

#include <cstdint>
#include <optional>
#include <string>

#include "content/data_tables/rows/progression_rows.hpp"
#include "content/data_tables/rows/reward_rows.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {

struct DroneUpgradeQuote {
    std::int32_t CurrentLevel = 0;
    std::int32_t NextLevel = 0;
    std::int32_t Cost = 0;
    std::int32_t RequiredStoreLevel = 0;
    std::int32_t SpeedPercent = 0;
    std::string BlockReason;

    bool Available() const noexcept { return BlockReason.empty(); }
};

class AdCouponRules {
public:
    // ArgumentError "Invalid coupon rules" for data out of bounds; the welfare row applies only while the
    // business row is given and enabled.
    AdCouponRules(DataTables::AdCouponRuleData data, const std::optional<DataTables::BusinessGrowthData>& business);

    const DataTables::AdCouponRuleData& Data() const noexcept { return _data; }
    bool WelfareApplies() const noexcept { return _welfare.has_value(); }
    // ArgumentOutOfRangeError "benefit" for EmployeeTrial or an undefined benefit; InvalidOperationError
    // "Business welfare is disabled." for a welfare price without welfare.
    std::int32_t Cost(CouponBenefit benefit, std::int32_t droneLevel) const;
    bool Enabled(CouponBenefit benefit) const noexcept;
    std::int32_t MaximumDroneLevel() const noexcept { return static_cast<std::int32_t>(_data.DroneLevels.size()); }
    float DroneSpeedScale(std::int32_t level) const noexcept;
    DroneUpgradeQuote QuoteDrone(std::int32_t current, std::int32_t storeLevel, bool second) const;
    std::int32_t CustomerCount(std::int32_t storeLevel) const noexcept;

    // yyyyMMdd of the instant in UTC+8.
    static std::int32_t DateAt(std::int64_t utcMs);
    std::int32_t MilestoneProgressToday(const AdCouponProfile* profile, std::int64_t utcMs) const;
    static std::int64_t MilestoneResetSeconds(const AdCouponProfile* profile, std::int64_t utcMs);
    static std::int32_t RemainingVideos(const AdCouponProfile* profile, std::int64_t utcMs) noexcept;

private:
    DataTables::AdCouponRuleData _data;
    std::optional<DataTables::BusinessWelfareData> _welfare;
};

class RewardedAdRules {
public:
    // ArgumentError "Invalid ad rules." for a value out of range.
    explicit RewardedAdRules(const DataTables::RewardedAdRulesData& data);

    std::int32_t ExperienceUnlockDay, IncomeUnlockDay, UnlockDayProgressPercent, ExperienceSeconds, IncomeSeconds,
        MinimumSampleSeconds, TicketSeconds, ExperienceCooldownSeconds, IncomeCooldownSeconds;

    bool IsUnlocked(RewardedAdPlacement placement, std::int32_t day, std::int64_t elapsedMs,
                    std::int32_t daySeconds) const noexcept;
    // Cents, rounded down; 0 for bad inputs, too short a sample or a result past the 64-bit range.
    std::int64_t QuoteIncome(std::int64_t previousRevenueCents, std::int32_t daySeconds,
                             std::int64_t currentRevenueCents, std::int64_t elapsedMs) const noexcept;
};

// Accumulates normal business time (at most 0.25 s a step) before the employee-trial prompt.
struct TrialPromptDelay {
    double Seconds = 0.0;
    bool Presented = false;

    void Advance(float step, bool normalBusiness) noexcept;
    bool Ready(double required) const noexcept { return !Presented && Seconds >= required; }
    void MarkPresented() noexcept { Presented = true; }
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
