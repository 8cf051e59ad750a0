/*
 * Declares the value types for advert, coupon, drone tier and claw settings, then describes each
 * one in a TableRecord specialization that holds its name, its namespace and a compile-time tuple
 * of its members. AdCouponRuleData is the parent record: it owns lists of customer tiers,
 * milestones and drone tiers, so those three types are declared ahead of it. The rewarded advert
 * and claw records hold plain numbers. Nothing here loads, checks or applies a value. Adding a
 * member takes two edits, one in the struct and one at the same position in its Fields tuple.
 */
#pragma once

// Row records of the balance tables: rewarded adverts, advert coupons, drone upgrades and claw machines.
// Plain data with one member per schema field, named like its JSON member.

#include "content/data_tables/table_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

// Experience and income have separate unlock days, durations and cooldowns, so tuning one leaves
// the other's numbers alone. Times are whole seconds, unlike the millisecond members of the
// service rows: a minute and a half is 90 here and 90000 there.
struct RewardedAdRulesData {
    std::int32_t ExperienceUnlockDay = 0;
    std::int32_t IncomeUnlockDay = 0;
    std::int32_t UnlockDayProgressPercent = 0;
    std::int32_t ExperienceDurationSeconds = 0;
    std::int32_t IncomeDurationSeconds = 0;
    std::int32_t MinimumIncomeSampleSeconds = 0;
    std::int32_t ExperienceCooldownSeconds = 0;
    std::int32_t IncomeCooldownSeconds = 0;
    std::int32_t TicketLifetimeSeconds = 0;

    // The defaulted comparison covers every member, so a new member joins it without an edit here.
    // Two default-constructed records are equal, and a difference of one second in a single
    // duration makes them unequal.
    friend bool operator==(const RewardedAdRulesData&, const RewardedAdRulesData&) = default;
};

// Both members have the same type, so a swapped positional initializer still compiles: {5, 2}
// means Level 5 and Count 2.
struct AdCouponCustomerTierData {
    std::int32_t Level = 0;
    std::int32_t Count = 0;

    friend bool operator==(const AdCouponCustomerTierData&, const AdCouponCustomerTierData&) = default;
};

// The strings are owned by the record, so it does not depend on the lifetime of the text it was
// filled from.
struct AdCouponMilestoneData {
    std::string Id;
    std::int32_t Views = 0;
    std::string Label;
    std::int32_t Tickets = 0;
    std::string OutfitId;
    std::int32_t DuplicateTickets = 0;

    // Display text counts too: two milestones with the same Id but a different Label are unequal,
    // and string comparison is case-sensitive.
    friend bool operator==(const AdCouponMilestoneData&, const AdCouponMilestoneData&) = default;
};

struct DroneUpgradeTierData {
    // The Second pair is declared ahead of Level, so positional initialization starts here: {3,
    // 40, 1} sets SecondRequiredStoreLevel to 3, SecondCouponCost to 40 and Level to 1. Naming the
    // members when filling a tier avoids that mix-up.
    std::int32_t SecondRequiredStoreLevel = 0;
    std::int32_t SecondCouponCost = 0;
    std::int32_t Level = 0;
    std::int32_t RequiredStoreLevel = 0;
    std::int32_t CouponCost = 0;
    std::int32_t SpeedPercent = 0;
    std::int32_t WorkSeconds = 0;
    std::int32_t ChargeSeconds = 0;

    friend bool operator==(const DroneUpgradeTierData&, const DroneUpgradeTierData&) = default;
};

// Costs, limits and switches for coupon spending share one flat record, and only the tiered parts
// are nested. A default-constructed rule has zero costs, both Enabled flags false and three empty
// lists.
struct AdCouponRuleData {
    std::int32_t ExperienceCost = 0;
    std::int32_t IncomeCost = 0;
    // Held in 32 bits, so the largest amount is 2147483647 cents, or 21474836.47 in whole currency
    // units. AutoPurchaseReserveCents below is 64-bit, so copying from it into this member can
    // narrow the value.
    std::int32_t IncomeMaximumCents = 0;
    std::int32_t PickerCost = 0;
    std::int32_t CashierTrialCost = 0;
    std::int32_t CashierTrialSeconds = 0;
    std::int32_t CustomersCost = 0;
    std::int32_t CustomersCooldownSeconds = 0;
    std::int32_t ClawRetryCost = 0;
    std::int32_t CustomerIntervalSeconds = 0;
    std::int32_t HintIntervalSeconds = 0;
    std::int32_t TrialHintAfterSeconds = 0;
    std::int32_t DailyVideoLimit = 0;
    // These two flags start false, the opposite of the switches in StoreFeatureSwitchData, which
    // start true.
    bool ExperienceEnabled = false;
    bool IncomeEnabled = false;
    // The three lists keep the order in which they were filled. Nothing in the record sorts them
    // by level or views, or rejects two entries with the same level, so code that searches them
    // cannot take either property from the type.
    std::vector<AdCouponCustomerTierData> CustomerTiers;
    std::vector<AdCouponMilestoneData> MilestoneRewards;
    std::vector<DroneUpgradeTierData> DroneLevels;
    std::int32_t AutoPurchaseCost = 0;
    std::int32_t AutoPurchaseLevel = 0;
    std::int64_t AutoPurchaseReserveCents = 0;
    // Milliseconds, while the other intervals in this record are in seconds: 1500 here is one and
    // a half seconds.
    std::int32_t AutoPurchaseIntervalMilliseconds = 0;
    std::int32_t AutoPurchaseBacklog = 0;
    std::int32_t BeggingRescueCost = 0;

    // Comparison goes into the lists element by element and respects order, so tiers for levels 1,
    // 2 and tiers for levels 2, 1 make two rules unequal even though the contents match.
    friend bool operator==(const AdCouponRuleData&, const AdCouponRuleData&) = default;
};

struct ClawRuleData {
    std::int32_t InitialStock = 0;
    std::int32_t MaximumStock = 0;
    std::int32_t DailyRestock = 0;
    // The four duplicate rewards are not declared in order of rarity: Uncommon comes last, after
    // Epic. They share one type, so positional values given in rarity order would compile and land
    // in the wrong members.
    std::int64_t DuplicateRewardCents = 0;
    std::int64_t RareDuplicateRewardCents = 0;
    std::int64_t EpicDuplicateRewardCents = 0;
    std::int64_t UncommonDuplicateRewardCents = 0;
    std::int32_t DailyRotation = 0;
    std::int32_t MinimumStockAgeDays = 0;
    std::int32_t UnlockDay = 0;

    friend bool operator==(const ClawRuleData&, const ClawRuleData&) = default;
};

}  // namespace Quorvane::Pellowick::DataTables

namespace Quorvane::Pellowick::DataTables {

// A specialization has to be declared before code first uses TableRecord for that type, which is
// why it sits in the same header as the struct.
template <>
struct TableRecord<RewardedAdRulesData> {
    using Record = RewardedAdRulesData;
    static constexpr std::string_view Name = "RewardedAdRulesData";
    // Written with dots where the C++ namespace uses double colons. This string and Name are plain
    // text that the compiler does not compare with the struct, so renaming the type or moving it
    // means editing them by hand.
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // A member missing from this tuple still compiles and still takes part in operator==, but code
    // that walks Fields does not see it.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, ExperienceUnlockDay),
        PWK_TABLE_FIELD(Record, IncomeUnlockDay),
        PWK_TABLE_FIELD(Record, UnlockDayProgressPercent),
        PWK_TABLE_FIELD(Record, ExperienceDurationSeconds),
        PWK_TABLE_FIELD(Record, IncomeDurationSeconds),
        PWK_TABLE_FIELD(Record, MinimumIncomeSampleSeconds),
        PWK_TABLE_FIELD(Record, ExperienceCooldownSeconds),
        PWK_TABLE_FIELD(Record, IncomeCooldownSeconds),
        PWK_TABLE_FIELD(Record, TicketLifetimeSeconds));
};

template <>
struct TableRecord<AdCouponCustomerTierData> {
    using Record = AdCouponCustomerTierData;
    static constexpr std::string_view Name = "AdCouponCustomerTierData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Level),
        PWK_TABLE_FIELD(Record, Count));
};

template <>
struct TableRecord<AdCouponMilestoneData> {
    using Record = AdCouponMilestoneData;
    static constexpr std::string_view Name = "AdCouponMilestoneData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Id),
        PWK_TABLE_FIELD(Record, Views),
        PWK_TABLE_FIELD(Record, Label),
        PWK_TABLE_FIELD(Record, Tickets),
        PWK_TABLE_FIELD(Record, OutfitId),
        PWK_TABLE_FIELD(Record, DuplicateTickets));
};

template <>
struct TableRecord<DroneUpgradeTierData> {
    using Record = DroneUpgradeTierData;
    static constexpr std::string_view Name = "DroneUpgradeTierData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Follows the struct, so index 0 is SecondRequiredStoreLevel and Level is at index 2.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, SecondRequiredStoreLevel),
        PWK_TABLE_FIELD(Record, SecondCouponCost),
        PWK_TABLE_FIELD(Record, Level),
        PWK_TABLE_FIELD(Record, RequiredStoreLevel),
        PWK_TABLE_FIELD(Record, CouponCost),
        PWK_TABLE_FIELD(Record, SpeedPercent),
        PWK_TABLE_FIELD(Record, WorkSeconds),
        PWK_TABLE_FIELD(Record, ChargeSeconds));
};

template <>
struct TableRecord<AdCouponRuleData> {
    using Record = AdCouponRuleData;
    static constexpr std::string_view Name = "AdCouponRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Each of the three lists is a single entry here; the members of their elements are described
    // by the specializations above.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, ExperienceCost),
        PWK_TABLE_FIELD(Record, IncomeCost),
        PWK_TABLE_FIELD(Record, IncomeMaximumCents),
        PWK_TABLE_FIELD(Record, PickerCost),
        PWK_TABLE_FIELD(Record, CashierTrialCost),
        PWK_TABLE_FIELD(Record, CashierTrialSeconds),
        PWK_TABLE_FIELD(Record, CustomersCost),
        PWK_TABLE_FIELD(Record, CustomersCooldownSeconds),
        PWK_TABLE_FIELD(Record, ClawRetryCost),
        PWK_TABLE_FIELD(Record, CustomerIntervalSeconds),
        PWK_TABLE_FIELD(Record, HintIntervalSeconds),
        PWK_TABLE_FIELD(Record, TrialHintAfterSeconds),
        PWK_TABLE_FIELD(Record, DailyVideoLimit),
        PWK_TABLE_FIELD(Record, ExperienceEnabled),
        PWK_TABLE_FIELD(Record, IncomeEnabled),
        PWK_TABLE_FIELD(Record, CustomerTiers),
        PWK_TABLE_FIELD(Record, MilestoneRewards),
        PWK_TABLE_FIELD(Record, DroneLevels),
        PWK_TABLE_FIELD(Record, AutoPurchaseCost),
        PWK_TABLE_FIELD(Record, AutoPurchaseLevel),
        PWK_TABLE_FIELD(Record, AutoPurchaseReserveCents),
        PWK_TABLE_FIELD(Record, AutoPurchaseIntervalMilliseconds),
        PWK_TABLE_FIELD(Record, AutoPurchaseBacklog),
        PWK_TABLE_FIELD(Record, BeggingRescueCost));
};

template <>
struct TableRecord<ClawRuleData> {
    using Record = ClawRuleData;
    static constexpr std::string_view Name = "ClawRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Keeps the declaration order of the rewards, with Uncommon at index 6 after Epic at index 5.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, InitialStock),
        PWK_TABLE_FIELD(Record, MaximumStock),
        PWK_TABLE_FIELD(Record, DailyRestock),
        PWK_TABLE_FIELD(Record, DuplicateRewardCents),
        PWK_TABLE_FIELD(Record, RareDuplicateRewardCents),
        PWK_TABLE_FIELD(Record, EpicDuplicateRewardCents),
        PWK_TABLE_FIELD(Record, UncommonDuplicateRewardCents),
        PWK_TABLE_FIELD(Record, DailyRotation),
        PWK_TABLE_FIELD(Record, MinimumStockAgeDays),
        PWK_TABLE_FIELD(Record, UnlockDay));
};

}  // namespace Quorvane::Pellowick::DataTables
