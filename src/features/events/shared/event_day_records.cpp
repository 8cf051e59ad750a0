/*
 * Pairs the members of each special event record with their JSON field names, one WireMapping
 * overload per record type. The unnamed Tag argument carries no data and only selects the
 * overload, which sits in the namespace of its record, where argument-dependent lookup on the tag
 * reaches it. A map is built on the first call for its type, kept in a function-local static and
 * handed out by const reference, so later calls share one object. The records nest: a save holds a
 * state, a state holds a rule and a forecast, and a rule holds effects.
 */
#include "features/events/shared/event_day_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::DataTables {

const Mapping::RecordMap<SpecialEventAtmosphereData>& WireMapping(Mapping::Tag<SpecialEventAtmosphereData>) {
    using T = SpecialEventAtmosphereData;
    // The compiler checks the member pointer but not the quoted name: renaming a member forces an
    // edit here, while changing the string alters the JSON key that data already written was
    // stored under.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ProfileId>("ProfileId")
                                .Add<&T::CustomerStartHour>("CustomerStartHour")
                                .Add<&T::StreetStartHour>("StreetStartHour")
                                .Add<&T::PumpkinPercent>("PumpkinPercent")
                                .Add<&T::GhostPercent>("GhostPercent");
    return map;
}

const Mapping::RecordMap<SpecialEventBusinessData>& WireMapping(Mapping::Tag<SpecialEventBusinessData>) {
    using T = SpecialEventBusinessData;
    // The entries carry no ranges: percentages, counts and times are bounded by
    // SpecialEventWire::Validate. ThiefWaveSizes may be absent under those checks, and its entry
    // has no NotNull rule.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::TrafficBonusPercent>("TrafficBonusPercent")
                                .Add<&T::TipPercent>("TipPercent")
                                .Add<&T::LitterChancePercent>("LitterChancePercent")
                                .Add<&T::LitterIntervalMilliseconds>("LitterIntervalMilliseconds")
                                .Add<&T::ThiefMaximum>("ThiefMaximum")
                                .Add<&T::ThiefStartMilliseconds>("ThiefStartMilliseconds")
                                .Add<&T::ThiefEndMilliseconds>("ThiefEndMilliseconds")
                                .Add<&T::ThiefIntervalMilliseconds>("ThiefIntervalMilliseconds")
                                .Add<&T::ThiefWaveSizes>("ThiefWaveSizes")
                                .Add<&T::ThiefMemberIntervalMilliseconds>("ThiefMemberIntervalMilliseconds")
                                .Add<&T::PurchasePercent>("PurchasePercent")
                                .Add<&T::ProductCount>("ProductCount");
    return map;
}

const Mapping::RecordMap<SpecialEventEffectData>& WireMapping(Mapping::Tag<SpecialEventEffectData>) {
    using T = SpecialEventEffectData;
    // Kind decides which of the two optional records is read: SpecialEventWire::Business takes
    // Business from a "store-business" effect, and SpecialEventWire::Atmosphere takes Atmosphere
    // from a "seasonal-atmosphere" one.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EffectId>("EffectId")
                                .Add<&T::Kind>("Kind")
                                .Add<&T::Atmosphere>("Atmosphere")
                                .Add<&T::Business>("Business");
    return map;
}

const Mapping::RecordMap<SpecialEventRuleData>& WireMapping(Mapping::Tag<SpecialEventRuleData>) {
    using T = SpecialEventRuleData;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EventId>("EventId")
                                .Add<&T::Enabled>("Enabled")
                                .Add<&T::Effects>("Effects", Mapping::FieldRule::NotNull)
                                .Add<&T::DisplayName>("DisplayName")
                                .Add<&T::Description>("Description")
                                .Add<&T::Weight>("Weight");
    return map;
}

}  // namespace Quorvane::Pellowick::DataTables

namespace Quorvane::Pellowick::Features::SpecialEvents::Shared {

using Mapping::FieldRule;

const Mapping::RecordMap<SpecialEventForecast>& WireMapping(Mapping::Tag<SpecialEventForecast>) {
    using T = SpecialEventForecast;
    // Rules is optional because a quiet day has none. Products is a plain vector, empty on such a
    // day, and is the one marked NotNull.
    static const auto map = Mapping::RecordMap<T>().Add<&T::Day>("Day").Add<&T::Rules>("Rules").Add<&T::Products>(
        "Products", FieldRule::NotNull);
    return map;
}

const Mapping::RecordMap<SpecialEventState>& WireMapping(Mapping::Tag<SpecialEventState>) {
    using T = SpecialEventState;
    // The members marked NotNull are the plain strings and the vector. Rules and Forecast are
    // std::optional and stay unmarked, since an idle state has no rule and a state may have no
    // forecast.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Phase>("Phase")
                                .Add<&T::RunId>("RunId", FieldRule::NotNull)
                                .Add<&T::EventId>("EventId", FieldRule::NotNull)
                                .Add<&T::EndReason>("EndReason", FieldRule::NotNull)
                                .Add<&T::Day>("Day")
                                .Add<&T::Rules>("Rules")
                                .Add<&T::Forecast>("Forecast")
                                .Add<&T::Products>("Products", FieldRule::NotNull)
                                .Add<&T::ScheduleSeed>("ScheduleSeed")
                                .Add<&T::NextEventDay>("NextEventDay")
                                .Add<&T::TipDay>("TipDay")
                                .Add<&T::LastEventId>("LastEventId", FieldRule::NotNull)
                                .Add<&T::TipCents>("TipCents");
    return map;
}

const Mapping::RecordMap<SpecialTipFeedback>& WireMapping(Mapping::Tag<SpecialTipFeedback>) {
    using T = SpecialTipFeedback;
    static const auto map = Mapping::RecordMap<T>().Add<&T::StationId>("StationId").Add<&T::Cents>("Cents");
    return map;
}

const Mapping::RecordMap<StartSpecialEventRequest>& WireMapping(Mapping::Tag<StartSpecialEventRequest>) {
    using T = StartSpecialEventRequest;
    static const auto map = Mapping::RecordMap<T>().Add<&T::RequestId>("RequestId").Add<&T::EventId>("EventId");
    return map;
}

const Mapping::RecordMap<StopSpecialEventRequest>& WireMapping(Mapping::Tag<StopSpecialEventRequest>) {
    using T = StopSpecialEventRequest;
    static const auto map = Mapping::RecordMap<T>().Add<&T::RequestId>("RequestId").Add<&T::RunId>("RunId");
    return map;
}

// Equality compares all four members, so one RequestId used by two players, or for both a start
// and a stop, gives distinct receipts.
const Mapping::RecordMap<SpecialEventReceipt>& WireMapping(Mapping::Tag<SpecialEventReceipt>) {
    using T = SpecialEventReceipt;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::Operation>("Operation")
                                .Add<&T::Target>("Target");
    return map;
}

const Mapping::RecordMap<SpecialEventSave>& WireMapping(Mapping::Tag<SpecialEventSave>) {
    using T = SpecialEventSave;
    // State and Receipts are optional but start engaged, so a default save holds an idle state and
    // an empty list rather than none.
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Sequence>("Sequence").Add<&T::State>("State").Add<&T::Receipts>("Receipts");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Shared
