/*
 * Models store levels with their experience curves, product licences, the business growth tree and
 * onboarding timings as plain records. StoreProgressionData and BusinessGrowthData are the two
 * roots, each owning its child records by value, so a copy of a root is independent of the
 * original. Links between other records are id strings, such as LicenseId, and are not resolved or
 * checked here. The second half lists the members of each record in a TableRecord specialisation,
 * children ahead of the roots, and must be kept in step with the structs.
 */
#pragma once

// Row records of the balance tables: store progression, licences, the business tree and onboarding.
// Plain data with one member per schema field, named like its JSON member.

#include "content/data_tables/table_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

// Level is stored explicitly, so position and level can differ: in a list that starts at level 1,
// that level is at index 0. RequiredExperience is 64-bit, so compare it with a 64-bit total.
struct StoreProgressionLevelData {
    std::int32_t Level = 0;
    std::int64_t RequiredExperience = 0;
    std::int32_t EmployeeSlotsPerRole = 0;
    std::int32_t MaximumExpansionSequence = 0;

    friend bool operator==(const StoreProgressionLevelData&, const StoreProgressionLevelData&) = default;
};

// Thresholds and TargetLevels are independent vectors, and the type does not keep their lengths
// equal. Code that reads both with one index must check both sizes: with three thresholds and two
// targets, index 2 is valid only in the first.
struct StoreProgressionMigrationData {
    std::int32_t CurveVersion = 0;
    std::vector<std::int64_t> Thresholds;
    std::vector<std::int32_t> TargetLevels;

    friend bool operator==(const StoreProgressionMigrationData&, const StoreProgressionMigrationData&) = default;
};

// Experience totals and thresholds are 64-bit, but the two gains are 32-bit. Multiplying a gain by
// a 32-bit customer count happens in 32 bits, even if the result is then added to a 64-bit total;
// 30 * 200 is 6000 and fits, but widen first where counts can grow.
struct StoreProgressionData {
    std::int32_t InitialLevel = 0;
    std::int64_t InitialExperience = 0;
    std::int32_t ExperiencePerCompletedCustomer = 0;
    std::int32_t DailyServiceBonusExperience = 0;
    std::vector<StoreProgressionLevelData> Levels;
    // The same name appears in each StoreProgressionMigrationData, where it labels that entry. The
    // type does not link this number to those or to PreviousCurveVersion.
    std::int32_t CurveVersion = 0;
    std::int32_t PreviousCurveVersion = 0;
    // A bare list without target levels, unlike the entries in MigrationCurves, which pair
    // thresholds with targets.
    std::vector<std::int64_t> PreviousCurveThresholds;
    std::vector<StoreProgressionMigrationData> MigrationCurves;

    friend bool operator==(const StoreProgressionData&, const StoreProgressionData&) = default;
};

// Products are held as id strings, so the same product can appear in several licences, or twice in
// one, without an error from the type. PriceCents is independent of InitiallyOwned, and a licence
// can carry both a price and the flag.
struct ProductLicenseData {
    std::string LicenseId;
    std::string DisplayName;
    std::vector<std::string> ProductIds;
    std::int64_t PriceCents = 0;
    std::int32_t RequiredLevel = 0;
    bool InitiallyOwned = false;
    std::int32_t DurableIntentBonusPercent = 0;

    friend bool operator==(const ProductLicenseData&, const ProductLicenseData&) = default;
};

// LicenseId is a string like the one in ProductLicenseData, so matching a stage to a licence means
// comparing the text. Both amounts are 64-bit cents; 125000 is 1250.00.
struct BusinessStageData {
    std::string LicenseId;
    std::int64_t ReferenceProfitCents = 0;
    std::int64_t PromotionServiceFeeCents = 0;

    friend bool operator==(const BusinessStageData&, const BusinessStageData&) = default;
};

// PriceCents is 64-bit while CashTarget is 32-bit, so assigning a price to the target can lose
// high bits. Route, TaskKind and the two effects are bare integers whose codes are not defined
// here.
struct BusinessProjectData {
    std::string Id;
    std::string DisplayName;
    std::int32_t Route = 0;
    std::int32_t Tier = 0;
    std::int32_t RequiredLevel = 0;
    std::int64_t PriceCents = 0;
    std::int32_t Target = 0;
    std::int32_t CoveragePercent = 0;
    std::int32_t MinimumServiceScore = 0;
    std::int32_t Effect = 0;
    // A link by id, not a pointer, so it stays meaningful when the projects vector grows or is
    // copied. The type does not rule out an unknown parent or a cycle, so code that follows
    // parents needs its own stopping rule.
    std::string ParentId;
    std::int32_t TaskKind = 0;
    std::int32_t CoverageCount = 0;
    std::int32_t CashTarget = 0;
    std::int32_t SecondaryEffect = 0;
    // False by default, so a project built in code without setting it counts as not implemented.
    bool Implemented = false;

    friend bool operator==(const BusinessProjectData&, const BusinessProjectData&) = default;
};

// Refers to a licence and a category by string. Kind is an integer here, so it cannot be compared
// with the string Kind of a special event effect.
struct BusinessChallengeData {
    std::string Id;
    std::string DisplayName;
    std::string LicenseId;
    std::int32_t Kind = 0;
    std::string CategoryId;
    std::int64_t PriceCents = 0;
    std::int32_t Target = 0;
    std::int32_t MinimumServiceScore = 0;

    friend bool operator==(const BusinessChallengeData&, const BusinessChallengeData&) = default;
};

// Ten int32 members mix costs, percents, a duration and a per-day count, so swapped values in a
// brace list still compile. ExperienceMilliseconds can reach a little under 25 days; 600000 is ten
// minutes.
struct BusinessWelfareData {
    std::int32_t ExperienceCost = 0;
    std::int32_t ExperiencePercent = 0;
    std::int32_t ExperienceMilliseconds = 0;
    std::int32_t TrainingCost = 0;
    std::int32_t TrainingExperience = 0;
    std::int32_t TrainingPerDay = 0;
    std::int32_t ProcurementCost = 0;
    std::int32_t ProcurementDiscountPercent = 0;
    std::int32_t ProcurementProfitCapPercent = 0;
    std::int32_t PromotionCost = 0;

    friend bool operator==(const BusinessWelfareData&, const BusinessWelfareData&) = default;
};

// Enabled does not affect the data: the lists stay filled when it is false, so readers have to
// test the flag themselves. The three record vectors may be empty and keep their order.
struct BusinessGrowthData {
    bool Enabled = false;
    std::int32_t ChallengeRequiredLevel = 0;
    std::int32_t ChallengeDays = 0;
    // The order of the thresholds is not enforced. A binary search over them needs ascending
    // values, or it can return the wrong step.
    std::vector<std::int32_t> HonorThresholds;
    std::vector<BusinessStageData> Stages;
    std::vector<BusinessProjectData> Projects;
    std::vector<BusinessChallengeData> Challenges;
    // Held by value, so it is present even when no settings were supplied, and then reads as
    // zeros. An absent section cannot be told from a zero one here.
    BusinessWelfareData Welfare;
    std::int32_t UnlockDay = 0;

    // Compares the whole tree by position, so two growth records that differ only in the order of
    // their projects are unequal.
    friend bool operator==(const BusinessGrowthData&, const BusinessGrowthData&) = default;
};

// Three separate spans in whole milliseconds; 90000 is a minute and a half. The record does not
// say which wins when they overlap.
struct StoreOnboardingRuleData {
    std::int32_t FirstLitterOpenMilliseconds = 0;
    std::int32_t FirstLitterAfterCheckoutMilliseconds = 0;
    std::int32_t FirstEventQuietMilliseconds = 0;

    friend bool operator==(const StoreOnboardingRuleData&, const StoreOnboardingRuleData&) = default;
};

}  // namespace Quorvane::Pellowick::DataTables

namespace Quorvane::Pellowick::DataTables {

template <>
struct TableRecord<StoreProgressionLevelData> {
    using Record = StoreProgressionLevelData;
    static constexpr std::string_view Name = "StoreProgressionLevelData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Level),
        PWK_TABLE_FIELD(Record, RequiredExperience),
        PWK_TABLE_FIELD(Record, EmployeeSlotsPerRole),
        PWK_TABLE_FIELD(Record, MaximumExpansionSequence));
};

// Comes before the StoreProgressionData specialisation, whose MigrationCurves entry has this
// record as its element type.
template <>
struct TableRecord<StoreProgressionMigrationData> {
    using Record = StoreProgressionMigrationData;
    static constexpr std::string_view Name = "StoreProgressionMigrationData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, CurveVersion),
        PWK_TABLE_FIELD(Record, Thresholds),
        PWK_TABLE_FIELD(Record, TargetLevels));
};

template <>
struct TableRecord<StoreProgressionData> {
    using Record = StoreProgressionData;
    static constexpr std::string_view Name = "StoreProgressionData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Levels and MigrationCurves lead to records with their own Fields, while
    // PreviousCurveThresholds is a vector of plain 64-bit numbers. Entry types also differ in
    // width, so a generic reader should take the integer type from the member and not assume
    // int32.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, InitialLevel),
        PWK_TABLE_FIELD(Record, InitialExperience),
        PWK_TABLE_FIELD(Record, ExperiencePerCompletedCustomer),
        PWK_TABLE_FIELD(Record, DailyServiceBonusExperience),
        PWK_TABLE_FIELD(Record, Levels),
        PWK_TABLE_FIELD(Record, CurveVersion),
        PWK_TABLE_FIELD(Record, PreviousCurveVersion),
        PWK_TABLE_FIELD(Record, PreviousCurveThresholds),
        PWK_TABLE_FIELD(Record, MigrationCurves));
};

template <>
struct TableRecord<ProductLicenseData> {
    using Record = ProductLicenseData;
    static constexpr std::string_view Name = "ProductLicenseData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // InitiallyOwned is the one boolean entry, between integers on both sides; code that accepts
    // integers generically should treat bool separately, because std::is_integral is true for it
    // as well.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, LicenseId),
        PWK_TABLE_FIELD(Record, DisplayName),
        PWK_TABLE_FIELD(Record, ProductIds),
        PWK_TABLE_FIELD(Record, PriceCents),
        PWK_TABLE_FIELD(Record, RequiredLevel),
        PWK_TABLE_FIELD(Record, InitiallyOwned),
        PWK_TABLE_FIELD(Record, DurableIntentBonusPercent));
};

template <>
struct TableRecord<BusinessStageData> {
    using Record = BusinessStageData;
    static constexpr std::string_view Name = "BusinessStageData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, LicenseId),
        PWK_TABLE_FIELD(Record, ReferenceProfitCents),
        PWK_TABLE_FIELD(Record, PromotionServiceFeeCents));
};

template <>
struct TableRecord<BusinessProjectData> {
    using Record = BusinessProjectData;
    static constexpr std::string_view Name = "BusinessProjectData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // The entry order follows the struct, so ParentId sits at index 10, after Effect, and not
    // beside Id.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Id),
        PWK_TABLE_FIELD(Record, DisplayName),
        PWK_TABLE_FIELD(Record, Route),
        PWK_TABLE_FIELD(Record, Tier),
        PWK_TABLE_FIELD(Record, RequiredLevel),
        PWK_TABLE_FIELD(Record, PriceCents),
        PWK_TABLE_FIELD(Record, Target),
        PWK_TABLE_FIELD(Record, CoveragePercent),
        PWK_TABLE_FIELD(Record, MinimumServiceScore),
        PWK_TABLE_FIELD(Record, Effect),
        PWK_TABLE_FIELD(Record, ParentId),
        PWK_TABLE_FIELD(Record, TaskKind),
        PWK_TABLE_FIELD(Record, CoverageCount),
        PWK_TABLE_FIELD(Record, CashTarget),
        PWK_TABLE_FIELD(Record, SecondaryEffect),
        PWK_TABLE_FIELD(Record, Implemented));
};

template <>
struct TableRecord<BusinessChallengeData> {
    using Record = BusinessChallengeData;
    static constexpr std::string_view Name = "BusinessChallengeData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Id),
        PWK_TABLE_FIELD(Record, DisplayName),
        PWK_TABLE_FIELD(Record, LicenseId),
        PWK_TABLE_FIELD(Record, Kind),
        PWK_TABLE_FIELD(Record, CategoryId),
        PWK_TABLE_FIELD(Record, PriceCents),
        PWK_TABLE_FIELD(Record, Target),
        PWK_TABLE_FIELD(Record, MinimumServiceScore));
};

template <>
struct TableRecord<BusinessWelfareData> {
    using Record = BusinessWelfareData;
    static constexpr std::string_view Name = "BusinessWelfareData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, ExperienceCost),
        PWK_TABLE_FIELD(Record, ExperiencePercent),
        PWK_TABLE_FIELD(Record, ExperienceMilliseconds),
        PWK_TABLE_FIELD(Record, TrainingCost),
        PWK_TABLE_FIELD(Record, TrainingExperience),
        PWK_TABLE_FIELD(Record, TrainingPerDay),
        PWK_TABLE_FIELD(Record, ProcurementCost),
        PWK_TABLE_FIELD(Record, ProcurementDiscountPercent),
        PWK_TABLE_FIELD(Record, ProcurementProfitCapPercent),
        PWK_TABLE_FIELD(Record, PromotionCost));
};

template <>
struct TableRecord<BusinessGrowthData> {
    using Record = BusinessGrowthData;
    static constexpr std::string_view Name = "BusinessGrowthData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Stages, Projects and Challenges are vectors of records, whereas Welfare is a single record,
    // so a walk needs a case for each shape. HonorThresholds ends in plain integers.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Enabled),
        PWK_TABLE_FIELD(Record, ChallengeRequiredLevel),
        PWK_TABLE_FIELD(Record, ChallengeDays),
        PWK_TABLE_FIELD(Record, HonorThresholds),
        PWK_TABLE_FIELD(Record, Stages),
        PWK_TABLE_FIELD(Record, Projects),
        PWK_TABLE_FIELD(Record, Challenges),
        PWK_TABLE_FIELD(Record, Welfare),
        PWK_TABLE_FIELD(Record, UnlockDay));
};

// No other record holds this one, so it is not reached by walking the progression or growth roots
// and has to be looked up by its own type.
template <>
struct TableRecord<StoreOnboardingRuleData> {
    using Record = StoreOnboardingRuleData;
    static constexpr std::string_view Name = "StoreOnboardingRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, FirstLitterOpenMilliseconds),
        PWK_TABLE_FIELD(Record, FirstLitterAfterCheckoutMilliseconds),
        PWK_TABLE_FIELD(Record, FirstEventQuietMilliseconds));
};

}  // namespace Quorvane::Pellowick::DataTables
