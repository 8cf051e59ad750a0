#pragma once

// The special event records that travel as JSON: the development commands, the receipts that make them
// idempotent, the saved form, and the JSON mapping of the state, its forecast, the tip feedback and the rule rows
// they carry (field names as the records name them, in that order).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"
#include "features/events/shared/event_day_rules.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

struct StartSpecialEventRequest {
    std::string RequestId;
    std::string EventId;
};

struct StopSpecialEventRequest {
    std::string RequestId;
    std::string RunId;
};

struct SpecialEventReceipt {
    std::string PlayerId;
    std::string RequestId;
    std::string Operation;  // "start" or "stop"
    std::string Target;     // the event id started or the run id stopped

    friend bool operator==(const SpecialEventReceipt&, const SpecialEventReceipt&) = default;
};

struct SpecialEventSave {
    std::int64_t Sequence = 0;  // the number of the last run started
    std::optional<SpecialEventState> State = SpecialEventState{};
    std::optional<std::vector<SpecialEventReceipt>> Receipts = std::vector<SpecialEventReceipt>{};

    friend bool operator==(const SpecialEventSave&, const SpecialEventSave&) = default;
};

const Mapping::RecordMap<SpecialEventForecast>& WireMapping(Mapping::Tag<SpecialEventForecast>);
const Mapping::RecordMap<SpecialEventState>& WireMapping(Mapping::Tag<SpecialEventState>);
const Mapping::RecordMap<SpecialTipFeedback>& WireMapping(Mapping::Tag<SpecialTipFeedback>);
const Mapping::RecordMap<StartSpecialEventRequest>& WireMapping(Mapping::Tag<StartSpecialEventRequest>);
const Mapping::RecordMap<StopSpecialEventRequest>& WireMapping(Mapping::Tag<StopSpecialEventRequest>);
const Mapping::RecordMap<SpecialEventReceipt>& WireMapping(Mapping::Tag<SpecialEventReceipt>);
const Mapping::RecordMap<SpecialEventSave>& WireMapping(Mapping::Tag<SpecialEventSave>);

}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Shared

namespace Quorvane::Pellowick::DataTables {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// The rule rows as the special event state carries them.
const Mapping::RecordMap<SpecialEventRuleData>& WireMapping(Mapping::Tag<SpecialEventRuleData>);
const Mapping::RecordMap<SpecialEventEffectData>& WireMapping(Mapping::Tag<SpecialEventEffectData>);
const Mapping::RecordMap<SpecialEventAtmosphereData>& WireMapping(Mapping::Tag<SpecialEventAtmosphereData>);
const Mapping::RecordMap<SpecialEventBusinessData>& WireMapping(Mapping::Tag<SpecialEventBusinessData>);

}  // namespace Quorvane::Pellowick::DataTables
