/*
 * Gathers the settings of a store into one aggregate, StoreBalanceData, which holds the rule
 * records of the included headers by value next to its own rent, loan and delivery numbers. Loans,
 * curbside orders, flyers and feature switches are declared first because the aggregate contains
 * them. Copying the aggregate copies the whole tree, and comparing two of them compares the whole
 * tree. TableRecord specializations at the end describe the five types declared here, and the
 * nested types from other headers need their own.
 */
#pragma once

// Row records of the balance tables: the single row of the "store" table and its own nested records.
// Plain data with one member per schema field, named like its JSON member.

#include "content/data_tables/rows/employee_rows.hpp"
#include "content/data_tables/rows/event_rows.hpp"
#include "content/data_tables/rows/progression_rows.hpp"
#include "content/data_tables/rows/reward_rows.hpp"
#include "content/data_tables/rows/service_rows.hpp"
#include "content/data_tables/rows/wardrobe_rows.hpp"
#include "content/data_tables/table_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

// Principal, total and daily repayment are three stored amounts, and none is computed from
// another. With 100000, 120000 and 10000 the record simply keeps all three, so changing the
// principal means revisiting the other two.
struct LoanOfferData {
    std::string OfferId;
    // Amounts are 64-bit whole cents, which avoids the rounding of floats: 1000.50 is stored as
    // 100050.
    std::int64_t PrincipalCents = 0;
    std::int64_t TotalRepaymentCents = 0;
    std::int64_t DailyRepaymentCents = 0;

    friend bool operator==(const LoanOfferData&, const LoanOfferData&) = default;
};

// First-day and first-order limits sit beside the general ones as separate members, so raising
// DailyMaximumOrders leaves FirstDayMaximumOrders as it was.
struct CurbsideRuleData {
    std::int32_t MaximumPricePercent = 0;
    std::int32_t UnlockDay = 0;
    std::int32_t FirstArrivalMilliseconds = 0;
    std::int32_t CooldownMilliseconds = 0;
    std::int32_t SpawnCutoffMilliseconds = 0;
    std::int32_t FirstDayMaximumOrders = 0;
    std::int32_t DailyMaximumOrders = 0;
    // The wait is stored in parts: a base, amounts per unit and per kind, a percentage for the
    // first order and a maximum. The record keeps no finished total, so a change to one part
    // affects whatever is worked out from them.
    std::int32_t BaseWaitMilliseconds = 0;
    std::int32_t PerUnitWaitMilliseconds = 0;
    std::int32_t PerKindWaitMilliseconds = 0;
    std::int32_t FirstOrderWaitPercent = 0;
    std::int32_t MaximumWaitMilliseconds = 0;
    std::int32_t FirstOrderMaximumKinds = 0;
    std::int32_t FirstOrderMaximumUnits = 0;
    std::int32_t MaximumKinds = 0;
    std::int32_t MaximumUnits = 0;
    // Both fees are 32-bit, while the loan and rent amounts are 64-bit. Widen to 64 bits before
    // multiplying a fee by a count, because a 32-bit product can overflow.
    std::int32_t ServiceFeeCents = 0;
    std::int32_t PerUnitServiceFeeCents = 0;
    std::int32_t ApproachMilliseconds = 0;
    std::int32_t DepartureMilliseconds = 0;

    friend bool operator==(const CurbsideRuleData&, const CurbsideRuleData&) = default;
};

struct FlyerRuleData {
    std::int32_t DailyLimit = 0;
    std::int32_t PickupCount = 0;
    std::int32_t RecruitChancePercent = 0;
    // Two independent distances in meters, like the pair of interaction distances in
    // StoreDogRuleData.
    float InteractionMeters = 0.0f;
    float ServerInteractionMeters = 0.0f;

    friend bool operator==(const FlyerRuleData&, const FlyerRuleData&) = default;
};

// Which optional store features run. An absent member (or an absent record) leaves the feature on; a feature
// switched off has no authority, no replica and no save section on any device.
struct StoreFeatureSwitchData {
    // A default-constructed record has all the switches on. Changing an initializer to false would
    // therefore turn that feature off wherever the default is left in place. A new switch should
    // start true to keep the rule stated above.
    bool Begging = true;
    bool Claw = true;
    bool Combat = true;
    bool Curbside = true;
    bool Flyers = true;
    bool Dog = true;
    bool Drone = true;
    bool RewardedAds = true;
    bool Onboarding = true;
    bool BusinessGrowth = true;
    bool CareerProgress = true;

    friend bool operator==(const StoreFeatureSwitchData&, const StoreFeatureSwitchData&) = default;
};

// The nested records are members by value, so their full definitions have to be visible here; that
// is why the row headers are included and forward declarations would not do. A default-constructed
// store has no loan offers, no special events and no Features value.
struct StoreBalanceData {
    std::int64_t InitialPrimaryAmountCents = 0;
    std::int32_t DeliveryMilliseconds = 0;
    std::int64_t DailyBaseRentCents = 0;
    std::int64_t DailyExpansionRentCents = 0;
    std::int64_t DailyBaseElectricityCents = 0;
    std::vector<LoanOfferData> LoanOffers;
    // The switches in StoreFeatureSwitchData reuse the names of records here: Combat is the rule
    // record, while Combat inside Features is a bool. AdCoupons and EmployeeGrowth have no switch
    // of their own name.
    BroomCombatData Combat;
    BeggingRulesData Begging;
    RewardedAdRulesData RewardedAds;
    ClawRuleData Claw;
    CurbsideRuleData Curbside;
    FlyerRuleData Flyers;
    StoreDogRuleData Dog;
    DroneRuleData Drone;
    AdCouponRuleData AdCoupons;
    CareerProgressRuleData CareerProgress;
    EmployeeGrowthRuleData EmployeeGrowth;
    StoreOnboardingRuleData Onboarding;
    BusinessGrowthData BusinessGrowth;
    // The list of event rules is kept apart from SpecialEventSchedule below, which is a single
    // record and is present even when this list is empty.
    std::vector<SpecialEventRuleData> SpecialEvents;
    std::int32_t DeliveryTipPercent = 0;
    // Speeds are floats with no unit in the name, and the tutorial speed is a separate member, so
    // changing the normal or express speed does not alter it.
    float DeliveryNormalSpeed = 0.0f;
    float DeliveryExpressSpeed = 0.0f;
    std::int32_t DeliveryUnloadMilliseconds = 0;
    std::int32_t DeliveryDispatchMilliseconds = 0;
    float DeliveryTutorialSpeed = 0.0f;
    SpecialEventScheduleData SpecialEventSchedule;
    // Test for a value before reading a switch, because dereferencing an empty optional is
    // undefined behavior. An empty optional has to be treated as all features on, which value_or
    // with a default-constructed record gives.
    std::optional<StoreFeatureSwitchData> Features;

    // Absent and default switches are different to this comparison: a store with no Features is
    // unequal to one whose Features has all switches true, though both leave the same features on.
    // The operator also needs every nested type to be comparable; if one is not, it is deleted and
    // its use fails to compile.
    friend bool operator==(const StoreBalanceData&, const StoreBalanceData&) = default;
};

}  // namespace Quorvane::Pellowick::DataTables

namespace Quorvane::Pellowick::DataTables {

template <>
struct TableRecord<LoanOfferData> {
    using Record = LoanOfferData;
    static constexpr std::string_view Name = "LoanOfferData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, OfferId),
        PWK_TABLE_FIELD(Record, PrincipalCents),
        PWK_TABLE_FIELD(Record, TotalRepaymentCents),
        PWK_TABLE_FIELD(Record, DailyRepaymentCents));
};

template <>
struct TableRecord<CurbsideRuleData> {
    using Record = CurbsideRuleData;
    static constexpr std::string_view Name = "CurbsideRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Most entries are 32-bit integers of one type, so a swapped pair would not show up as a type
    // error; keep the order of the struct.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, MaximumPricePercent),
        PWK_TABLE_FIELD(Record, UnlockDay),
        PWK_TABLE_FIELD(Record, FirstArrivalMilliseconds),
        PWK_TABLE_FIELD(Record, CooldownMilliseconds),
        PWK_TABLE_FIELD(Record, SpawnCutoffMilliseconds),
        PWK_TABLE_FIELD(Record, FirstDayMaximumOrders),
        PWK_TABLE_FIELD(Record, DailyMaximumOrders),
        PWK_TABLE_FIELD(Record, BaseWaitMilliseconds),
        PWK_TABLE_FIELD(Record, PerUnitWaitMilliseconds),
        PWK_TABLE_FIELD(Record, PerKindWaitMilliseconds),
        PWK_TABLE_FIELD(Record, FirstOrderWaitPercent),
        PWK_TABLE_FIELD(Record, MaximumWaitMilliseconds),
        PWK_TABLE_FIELD(Record, FirstOrderMaximumKinds),
        PWK_TABLE_FIELD(Record, FirstOrderMaximumUnits),
        PWK_TABLE_FIELD(Record, MaximumKinds),
        PWK_TABLE_FIELD(Record, MaximumUnits),
        PWK_TABLE_FIELD(Record, ServiceFeeCents),
        PWK_TABLE_FIELD(Record, PerUnitServiceFeeCents),
        PWK_TABLE_FIELD(Record, ApproachMilliseconds),
        PWK_TABLE_FIELD(Record, DepartureMilliseconds));
};

template <>
struct TableRecord<FlyerRuleData> {
    using Record = FlyerRuleData;
    static constexpr std::string_view Name = "FlyerRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, DailyLimit),
        PWK_TABLE_FIELD(Record, PickupCount),
        PWK_TABLE_FIELD(Record, RecruitChancePercent),
        PWK_TABLE_FIELD(Record, InteractionMeters),
        PWK_TABLE_FIELD(Record, ServerInteractionMeters));
};

template <>
struct TableRecord<StoreFeatureSwitchData> {
    using Record = StoreFeatureSwitchData;
    static constexpr std::string_view Name = "StoreFeatureSwitchData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // A new switch has to be listed here too, or code that walks Fields will not see it and the
    // member keeps its default of true.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Begging),
        PWK_TABLE_FIELD(Record, Claw),
        PWK_TABLE_FIELD(Record, Combat),
        PWK_TABLE_FIELD(Record, Curbside),
        PWK_TABLE_FIELD(Record, Flyers),
        PWK_TABLE_FIELD(Record, Dog),
        PWK_TABLE_FIELD(Record, Drone),
        PWK_TABLE_FIELD(Record, RewardedAds),
        PWK_TABLE_FIELD(Record, Onboarding),
        PWK_TABLE_FIELD(Record, BusinessGrowth),
        PWK_TABLE_FIELD(Record, CareerProgress));
};

template <>
struct TableRecord<StoreBalanceData> {
    using Record = StoreBalanceData;
    static constexpr std::string_view Name = "StoreBalanceData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Nested records appear as single entries, described by their own specializations. Features is
    // last, at index 27, and names the optional member itself, so code that handles the entries
    // needs a case for an optional as well as for numbers, lists and records.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, InitialPrimaryAmountCents),
        PWK_TABLE_FIELD(Record, DeliveryMilliseconds),
        PWK_TABLE_FIELD(Record, DailyBaseRentCents),
        PWK_TABLE_FIELD(Record, DailyExpansionRentCents),
        PWK_TABLE_FIELD(Record, DailyBaseElectricityCents),
        PWK_TABLE_FIELD(Record, LoanOffers),
        PWK_TABLE_FIELD(Record, Combat),
        PWK_TABLE_FIELD(Record, Begging),
        PWK_TABLE_FIELD(Record, RewardedAds),
        PWK_TABLE_FIELD(Record, Claw),
        PWK_TABLE_FIELD(Record, Curbside),
        PWK_TABLE_FIELD(Record, Flyers),
        PWK_TABLE_FIELD(Record, Dog),
        PWK_TABLE_FIELD(Record, Drone),
        PWK_TABLE_FIELD(Record, AdCoupons),
        PWK_TABLE_FIELD(Record, CareerProgress),
        PWK_TABLE_FIELD(Record, EmployeeGrowth),
        PWK_TABLE_FIELD(Record, Onboarding),
        PWK_TABLE_FIELD(Record, BusinessGrowth),
        PWK_TABLE_FIELD(Record, SpecialEvents),
        PWK_TABLE_FIELD(Record, DeliveryTipPercent),
        PWK_TABLE_FIELD(Record, DeliveryNormalSpeed),
        PWK_TABLE_FIELD(Record, DeliveryExpressSpeed),
        PWK_TABLE_FIELD(Record, DeliveryUnloadMilliseconds),
        PWK_TABLE_FIELD(Record, DeliveryDispatchMilliseconds),
        PWK_TABLE_FIELD(Record, DeliveryTutorialSpeed),
        PWK_TABLE_FIELD(Record, SpecialEventSchedule),
        PWK_TABLE_FIELD(Record, Features));
};

}  // namespace Quorvane::Pellowick::DataTables
