#pragma once

// The delivery truck fleet's records (event 341, snapshot section 451, and the
// "fleet" of save section 102). JSON names are the member names, in order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/orders/shared/orders_wire_contract.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Orders::Shared {

namespace Mapping = Networking::Protocol::Mapping;

struct DeliveryTruckState {
    static constexpr std::size_t MaximumShipments = 16;
    static constexpr std::size_t MaximumShipmentIdLength = 300;  // UTF-16 units

    std::int64_t Id = 0;
    std::vector<std::string> Shipments;
    std::int64_t DepartAt = 0;
    std::int64_t LaunchAt = 0;
    bool Tutorial = false;
    std::uint64_t Revision = 0;  // publication counter of the old single-truck record
    std::int64_t Clock = 0;
    std::string ShipmentId;  // cargo of the old single-truck record; "" in a fleet
    bool Express = false;
    DeliveryTruckPhase Phase = DeliveryTruckPhase::Idle;
    float Distance = 0.0f;  // metres, 0 to 1000
    float Speed = 0.0f;     // metres per second, 0 to 60
    std::int64_t StopAt = 0;
    std::int32_t Speech = 0;  // 0 to 5

    friend bool operator==(const DeliveryTruckState&, const DeliveryTruckState&) = default;

    DeliveryTruckState Copy() const { return *this; }
    // Reads and checks one truck; InvalidOperationError "Invalid delivery truck state." for text that is not a
    // truck (null, malformed, null ShipmentId), a negative Clock or StopAt, an undefined Phase, a ShipmentId longer
    // than 300 characters, or a Distance or Speed out of range or not finite.
    static DeliveryTruckState Decode(std::string_view json);
};

struct DeliveryFleetState {
    static constexpr std::size_t MaximumTrucks = 32;

    std::uint64_t Revision = 0;
    std::int64_t Clock = 0;
    std::int64_t NextId = 1;
    bool TutorialDispatched = false;
    std::vector<DeliveryTruckState> Trucks;

    friend bool operator==(const DeliveryFleetState&, const DeliveryFleetState&) = default;

    DeliveryFleetState Copy() const { return *this; }
    // Reads and checks a fleet; InvalidOperationError "Invalid delivery fleet", "Missing truck", the truck check's
    // message, "Invalid fleet truck", "Retired truck carries cargo", "Invalid loading batch" or "Duplicate cargo
    // ownership".
    static DeliveryFleetState Decode(std::string_view json);
    // The fleet of an old single-truck record (none: an empty fleet). The truck check's error stands.
    static DeliveryFleetState FromLegacy(const std::optional<DeliveryTruckState>& truck);
};

const Mapping::RecordMap<DeliveryTruckState>& WireMapping(Mapping::Tag<DeliveryTruckState>);
const Mapping::RecordMap<DeliveryFleetState>& WireMapping(Mapping::Tag<DeliveryFleetState>);

}  // namespace Quorvane::Pellowick::Features::Orders::Shared
