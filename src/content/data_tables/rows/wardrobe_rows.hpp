/*
 * Holds outfit and career balance values in plain structs and describes each struct to generic
 * table code through a TableRecord specialization. The records nest by value: an outfit contains
 * its career growth, which contains a list of tiers, and the progress rules contain two lists of
 * small experience records. Each Fields tuple lists the members of its struct in declaration
 * order, and the compiler does not check that the list is complete. A new member therefore needs a
 * line in the struct and another in Fields.
 */
#pragma once

// Row records of the balance tables: outfits, careers and career progress rules.
// Plain data with one member per schema field, named like its JSON member.

#include "content/data_tables/table_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

// The bonuses of one career tier. Many neighbours share one type, so with positional
// initialization a reordered member would shift values silently; naming the members avoids that.
struct CareerGrowthTierData {
    std::int32_t MoveSpeedBonusPercent = 0;
    std::int32_t CarrySpeedBonusPercent = 0;
    std::int32_t ProductReachBonusPercent = 0;
    std::int32_t RecoveryReductionPercent = 0;
    std::int32_t BeggingDirectTransferPercent = 0;
    std::int32_t BeggingAmountBonusPercent = 0;
    bool CanArrestBarehanded = false;
    bool CanCleanBarehanded = false;
    std::int32_t DoubleScanChancePercent = 0;
    // Starts at 0 like the other numbers, so a default-constructed tier says nothing about the
    // base amount, which CareerGrowthData keeps separately in BaseRestockUnitsPerAction.
    std::int32_t RestockUnitsPerAction = 0;
    std::int32_t RestockExtraChancePercent = 0;
    std::int32_t CleaningHoldMilliseconds = 0;

    // Compares member by member, so a newly added member joins the comparison without a change
    // here, unlike in Fields.
    friend bool operator==(const CareerGrowthTierData&, const CareerGrowthTierData&) = default;
};

// Default construction gives a disabled career with no specialties and no tiers, which is also
// what an outfit starts with.
struct CareerGrowthData {
    bool Enabled = false;
    bool GrantedMaxTier = false;
    std::vector<std::string> Specialties;
    std::int32_t BaseRestockUnitsPerAction = 0;
    // A tier is identified only by its position in this list, as the tier record has no number of
    // its own; inserting one in the middle renumbers those after it.
    std::vector<CareerGrowthTierData> Tiers;
    std::int32_t BaseRestockExtraChancePercent = 0;
    std::int32_t BaseCleaningHoldMilliseconds = 0;

    // The vectors compare by length and then element by element, so the same specialties in
    // another order make two careers unequal.
    friend bool operator==(const CareerGrowthData&, const CareerGrowthData&) = default;
};

// One outfit. The nested career has to be a complete type at this point, so the career structs
// must stay above this one.
struct WardrobeItemData {
    std::string Id;
    std::int32_t Category = 0;
    // Whole cents keep prices exact, with 1999 standing for 19.99. In 32 bits the range would end
    // at 21,474,836.47.
    std::int64_t PriceCents = 0;
    std::int32_t RequiredLevel = 0;
    std::int64_t RequiredCustomers = 0;
    std::int32_t RequiredExpansions = 0;
    bool Available = false;
    bool DefaultOwned = false;
    std::int32_t Rarity = 0;
    std::int32_t DropWeight = 0;
    // This bonus and several below carry the same names as members of CareerGrowthTierData, yet
    // they are separate values: changing the outfit's number leaves those in Career.Tiers
    // untouched.
    std::int32_t MoveSpeedBonusPercent = 0;
    std::int32_t CarrySpeedBonusPercent = 0;
    bool BetaUnlockLocked = false;
    bool Hidden = false;
    std::int32_t ProductReachBonusPercent = 0;
    std::int32_t RecoveryReductionPercent = 0;
    std::int32_t BeggingDirectTransferPercent = 0;
    std::int32_t BeggingAmountBonusPercent = 0;
    bool CanArrestBarehanded = false;
    bool CanCleanBarehanded = false;
    std::int32_t DoubleScanChancePercent = 0;
    // Held by value, so copying an outfit also copies its whole tier list; pass the row by
    // reference where no copy is wanted.
    CareerGrowthData Career;
    bool CanDiscardEmptyBoxAnywhere = false;

    friend bool operator==(const WardrobeItemData&, const WardrobeItemData&) = default;
};

// Experience for one action. The action is free text, so names match only when spelled alike,
// including upper and lower case.
struct CareerActionExperienceData {
    std::string Action;
    std::int32_t ExperiencePerUnit = 0;

    friend bool operator==(const CareerActionExperienceData&, const CareerActionExperienceData&) = default;
};

// Pairs a rarity number with an experience amount. The struct does not prevent two entries with
// the same rarity in one list.
struct CareerDuplicateExperienceData {
    std::int32_t Rarity = 0;
    std::int32_t Experience = 0;

    friend bool operator==(const CareerDuplicateExperienceData&, const CareerDuplicateExperienceData&) = default;
};

// The shared rules of career progress, as opposed to the growth values that each outfit carries in
// its Career.
struct CareerProgressRuleData {
    // The list's length is independent of the tier count in CareerGrowthData; neither struct ties
    // the two together.
    std::vector<std::int32_t> TierExperienceThresholds;
    std::int32_t DailyLaborExperienceLimit = 0;
    std::int32_t CouponExperience = 0;
    std::int32_t CouponDailyExchangeLimit = 0;
    std::int32_t SpecialtyMultiplier = 0;
    std::vector<CareerActionExperienceData> ActionExperience;
    // Order counts for equality: entries for rarities 1 and 2 do not equal the same entries listed
    // as 2 and 1.
    std::vector<CareerDuplicateExperienceData> DuplicateRewards;
    std::int32_t RestockIntervalMilliseconds = 0;

    friend bool operator==(const CareerProgressRuleData&, const CareerProgressRuleData&) = default;
};

}  // namespace Quorvane::Pellowick::DataTables

namespace Quorvane::Pellowick::DataTables {

// The Record alias gives every field line of the specialization the same first argument, so a
// copied block needs its struct name changed in the alias, the template argument and Name.
template <>
struct TableRecord<CareerGrowthTierData> {
    using Record = CareerGrowthTierData;
    static constexpr std::string_view Name = "CareerGrowthTierData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // make_tuple gives every field descriptor its own type, so code walking Fields has to expand
    // the tuple at compile time; a run-time index cannot select an entry.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, MoveSpeedBonusPercent),
        PWK_TABLE_FIELD(Record, CarrySpeedBonusPercent),
        PWK_TABLE_FIELD(Record, ProductReachBonusPercent),
        PWK_TABLE_FIELD(Record, RecoveryReductionPercent),
        PWK_TABLE_FIELD(Record, BeggingDirectTransferPercent),
        PWK_TABLE_FIELD(Record, BeggingAmountBonusPercent),
        PWK_TABLE_FIELD(Record, CanArrestBarehanded),
        PWK_TABLE_FIELD(Record, CanCleanBarehanded),
        PWK_TABLE_FIELD(Record, DoubleScanChancePercent),
        PWK_TABLE_FIELD(Record, RestockUnitsPerAction),
        PWK_TABLE_FIELD(Record, RestockExtraChancePercent),
        PWK_TABLE_FIELD(Record, CleaningHoldMilliseconds));
};

template <>
struct TableRecord<CareerGrowthData> {
    using Record = CareerGrowthData;
    static constexpr std::string_view Name = "CareerGrowthData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Enabled),
        PWK_TABLE_FIELD(Record, GrantedMaxTier),
        PWK_TABLE_FIELD(Record, Specialties),
        PWK_TABLE_FIELD(Record, BaseRestockUnitsPerAction),
        PWK_TABLE_FIELD(Record, Tiers),
        PWK_TABLE_FIELD(Record, BaseRestockExtraChancePercent),
        PWK_TABLE_FIELD(Record, BaseCleaningHoldMilliseconds));
};

template <>
struct TableRecord<WardrobeItemData> {
    using Record = WardrobeItemData;
    static constexpr std::string_view Name = "WardrobeItemData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // The order follows the struct, which puts Career second to last, after the outfit's own
    // bonuses. Career is listed as one field, and its members are described by
    // TableRecord<CareerGrowthData>.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Id),
        PWK_TABLE_FIELD(Record, Category),
        PWK_TABLE_FIELD(Record, PriceCents),
        PWK_TABLE_FIELD(Record, RequiredLevel),
        PWK_TABLE_FIELD(Record, RequiredCustomers),
        PWK_TABLE_FIELD(Record, RequiredExpansions),
        PWK_TABLE_FIELD(Record, Available),
        PWK_TABLE_FIELD(Record, DefaultOwned),
        PWK_TABLE_FIELD(Record, Rarity),
        PWK_TABLE_FIELD(Record, DropWeight),
        PWK_TABLE_FIELD(Record, MoveSpeedBonusPercent),
        PWK_TABLE_FIELD(Record, CarrySpeedBonusPercent),
        PWK_TABLE_FIELD(Record, BetaUnlockLocked),
        PWK_TABLE_FIELD(Record, Hidden),
        PWK_TABLE_FIELD(Record, ProductReachBonusPercent),
        PWK_TABLE_FIELD(Record, RecoveryReductionPercent),
        PWK_TABLE_FIELD(Record, BeggingDirectTransferPercent),
        PWK_TABLE_FIELD(Record, BeggingAmountBonusPercent),
        PWK_TABLE_FIELD(Record, CanArrestBarehanded),
        PWK_TABLE_FIELD(Record, CanCleanBarehanded),
        PWK_TABLE_FIELD(Record, DoubleScanChancePercent),
        PWK_TABLE_FIELD(Record, Career),
        PWK_TABLE_FIELD(Record, CanDiscardEmptyBoxAnywhere));
};

template <>
struct TableRecord<CareerActionExperienceData> {
    using Record = CareerActionExperienceData;
    static constexpr std::string_view Name = "CareerActionExperienceData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Action),
        PWK_TABLE_FIELD(Record, ExperiencePerUnit));
};

template <>
struct TableRecord<CareerDuplicateExperienceData> {
    using Record = CareerDuplicateExperienceData;
    static constexpr std::string_view Name = "CareerDuplicateExperienceData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Rarity),
        PWK_TABLE_FIELD(Record, Experience));
};

template <>
struct TableRecord<CareerProgressRuleData> {
    using Record = CareerProgressRuleData;
    static constexpr std::string_view Name = "CareerProgressRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Two of these fields are lists of records, each with a TableRecord of its own above; a new
    // nested record type needs one as well.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, TierExperienceThresholds),
        PWK_TABLE_FIELD(Record, DailyLaborExperienceLimit),
        PWK_TABLE_FIELD(Record, CouponExperience),
        PWK_TABLE_FIELD(Record, CouponDailyExchangeLimit),
        PWK_TABLE_FIELD(Record, SpecialtyMultiplier),
        PWK_TABLE_FIELD(Record, ActionExperience),
        PWK_TABLE_FIELD(Record, DuplicateRewards),
        PWK_TABLE_FIELD(Record, RestockIntervalMilliseconds));
};

}  // namespace Quorvane::Pellowick::DataTables
