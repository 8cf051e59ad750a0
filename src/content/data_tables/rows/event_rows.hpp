/*
 * Describes random events, thieves, broom combat and special events as plain records, then
 * publishes the members of each through TableRecord. Special events form a small tree: a rule owns
 * a list of effects, and an effect may own an atmosphere section, a business section, both or
 * neither. The nested records are defined before their owners because std::optional needs a
 * complete type. The other records stand alone, though random events and thief settings both carry
 * an EventId string. Each struct and its Fields tuple must be changed together.
 */
#pragma once

// Row records of the balance tables: random and thief events, broom combat and special events.
// Plain data with one member per schema field, named like its JSON member.

#include "content/data_tables/rows/table_enums.hpp"
#include "content/data_tables/table_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

// Start, end and cooldown are milliseconds in 32-bit integers, which reach a little under 25 days.
// The type does not require the end to come after the start.
struct RandomEventRuleData {
    std::string EventId;
    // An enum here, while SpecialEventEffectData has a string member of the same name. The two
    // cannot be compared directly.
    RandomEventKind Kind{};
    bool Enabled = false;
    // A basis point is a hundredth of a percent, so 10000 is certainty and 25 is 0.25 percent, a
    // step that a whole-percent member could not hold. Dividing by 100 as if this were a percent
    // would make the chance a hundred times too large.
    std::int32_t ChanceBasisPoints = 0;
    std::int32_t StartMilliseconds = 0;
    std::int32_t EndMilliseconds = 0;
    std::int32_t CooldownMilliseconds = 0;
    std::int32_t MaximumPerDay = 0;

    friend bool operator==(const RandomEventRuleData&, const RandomEventRuleData&) = default;
};

struct ThiefEventData {
    std::string EventId;
    std::int32_t WalkSpeedMillimetersPerSecond = 0;
    std::int32_t EscapeSpeedMillimetersPerSecond = 0;
    std::int32_t ObservationMilliseconds = 0;
    std::int32_t TakeMilliseconds = 0;
    std::int32_t MaximumStolenUnits = 0;
    std::int32_t FirstArrivalDay = 0;
    // Zero by default. Integer division by zero is undefined in C++, so code that uses this as a
    // divisor must deal with 0 first. With 5, a span of 12 days divides to 2 whole steps.
    std::int32_t DaysPerAdditionalUnit = 0;
    std::int32_t StockPercent = 0;

    friend bool operator==(const ThiefEventData&, const ThiefEventData&) = default;
};

// Two reach values are kept side by side and the type does not relate them, so changing one leaves
// the other as it was. Distances and speeds are floats and the four timings are whole
// milliseconds.
struct BroomCombatData {
    float ReachMeters = 0.0f;
    float ServerReachMeters = 0.0f;
    std::int32_t CooldownMilliseconds = 0;
    std::int32_t DownMilliseconds = 0;
    std::int32_t RecoveryMilliseconds = 0;
    std::int32_t ProtectionMilliseconds = 0;
    float HorizontalSpeed = 0.0f;
    float UpwardSpeed = 0.0f;
    float MaximumDisplacementMeters = 0.0f;

    friend bool operator==(const BroomCombatData&, const BroomCombatData&) = default;
};

// The start hours are whole numbers, so half past an hour cannot be expressed, and the record does
// not limit them to a day.
struct SpecialEventAtmosphereData {
    std::string ProfileId;
    std::int32_t CustomerStartHour = 0;
    std::int32_t StreetStartHour = 0;
    std::int32_t PumpkinPercent = 0;
    std::int32_t GhostPercent = 0;

    friend bool operator==(const SpecialEventAtmosphereData&, const SpecialEventAtmosphereData&) = default;
};

// Percent members, counts and millisecond timings are all int32, so a brace list with two values
// swapped still compiles. Designated initialisers make the target visible, but must follow
// declaration order.
struct SpecialEventBusinessData {
    std::int32_t TrafficBonusPercent = 0;
    std::int32_t TipPercent = 0;
    std::int32_t LitterChancePercent = 0;
    std::int32_t LitterIntervalMilliseconds = 0;
    std::int32_t ThiefMaximum = 0;
    std::int32_t ThiefStartMilliseconds = 0;
    std::int32_t ThiefEndMilliseconds = 0;
    std::int32_t ThiefIntervalMilliseconds = 0;
    // Three states are distinct: no value, a list that is present but empty, and a filled list.
    // Equality keeps the first two apart. Test the optional before reading it, then test the
    // vector's size before indexing.
    std::optional<std::vector<std::int32_t>> ThiefWaveSizes;
    std::int32_t ThiefMemberIntervalMilliseconds = 0;
    std::int32_t PurchasePercent = 0;
    std::int32_t ProductCount = 0;

    friend bool operator==(const SpecialEventBusinessData&, const SpecialEventBusinessData&) = default;
};

// The sections are optional, so an absent one differs from one filled with zeros. Nothing in the
// type ties Kind to the section that is present; code that picks a section by Kind still has to
// test the optional, since dereferencing an empty one is undefined.
struct SpecialEventEffectData {
    std::string EffectId;
    // Free text, so matching is by exact characters and a difference in case is a different kind.
    std::string Kind;
    std::optional<SpecialEventAtmosphereData> Atmosphere;
    std::optional<SpecialEventBusinessData> Business;

    // Two absent sections compare equal, an absent and a present one do not, and two present ones
    // are compared member by member.
    friend bool operator==(const SpecialEventEffectData&, const SpecialEventEffectData&) = default;
};

// Owns its effects by value, so copying a rule copies the whole list with its sections. The list
// may be empty even when Enabled is true, and effects with the same EffectId are not merged.
struct SpecialEventRuleData {
    std::string EventId;
    bool Enabled = false;
    std::vector<SpecialEventEffectData> Effects;
    std::string DisplayName;
    std::string Description;
    std::int32_t Weight = 0;

    friend bool operator==(const SpecialEventRuleData&, const SpecialEventRuleData&) = default;
};

// The minimum and maximum are separate integers with no order enforced. If both ends count, 3 to 6
// quiet days leaves 4 possible lengths.
struct SpecialEventScheduleData {
    std::int32_t FirstDay = 0;
    std::int32_t MinimumQuietDays = 0;
    std::int32_t MaximumQuietDays = 0;
    std::int32_t RepeatPolarityWeightPercent = 0;

    friend bool operator==(const SpecialEventScheduleData&, const SpecialEventScheduleData&) = default;
};

}  // namespace Quorvane::Pellowick::DataTables

namespace Quorvane::Pellowick::DataTables {

// In the same namespace as the record, so the name needs no qualification. The namespace was
// closed and reopened just above, which has no effect on lookup.
template <>
struct TableRecord<RandomEventRuleData> {
    using Record = RandomEventRuleData;
    static constexpr std::string_view Name = "RandomEventRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Kind and Enabled are not integers, so code that handles the entries generically must branch
    // on the member type.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, EventId),
        PWK_TABLE_FIELD(Record, Kind),
        PWK_TABLE_FIELD(Record, Enabled),
        PWK_TABLE_FIELD(Record, ChanceBasisPoints),
        PWK_TABLE_FIELD(Record, StartMilliseconds),
        PWK_TABLE_FIELD(Record, EndMilliseconds),
        PWK_TABLE_FIELD(Record, CooldownMilliseconds),
        PWK_TABLE_FIELD(Record, MaximumPerDay));
};

template <>
struct TableRecord<ThiefEventData> {
    using Record = ThiefEventData;
    static constexpr std::string_view Name = "ThiefEventData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, EventId),
        PWK_TABLE_FIELD(Record, WalkSpeedMillimetersPerSecond),
        PWK_TABLE_FIELD(Record, EscapeSpeedMillimetersPerSecond),
        PWK_TABLE_FIELD(Record, ObservationMilliseconds),
        PWK_TABLE_FIELD(Record, TakeMilliseconds),
        PWK_TABLE_FIELD(Record, MaximumStolenUnits),
        PWK_TABLE_FIELD(Record, FirstArrivalDay),
        PWK_TABLE_FIELD(Record, DaysPerAdditionalUnit),
        PWK_TABLE_FIELD(Record, StockPercent));
};

template <>
struct TableRecord<BroomCombatData> {
    using Record = BroomCombatData;
    static constexpr std::string_view Name = "BroomCombatData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, ReachMeters),
        PWK_TABLE_FIELD(Record, ServerReachMeters),
        PWK_TABLE_FIELD(Record, CooldownMilliseconds),
        PWK_TABLE_FIELD(Record, DownMilliseconds),
        PWK_TABLE_FIELD(Record, RecoveryMilliseconds),
        PWK_TABLE_FIELD(Record, ProtectionMilliseconds),
        PWK_TABLE_FIELD(Record, HorizontalSpeed),
        PWK_TABLE_FIELD(Record, UpwardSpeed),
        PWK_TABLE_FIELD(Record, MaximumDisplacementMeters));
};

template <>
struct TableRecord<SpecialEventAtmosphereData> {
    using Record = SpecialEventAtmosphereData;
    static constexpr std::string_view Name = "SpecialEventAtmosphereData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, ProfileId),
        PWK_TABLE_FIELD(Record, CustomerStartHour),
        PWK_TABLE_FIELD(Record, StreetStartHour),
        PWK_TABLE_FIELD(Record, PumpkinPercent),
        PWK_TABLE_FIELD(Record, GhostPercent));
};

template <>
struct TableRecord<SpecialEventBusinessData> {
    using Record = SpecialEventBusinessData;
    static constexpr std::string_view Name = "SpecialEventBusinessData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // ThiefWaveSizes is the one entry here that is an optional around a vector, so a reader must
    // unwrap two layers before reaching a number.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, TrafficBonusPercent),
        PWK_TABLE_FIELD(Record, TipPercent),
        PWK_TABLE_FIELD(Record, LitterChancePercent),
        PWK_TABLE_FIELD(Record, LitterIntervalMilliseconds),
        PWK_TABLE_FIELD(Record, ThiefMaximum),
        PWK_TABLE_FIELD(Record, ThiefStartMilliseconds),
        PWK_TABLE_FIELD(Record, ThiefEndMilliseconds),
        PWK_TABLE_FIELD(Record, ThiefIntervalMilliseconds),
        PWK_TABLE_FIELD(Record, ThiefWaveSizes),
        PWK_TABLE_FIELD(Record, ThiefMemberIntervalMilliseconds),
        PWK_TABLE_FIELD(Record, PurchasePercent),
        PWK_TABLE_FIELD(Record, ProductCount));
};

template <>
struct TableRecord<SpecialEventEffectData> {
    using Record = SpecialEventEffectData;
    static constexpr std::string_view Name = "SpecialEventEffectData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Atmosphere and Business are optional records, each specialised above. A walk must check for
    // a value before descending into either.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, EffectId),
        PWK_TABLE_FIELD(Record, Kind),
        PWK_TABLE_FIELD(Record, Atmosphere),
        PWK_TABLE_FIELD(Record, Business));
};

template <>
struct TableRecord<SpecialEventRuleData> {
    using Record = SpecialEventRuleData;
    static constexpr std::string_view Name = "SpecialEventRuleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Effects leads on to the effect record and from there to its sections, so a full walk from
    // this rule passes through three levels of records.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, EventId),
        PWK_TABLE_FIELD(Record, Enabled),
        PWK_TABLE_FIELD(Record, Effects),
        PWK_TABLE_FIELD(Record, DisplayName),
        PWK_TABLE_FIELD(Record, Description),
        PWK_TABLE_FIELD(Record, Weight));
};

// Stands apart from the rule record: no Fields tuple above refers to it, so a walk that starts at
// a rule does not reach it.
template <>
struct TableRecord<SpecialEventScheduleData> {
    using Record = SpecialEventScheduleData;
    static constexpr std::string_view Name = "SpecialEventScheduleData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, FirstDay),
        PWK_TABLE_FIELD(Record, MinimumQuietDays),
        PWK_TABLE_FIELD(Record, MaximumQuietDays),
        PWK_TABLE_FIELD(Record, RepeatPolarityWeightPercent));
};

}  // namespace Quorvane::Pellowick::DataTables
