/*
 * Holds the customer balance settings as plain value types and describes each one to the table
 * code at compile time. CustomerBalanceData is the root: it owns vectors of traffic phases,
 * archetypes and price bands, so copying it copies everything below it. The second half
 * specialises TableRecord for the four records, giving a name, a dotted namespace and a tuple with
 * one entry per member. A member therefore lives in two places, the struct and its Fields tuple,
 * and a change to one needs the same change to the other. The records carry no range checks of
 * their own.
 */
#pragma once

// Row records of the balance tables: the customer balance row.
// Plain data with one member per schema field, named like its JSON member.

#include "content/data_tables/rows/table_enums.hpp"
#include "content/data_tables/table_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvane::Pellowick::Features::Customers::Shared {

// Start 0 and end 180 span 180 seconds by subtraction. The record itself neither orders the two
// seconds nor keeps neighbouring phases from overlapping or leaving gaps, so code that walks the
// phases depends on the table contents for that.
struct CustomerTrafficPhaseDefinition {
    // Empty braces value-initialise the member, which for an enum gives the value zero even when
    // no enumerator has that value.
    CustomerTrafficPhase Phase{};
    std::int32_t StartSecond = 0;
    std::int32_t EndSecond = 0;
    std::int32_t CustomerSharePercent = 0;

    // The defaulted operator compares the members in declaration order, so a member added later
    // takes part without a change here. As a friend defined inside the struct it is found through
    // argument-dependent lookup.
    friend bool operator==(const CustomerTrafficPhaseDefinition&, const CustomerTrafficPhaseDefinition&) = default;
};

// Three Min/Max pairs are stored as separate integers, and the type does not keep Min at or below
// Max. An inclusive draw between them has Max - Min + 1 outcomes, so 2 to 5 gives 4. Budgets are
// whole cents: 1500 is 15.00, and an int32 ends at 21,474,836.47.
struct CustomerArchetypeDefinition {
    CustomerArchetype Archetype{};
    std::int32_t SelectionWeight = 0;
    std::int32_t MinDesiredProductTypes = 0;
    std::int32_t MaxDesiredProductTypes = 0;
    std::int32_t MinBudgetCents = 0;
    std::int32_t MaxBudgetCents = 0;
    std::int32_t PriceTolerancePercent = 0;
    std::int32_t MinReferenceBudgetPercent = 0;
    std::int32_t MaxReferenceBudgetPercent = 0;
    std::int32_t DurableIntentPercent = 0;

    friend bool operator==(const CustomerArchetypeDefinition&, const CustomerArchetypeDefinition&) = default;
};

// Both members have the same type, so swapped values in a brace list still compile: {110, 70}
// means a ceiling of 110 percent and a chance of 70 percent. The type imposes no order between
// bands; a search that takes the first ceiling that fits needs them ascending.
struct PriceAcceptanceBand {
    std::int32_t MaxEffectivePricePercent = 0;
    std::int32_t PurchaseChancePercent = 0;

    friend bool operator==(const PriceAcceptanceBand&, const PriceAcceptanceBand&) = default;
};

// A default object has zero in its numbers and empty vectors, so a setting of 0 looks the same as
// one that was never filled in. Inserting a member in the middle shifts positional brace
// initialisers, and among so many integers the values can land in the wrong member without an
// error.
struct CustomerBalanceData {
    float OpeningFirstArrivalSeconds = 0.0f;
    float PedestrianMaxApproachSeconds = 0.0f;
    std::int32_t MinimumAmbientPedestrians = 0;
    std::int32_t BaseDailyCustomerCount = 0;
    std::int32_t BaseStoreScalePercent = 0;
    std::int32_t BusinessDayDurationSeconds = 0;
    std::int32_t MaxActiveCustomers = 0;
    std::int32_t AdditionalPlayerTrafficPercent = 0;
    std::int32_t ArrivalJitterPercent = 0;
    // Like Archetypes and PriceAcceptanceBands, this vector owns its elements, may be empty and
    // keeps duplicates. Equality goes by position, so the same phases in another order make two
    // balances unequal.
    std::vector<CustomerTrafficPhaseDefinition> TrafficPhases;
    std::int32_t DailyCustomerVariationPercent = 0;
    std::vector<CustomerArchetypeDefinition> Archetypes;
    std::vector<PriceAcceptanceBand> PriceAcceptanceBands;
    std::int32_t CheapExtraUnitThresholdPercent = 0;
    std::int32_t CheapExtraUnitChancePercent = 0;
    std::int32_t BaseDesiredUnitsPerProduct = 0;
    std::int32_t MaxDesiredUnitsPerProduct = 0;
    // The speed is a float while its variation is a whole percent. Scale in floating point,
    // because 10 / 100 in integers is 0.
    float BaseWalkSpeed = 0.0f;
    std::int32_t WalkSpeedVariationPercent = 0;
    float ShelfObservationSeconds = 0.0f;
    float TakeItemSeconds = 0.0f;
    std::int32_t CheckoutSlotCount = 0;
    float CheckoutPlaceInterval = 0.0f;
    // Nothing in the record holds the three payment weights to a fixed total. Code that divides by
    // their sum has to handle the default case, where all three are 0.
    std::int32_t CardPaymentWeight = 0;
    std::int32_t CashPaymentWeight = 0;
    std::int32_t WeChatPaymentWeight = 0;
    float NoCheckoutGraceSeconds = 0.0f;
    float ArrivalWaitSeconds = 0.0f;
    float NoCheckoutWalkPauseSeconds = 0.0f;
    float NoCheckoutWalkRadiusMeters = 0.0f;
    float ImpatientAfterSeconds = 0.0f;
    float DissatisfiedAfterSeconds = 0.0f;
    float PathRetryDelaySeconds = 0.0f;
    std::int32_t MaximumPathRetries = 0;
    std::int32_t InitialSatisfaction = 0;
    std::int32_t OutOfStockPenalty = 0;
    std::int32_t UnpricedProductPenalty = 0;
    std::int32_t PriceRejectionPenalty = 0;
    std::int32_t ImpatientQueuePenalty = 0;
    std::int32_t DissatisfiedQueuePenalty = 0;
    std::int32_t SatisfiedThreshold = 0;
    std::int32_t NeutralThreshold = 0;
    std::int32_t AdditionalCategoryCustomers = 0;
    std::int32_t CategoryGrowthDays = 0;
    std::int32_t MaximumDailyPlan = 0;
    std::int32_t ReputationNeutralScore = 0;
    std::int32_t ReputationSmoothingDays = 0;
    std::int32_t ReputationMaximumTrafficPercent = 0;
    float ConstructionRepairGraceSeconds = 0.0f;
    std::int32_t AdditionalProductCustomers = 0;
    std::int32_t BaselineProductTypes = 0;
    std::int32_t ShoppingGrowthProductStep = 0;
    std::int32_t MaximumShoppingGrowthTypes = 0;
    std::int32_t TrafficRefreshSeconds = 0;
    // Whole milliseconds, unlike the members that end in Seconds: 2500 here is the same span as
    // 2.5f there, so convert before comparing or adding.
    std::int32_t BrowseOnlyMilliseconds = 0;

    // Equality reaches into the vectors through the operators of their element types. Floats are
    // compared exactly, and a NaN in one of them makes a balance unequal even to itself.
    friend bool operator==(const CustomerBalanceData&, const CustomerBalanceData&) = default;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Shared

namespace Quorvane::Pellowick::DataTables {

// A full specialisation must be declared before a use that would instantiate TableRecord for the
// same type, so code that looks this record up needs this header. It sits in the template's
// namespace and reaches the record from there through Features.
template <>
struct TableRecord<Features::Customers::Shared::CustomerTrafficPhaseDefinition> {
    using Record = Features::Customers::Shared::CustomerTrafficPhaseDefinition;
    static constexpr std::string_view Name = "CustomerTrafficPhaseDefinition";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Customers.Shared";
    // A static constexpr member is implicitly inline, so the tuple can live in a header that
    // several source files include. Entries follow the struct's order, which puts StartSecond at
    // index 1.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Phase),
        PWK_TABLE_FIELD(Record, StartSecond),
        PWK_TABLE_FIELD(Record, EndSecond),
        PWK_TABLE_FIELD(Record, CustomerSharePercent));
};

template <>
struct TableRecord<Features::Customers::Shared::CustomerArchetypeDefinition> {
    using Record = Features::Customers::Shared::CustomerArchetypeDefinition;
    static constexpr std::string_view Name = "CustomerArchetypeDefinition";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Customers.Shared";
    // A member left out of this list would still compile and still count in operator==, but a walk
    // over Fields would not see it.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Archetype),
        PWK_TABLE_FIELD(Record, SelectionWeight),
        PWK_TABLE_FIELD(Record, MinDesiredProductTypes),
        PWK_TABLE_FIELD(Record, MaxDesiredProductTypes),
        PWK_TABLE_FIELD(Record, MinBudgetCents),
        PWK_TABLE_FIELD(Record, MaxBudgetCents),
        PWK_TABLE_FIELD(Record, PriceTolerancePercent),
        PWK_TABLE_FIELD(Record, MinReferenceBudgetPercent),
        PWK_TABLE_FIELD(Record, MaxReferenceBudgetPercent),
        PWK_TABLE_FIELD(Record, DurableIntentPercent));
};

template <>
struct TableRecord<Features::Customers::Shared::PriceAcceptanceBand> {
    using Record = Features::Customers::Shared::PriceAcceptanceBand;
    // A hand-written literal, not derived from the type, so renaming the struct does not change
    // it.
    static constexpr std::string_view Name = "PriceAcceptanceBand";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Customers.Shared";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, MaxEffectivePricePercent),
        PWK_TABLE_FIELD(Record, PurchaseChancePercent));
};

template <>
struct TableRecord<Features::Customers::Shared::CustomerBalanceData> {
    using Record = Features::Customers::Shared::CustomerBalanceData;
    static constexpr std::string_view Name = "CustomerBalanceData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Customers.Shared";
    // The entries for TrafficPhases, Archetypes and PriceAcceptanceBands are vectors whose element
    // types are specialised above, so a walk can descend by looking up TableRecord for the element
    // type.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, OpeningFirstArrivalSeconds),
        PWK_TABLE_FIELD(Record, PedestrianMaxApproachSeconds),
        PWK_TABLE_FIELD(Record, MinimumAmbientPedestrians),
        PWK_TABLE_FIELD(Record, BaseDailyCustomerCount),
        PWK_TABLE_FIELD(Record, BaseStoreScalePercent),
        PWK_TABLE_FIELD(Record, BusinessDayDurationSeconds),
        PWK_TABLE_FIELD(Record, MaxActiveCustomers),
        PWK_TABLE_FIELD(Record, AdditionalPlayerTrafficPercent),
        PWK_TABLE_FIELD(Record, ArrivalJitterPercent),
        PWK_TABLE_FIELD(Record, TrafficPhases),
        PWK_TABLE_FIELD(Record, DailyCustomerVariationPercent),
        PWK_TABLE_FIELD(Record, Archetypes),
        PWK_TABLE_FIELD(Record, PriceAcceptanceBands),
        PWK_TABLE_FIELD(Record, CheapExtraUnitThresholdPercent),
        PWK_TABLE_FIELD(Record, CheapExtraUnitChancePercent),
        PWK_TABLE_FIELD(Record, BaseDesiredUnitsPerProduct),
        PWK_TABLE_FIELD(Record, MaxDesiredUnitsPerProduct),
        PWK_TABLE_FIELD(Record, BaseWalkSpeed),
        PWK_TABLE_FIELD(Record, WalkSpeedVariationPercent),
        PWK_TABLE_FIELD(Record, ShelfObservationSeconds),
        PWK_TABLE_FIELD(Record, TakeItemSeconds),
        PWK_TABLE_FIELD(Record, CheckoutSlotCount),
        PWK_TABLE_FIELD(Record, CheckoutPlaceInterval),
        PWK_TABLE_FIELD(Record, CardPaymentWeight),
        PWK_TABLE_FIELD(Record, CashPaymentWeight),
        PWK_TABLE_FIELD(Record, WeChatPaymentWeight),
        PWK_TABLE_FIELD(Record, NoCheckoutGraceSeconds),
        PWK_TABLE_FIELD(Record, ArrivalWaitSeconds),
        PWK_TABLE_FIELD(Record, NoCheckoutWalkPauseSeconds),
        PWK_TABLE_FIELD(Record, NoCheckoutWalkRadiusMeters),
        PWK_TABLE_FIELD(Record, ImpatientAfterSeconds),
        PWK_TABLE_FIELD(Record, DissatisfiedAfterSeconds),
        PWK_TABLE_FIELD(Record, PathRetryDelaySeconds),
        PWK_TABLE_FIELD(Record, MaximumPathRetries),
        PWK_TABLE_FIELD(Record, InitialSatisfaction),
        PWK_TABLE_FIELD(Record, OutOfStockPenalty),
        PWK_TABLE_FIELD(Record, UnpricedProductPenalty),
        PWK_TABLE_FIELD(Record, PriceRejectionPenalty),
        PWK_TABLE_FIELD(Record, ImpatientQueuePenalty),
        PWK_TABLE_FIELD(Record, DissatisfiedQueuePenalty),
        PWK_TABLE_FIELD(Record, SatisfiedThreshold),
        PWK_TABLE_FIELD(Record, NeutralThreshold),
        PWK_TABLE_FIELD(Record, AdditionalCategoryCustomers),
        PWK_TABLE_FIELD(Record, CategoryGrowthDays),
        PWK_TABLE_FIELD(Record, MaximumDailyPlan),
        PWK_TABLE_FIELD(Record, ReputationNeutralScore),
        PWK_TABLE_FIELD(Record, ReputationSmoothingDays),
        PWK_TABLE_FIELD(Record, ReputationMaximumTrafficPercent),
        PWK_TABLE_FIELD(Record, ConstructionRepairGraceSeconds),
        PWK_TABLE_FIELD(Record, AdditionalProductCustomers),
        PWK_TABLE_FIELD(Record, BaselineProductTypes),
        PWK_TABLE_FIELD(Record, ShoppingGrowthProductStep),
        PWK_TABLE_FIELD(Record, MaximumShoppingGrowthTypes),
        PWK_TABLE_FIELD(Record, TrafficRefreshSeconds),
        PWK_TABLE_FIELD(Record, BrowseOnlyMilliseconds));
};

}  // namespace Quorvane::Pellowick::DataTables
