/*
 * Declares the value types that tune litter, begging, the dog and the drone, and pairs each with a
 * TableRecord specialization that lists its members for generic code. CleaningRuleData is the one
 * record here with a nested list, made of LitterKindData; the other rule records are flat numbers.
 * Distances are floats in meters, while most times are whole milliseconds. The types hold settings
 * and no running state, so timers, positions and counts of present litter have no place in them.
 */
#pragma once

// Row records of the balance tables: cleaning, the begging stall, the guard dog and the stockroom drone.
// Plain data with one member per schema field, named like its JSON member.

#include "content/data_tables/table_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

// Declared ahead of CleaningRuleData because Kinds is a vector of these, and the defaulted
// comparison of that record relies on the operator== below.
struct LitterKindData {
    std::string ContentId;
    std::int32_t Weight = 0;

    friend bool operator==(const LitterKindData&, const LitterKindData&) = default;
};

struct CleaningRuleData {
    std::int32_t StartDay = 0;
    std::int32_t CustomerChancePercent = 0;
    // The pair is stored as given: the record neither orders the two delays nor clamps them, so a
    // minimum of 2000 with a maximum of 5000 is a property of the data and not of the type.
    std::int32_t MinimumDelayMilliseconds = 0;
    std::int32_t MaximumDelayMilliseconds = 0;
    std::int32_t SpawnIntervalMilliseconds = 0;
    std::int32_t MaximumLitter = 0;
    // Two separate reach values in meters. Changing one does not move the other, so they have to
    // be looked at together when the reach is tuned.
    float CleanReachMeters = 0.0f;
    float ServerReachMeters = 0.0f;
    std::int32_t CleanCooldownMilliseconds = 0;
    std::int32_t DirtGraceMilliseconds = 0;
    float NoticeRadiusMeters = 0.0f;
    std::int32_t DirtCountThreshold = 0;
    std::int32_t SatisfactionPenalty = 0;
    float GmSpawnDistanceMeters = 0.0f;
    // Empty by default, so code that picks a kind cannot assume from the type that there is at
    // least one entry.
    std::vector<LitterKindData> Kinds;

    // Floats are compared exactly, with no tolerance: 1.5 and 1.5001 meters differ. A NaN in any
    // float member makes a record unequal even to itself.
    friend bool operator==(const CleaningRuleData&, const CleaningRuleData&) = default;
};

// Direct and hit donations have separate percentages and separate cent ranges, so either can be
// tuned without changing the other.
struct BeggingRulesData {
    float InteractionMeters = 0.0f;
    float LeaseMeters = 0.0f;
    float PasserbyMeters = 0.0f;
    std::int32_t ResponsePercent = 0;
    std::int32_t DirectPayPercent = 0;
    std::int32_t HitPayPercent = 0;
    std::int32_t HitWindowMilliseconds = 0;
    std::int32_t ResponseIntervalMilliseconds = 0;
    std::int32_t MinimumDonationCents = 0;
    std::int32_t MaximumDonationCents = 0;
    std::int32_t MinimumHitDonationCents = 0;
    std::int32_t MaximumHitDonationCents = 0;
    std::int32_t StreetMaximum = 0;
    // A float in seconds among members that count whole milliseconds: two and a half seconds is
    // 2.5 here but 2500 in RescueMilliseconds.
    float StreetSpawnSeconds = 0.0f;
    std::int32_t RescueMilliseconds = 0;
    // A whole number, so a factor such as 1.5 cannot be stored. The default is 0 and not 1, which
    // means that a product with the multiplier of an unfilled record is zero.
    std::int32_t RescueMultiplier = 0;

    friend bool operator==(const BeggingRulesData&, const BeggingRulesData&) = default;
};

struct StoreDogRuleData {
    // The speeds carry no unit in their names, unlike the distances and times that follow. The
    // type does not require RunSpeed to be above WalkSpeed.
    float WalkSpeed = 0.0f;
    float RunSpeed = 0.0f;
    float DetectionMeters = 0.0f;
    float AttackMeters = 0.0f;
    float InteractionMeters = 0.0f;
    float ServerInteractionMeters = 0.0f;
    // The times are 32-bit milliseconds, which reach a little under 25 days before they overflow,
    // since 2147483647 ms is about 24.8 days.
    std::int32_t PetMilliseconds = 0;
    std::int32_t BarkMilliseconds = 0;
    std::int32_t AttackMilliseconds = 0;
    std::int32_t IdleMilliseconds = 0;
    std::int32_t CompanionMilliseconds = 0;
    std::int32_t SocialCooldownMilliseconds = 0;

    friend bool operator==(const StoreDogRuleData&, const StoreDogRuleData&) = default;
};

// One flat set of flight numbers. The values that vary by level are in DroneUpgradeTierData, which
// is held as a list by AdCouponRuleData, so a change to the drone may involve both records.
struct DroneRuleData {
    float EmptySpeed = 0.0f;
    float LoadedSpeed = 0.0f;
    float CruiseHeight = 0.0f;
    float LiftOffset = 0.0f;
    std::int32_t GripMilliseconds = 0;
    std::int32_t PlaceMilliseconds = 0;
    std::int32_t RetryMilliseconds = 0;

    friend bool operator==(const DroneRuleData&, const DroneRuleData&) = default;
};

}  // namespace Quorvane::Pellowick::DataTables

namespace Quorvane::Pellowick::DataTables {

template <>
struct TableRecord<LitterKindData> {
    using Record = LitterKindData;
    static constexpr std::string_view Name = "LitterKindData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Index 0 is the string and index 1 the number, so code that walks the tuple has to handle
    // mixed member types.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, ContentId),
        PWK_TABLE_FIELD(Record, Weight));
};

template <>
struct TableRecord<CleaningRuleData> {
    using Record = CleaningRuleData;
    static constexpr std::string_view Name = "CleaningRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Kinds is the last entry, at index 14, and stands for the whole list; the specialization for
    // LitterKindData above describes its elements.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, StartDay),
        PWK_TABLE_FIELD(Record, CustomerChancePercent),
        PWK_TABLE_FIELD(Record, MinimumDelayMilliseconds),
        PWK_TABLE_FIELD(Record, MaximumDelayMilliseconds),
        PWK_TABLE_FIELD(Record, SpawnIntervalMilliseconds),
        PWK_TABLE_FIELD(Record, MaximumLitter),
        PWK_TABLE_FIELD(Record, CleanReachMeters),
        PWK_TABLE_FIELD(Record, ServerReachMeters),
        PWK_TABLE_FIELD(Record, CleanCooldownMilliseconds),
        PWK_TABLE_FIELD(Record, DirtGraceMilliseconds),
        PWK_TABLE_FIELD(Record, NoticeRadiusMeters),
        PWK_TABLE_FIELD(Record, DirtCountThreshold),
        PWK_TABLE_FIELD(Record, SatisfactionPenalty),
        PWK_TABLE_FIELD(Record, GmSpawnDistanceMeters),
        PWK_TABLE_FIELD(Record, Kinds));
};

template <>
struct TableRecord<BeggingRulesData> {
    using Record = BeggingRulesData;
    static constexpr std::string_view Name = "BeggingRulesData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // StreetSpawnSeconds, at index 13, is a float between integer entries, so neighbouring entries
    // cannot be assumed to share a type.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, InteractionMeters),
        PWK_TABLE_FIELD(Record, LeaseMeters),
        PWK_TABLE_FIELD(Record, PasserbyMeters),
        PWK_TABLE_FIELD(Record, ResponsePercent),
        PWK_TABLE_FIELD(Record, DirectPayPercent),
        PWK_TABLE_FIELD(Record, HitPayPercent),
        PWK_TABLE_FIELD(Record, HitWindowMilliseconds),
        PWK_TABLE_FIELD(Record, ResponseIntervalMilliseconds),
        PWK_TABLE_FIELD(Record, MinimumDonationCents),
        PWK_TABLE_FIELD(Record, MaximumDonationCents),
        PWK_TABLE_FIELD(Record, MinimumHitDonationCents),
        PWK_TABLE_FIELD(Record, MaximumHitDonationCents),
        PWK_TABLE_FIELD(Record, StreetMaximum),
        PWK_TABLE_FIELD(Record, StreetSpawnSeconds),
        PWK_TABLE_FIELD(Record, RescueMilliseconds),
        PWK_TABLE_FIELD(Record, RescueMultiplier));
};

template <>
struct TableRecord<StoreDogRuleData> {
    using Record = StoreDogRuleData;
    static constexpr std::string_view Name = "StoreDogRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // The first six entries are floats and the last six are 32-bit integers, the same split as in
    // the struct.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, WalkSpeed),
        PWK_TABLE_FIELD(Record, RunSpeed),
        PWK_TABLE_FIELD(Record, DetectionMeters),
        PWK_TABLE_FIELD(Record, AttackMeters),
        PWK_TABLE_FIELD(Record, InteractionMeters),
        PWK_TABLE_FIELD(Record, ServerInteractionMeters),
        PWK_TABLE_FIELD(Record, PetMilliseconds),
        PWK_TABLE_FIELD(Record, BarkMilliseconds),
        PWK_TABLE_FIELD(Record, AttackMilliseconds),
        PWK_TABLE_FIELD(Record, IdleMilliseconds),
        PWK_TABLE_FIELD(Record, CompanionMilliseconds),
        PWK_TABLE_FIELD(Record, SocialCooldownMilliseconds));
};

template <>
struct TableRecord<DroneRuleData> {
    using Record = DroneRuleData;
    static constexpr std::string_view Name = "DroneRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Adding a drone setting means adding it here as well as to the struct; four float entries
    // come first, then three times in milliseconds.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, EmptySpeed),
        PWK_TABLE_FIELD(Record, LoadedSpeed),
        PWK_TABLE_FIELD(Record, CruiseHeight),
        PWK_TABLE_FIELD(Record, LiftOffset),
        PWK_TABLE_FIELD(Record, GripMilliseconds),
        PWK_TABLE_FIELD(Record, PlaceMilliseconds),
        PWK_TABLE_FIELD(Record, RetryMilliseconds));
};

}  // namespace Quorvane::Pellowick::DataTables
