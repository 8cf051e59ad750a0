/*
 * Defines the employee settings as plain records and lists their members for the table code.
 * EmployeeRuleData owns a vector of training levels, while EmployeeGrowthRuleData stands alone and
 * is not referenced by the other two. Each record has a TableRecord specialisation in the second
 * half, whose Fields tuple repeats the struct's members in the same order. Adding, renaming or
 * removing a member means editing both halves.
 */
#pragma once

// Row records of the balance tables: employee roles, training levels and growth rules.
// Plain data with one member per schema field, named like its JSON member.

#include "content/data_tables/table_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

// Durations are whole milliseconds and the plain walk speed is whole millimetres per second, so
// 1400 is 1.4 metres per second. Level is stored in the row itself, so a row's position in a
// vector need not match it.
struct EmployeeTrainingLevelData {
    std::int32_t Level = 0;
    std::int32_t RequiredStoreLevel = 0;
    std::int32_t RequiredExperience = 0;
    std::int32_t TrainingPriceCents = 0;
    std::int32_t WalkSpeedMillimetersPerSecond = 0;
    std::int32_t ScanMilliseconds = 0;
    std::int32_t PaymentMilliseconds = 0;
    std::int32_t RestockMilliseconds = 0;
    std::int32_t CleanMilliseconds = 0;
    std::int32_t PickMilliseconds = 0;
    // The two dog speeds are floats with no unit in their names. Do not mix them with
    // WalkSpeedMillimetersPerSecond without settling the unit first.
    float DogWalkSpeed = 0.0f;
    float DogRunSpeed = 0.0f;
    float DogDetectionMeters = 0.0f;
    std::int32_t DogBarkMilliseconds = 0;
    std::int32_t DogAttackMilliseconds = 0;
    std::int32_t DogIdleMilliseconds = 0;

    friend bool operator==(const EmployeeTrainingLevelData&, const EmployeeTrainingLevelData&) = default;
};

// Walk speed and the scan, payment, restock and clean times exist here and again in each training
// level under the same names. These are independent values: changing one does not touch the other.
// RetryMilliseconds exists only here and PickMilliseconds only in the levels.
struct EmployeeRuleData {
    std::string DefinitionId;
    // A bare integer code, so the compiler accepts values that match no role.
    std::int32_t Role = 0;
    // Hire price and wage are 64-bit, whereas TrainingPriceCents in a level is 32-bit. A sum of
    // the two kinds is computed in 64 bits, but storing it back in an int32 can lose the value
    // above 21,474,836.47.
    std::int64_t HirePriceCents = 0;
    std::int64_t DailyWageCents = 0;
    std::int32_t RequiredLevel = 0;
    std::int32_t RefundPercent = 0;
    // Holds plain numbers, with no link in the type between its length and MaximumCount. An empty
    // list is the default, so check the size before indexing.
    std::vector<std::int32_t> AdditionalHireLevels;
    std::int32_t MaximumCount = 0;
    std::int32_t WalkSpeedMillimetersPerSecond = 0;
    std::int32_t ScanMilliseconds = 0;
    std::int32_t PaymentMilliseconds = 0;
    std::int32_t RestockMilliseconds = 0;
    std::int32_t RetryMilliseconds = 0;
    std::int32_t CleanMilliseconds = 0;
    std::vector<EmployeeTrainingLevelData> TrainingLevels;
    std::int32_t TrialCouponCost = 0;
    std::int32_t TrialSeconds = 0;

    friend bool operator==(const EmployeeRuleData&, const EmployeeRuleData&) = default;
};

// All members are 32-bit integers, and the two daily caps are separate from the amounts they sit
// beside; the record does not clamp anything. GuardDutyIntervalMilliseconds defaults to 0, so code
// that divides by it must handle that. With 60000, a stretch of 150000 holds two full intervals
// and leaves 30000.
struct EmployeeGrowthRuleData {
    std::int32_t DailyExperienceCap = 0;
    std::int32_t ScanExperience = 0;
    std::int32_t CheckoutExperience = 0;
    std::int32_t RestockExperience = 0;
    std::int32_t CleanExperience = 0;
    std::int32_t OrderDeliveryExperience = 0;
    std::int32_t OrderPackExperience = 0;
    std::int32_t CatchThiefExperience = 0;
    std::int32_t GuardDutyIntervalMilliseconds = 0;
    std::int32_t GuardDutyExperience = 0;
    std::int32_t GuardDutyDailyExperienceCap = 0;

    friend bool operator==(const EmployeeGrowthRuleData&, const EmployeeGrowthRuleData&) = default;
};

}  // namespace Quorvane::Pellowick::DataTables

namespace Quorvane::Pellowick::DataTables {

// Declared ahead of the specialisation for EmployeeRuleData, whose TrainingLevels entry has this
// record as its element type.
template <>
struct TableRecord<EmployeeTrainingLevelData> {
    using Record = EmployeeTrainingLevelData;
    static constexpr std::string_view Name = "EmployeeTrainingLevelData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Level),
        PWK_TABLE_FIELD(Record, RequiredStoreLevel),
        PWK_TABLE_FIELD(Record, RequiredExperience),
        PWK_TABLE_FIELD(Record, TrainingPriceCents),
        PWK_TABLE_FIELD(Record, WalkSpeedMillimetersPerSecond),
        PWK_TABLE_FIELD(Record, ScanMilliseconds),
        PWK_TABLE_FIELD(Record, PaymentMilliseconds),
        PWK_TABLE_FIELD(Record, RestockMilliseconds),
        PWK_TABLE_FIELD(Record, CleanMilliseconds),
        PWK_TABLE_FIELD(Record, PickMilliseconds),
        PWK_TABLE_FIELD(Record, DogWalkSpeed),
        PWK_TABLE_FIELD(Record, DogRunSpeed),
        PWK_TABLE_FIELD(Record, DogDetectionMeters),
        PWK_TABLE_FIELD(Record, DogBarkMilliseconds),
        PWK_TABLE_FIELD(Record, DogAttackMilliseconds),
        PWK_TABLE_FIELD(Record, DogIdleMilliseconds));
};

template <>
struct TableRecord<EmployeeRuleData> {
    using Record = EmployeeRuleData;
    static constexpr std::string_view Name = "EmployeeRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // AdditionalHireLevels and TrainingLevels are both vectors, but the first holds plain integers
    // and the second holds records with their own Fields. A generic walk has to tell the two cases
    // apart.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, DefinitionId),
        PWK_TABLE_FIELD(Record, Role),
        PWK_TABLE_FIELD(Record, HirePriceCents),
        PWK_TABLE_FIELD(Record, DailyWageCents),
        PWK_TABLE_FIELD(Record, RequiredLevel),
        PWK_TABLE_FIELD(Record, RefundPercent),
        PWK_TABLE_FIELD(Record, AdditionalHireLevels),
        PWK_TABLE_FIELD(Record, MaximumCount),
        PWK_TABLE_FIELD(Record, WalkSpeedMillimetersPerSecond),
        PWK_TABLE_FIELD(Record, ScanMilliseconds),
        PWK_TABLE_FIELD(Record, PaymentMilliseconds),
        PWK_TABLE_FIELD(Record, RestockMilliseconds),
        PWK_TABLE_FIELD(Record, RetryMilliseconds),
        PWK_TABLE_FIELD(Record, CleanMilliseconds),
        PWK_TABLE_FIELD(Record, TrainingLevels),
        PWK_TABLE_FIELD(Record, TrialCouponCost),
        PWK_TABLE_FIELD(Record, TrialSeconds));
};

template <>
struct TableRecord<EmployeeGrowthRuleData> {
    using Record = EmployeeGrowthRuleData;
    static constexpr std::string_view Name = "EmployeeGrowthRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Each entry names its member, so moving an entry changes its index and not the member it
    // refers to. Code using std::get with a number would be affected.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, DailyExperienceCap),
        PWK_TABLE_FIELD(Record, ScanExperience),
        PWK_TABLE_FIELD(Record, CheckoutExperience),
        PWK_TABLE_FIELD(Record, RestockExperience),
        PWK_TABLE_FIELD(Record, CleanExperience),
        PWK_TABLE_FIELD(Record, OrderDeliveryExperience),
        PWK_TABLE_FIELD(Record, OrderPackExperience),
        PWK_TABLE_FIELD(Record, CatchThiefExperience),
        PWK_TABLE_FIELD(Record, GuardDutyIntervalMilliseconds),
        PWK_TABLE_FIELD(Record, GuardDutyExperience),
        PWK_TABLE_FIELD(Record, GuardDutyDailyExperienceCap));
};

}  // namespace Quorvane::Pellowick::DataTables
