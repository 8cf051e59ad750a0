/*
 * Turns JSON text into delivery trucks and fleets, refusing text that breaks the fleet's rules,
 * and converts a single stored truck into a fleet. Decoding a fleet goes from the outside in: its
 * own counters first, then each truck alone, then each truck against the counters, and last the
 * rules that span trucks. The later steps rely on the earlier ones, since a truck's id and clock
 * are compared with the fleet's NextId and Clock. A broken rule throws, so callers get a complete
 * fleet or none.
 */
#include "features/orders/shared/delivery_fleet_records.hpp"

#include <cmath>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Orders::Shared {
namespace {

constexpr std::string_view InvalidTruck = "Invalid delivery truck state.";
constexpr std::string_view InvalidFleet = "Invalid delivery fleet";
constexpr std::string_view InvalidFleetTruck = "Invalid fleet truck";

// Being noreturn, it lets callers go on below a failed test as if the test had passed, with no
// return of their own.
[[noreturn]] void Fail(std::string_view message) { throw Foundation::InvalidOperationError(std::string(message)); }

// A missing member gives false: only an explicit null counts.
bool IsNullMember(const Json::Value& object, std::string_view name) {
    const auto* member = object.Find(name);
    return member != nullptr && member->IsNull();
}

// Both ends are allowed; NaN and the infinities are refused.
bool InRange(float value, float maximum) { return std::isfinite(value) && value >= 0.0f && value <= maximum; }

// The truck check on a record already read.
void CheckTruck(const DeliveryTruckState& truck) {
    // Taken as a number so that a phase outside the enum can be caught by the range test below.
    const auto phase = static_cast<std::int32_t>(truck.Phase);
    if (truck.Clock < 0 || truck.StopAt < 0 || phase < 0 || phase > 5 ||
        Foundation::Text::Utf16Length(truck.ShipmentId) > DeliveryTruckState::MaximumShipmentIdLength ||
        !InRange(truck.Distance, 1000.0f) || !InRange(truck.Speed, 60.0f)) {
        Fail(InvalidTruck);
    }
}

// A truck read from a JSON value: null, a null ShipmentId or a member of the wrong kind fails the truck check.
DeliveryTruckState ReadTruck(const Json::Value& json) {
    // ShipmentId is tested for null by hand because its mapping entry carries no null rule.
    if (!json.IsObject() || IsNullMember(json, "ShipmentId")) {
        Fail(InvalidTruck);
    }
    DeliveryTruckState truck;
    std::string error;
    if (!Mapping::FromJsonValue(json, truck, error)) {
        Fail(InvalidTruck);
    }
    CheckTruck(truck);
    return truck;
}

Json::Value Parse(std::string_view text, std::string_view failure) {
    auto read = Json::Read(text);
    if (!read.Ok()) {
        Fail(failure);
    }
    // Root is dereferenced only here, after a failed read has already thrown.
    return std::move(*read.Root);
}

void CheckFleetTruck(const DeliveryFleetState& fleet, const DeliveryTruckState& truck, std::set<std::int64_t>& ids) {
    // Ids must lie below NextId, so the next number handed out cannot match a truck already
    // present: with NextId 4, ids 1 to 3 pass and 4 fails. Each truck's clock must equal the
    // fleet's, and LaunchAt and StopAt may not lie ahead of it, while DepartAt may. An Idle truck
    // has no place in a fleet. The set is shared across calls, which is how a repeated id is
    // noticed.
    if (truck.Id < 1 || truck.Id >= fleet.NextId || !ids.insert(truck.Id).second || truck.Clock != fleet.Clock ||
        truck.Shipments.size() > DeliveryTruckState::MaximumShipments || truck.DepartAt < 0 || truck.LaunchAt < 0 ||
        truck.Clock < truck.LaunchAt || truck.Clock < truck.StopAt || truck.Phase == DeliveryTruckPhase::Idle ||
        truck.Speech < 0 || truck.Speech > 5) {
        Fail(InvalidFleetTruck);
    }
}

}  // namespace

DeliveryTruckState DeliveryTruckState::Decode(std::string_view json) { return ReadTruck(Parse(json, InvalidTruck)); }

DeliveryFleetState DeliveryFleetState::Decode(std::string_view json) {
    const auto root = Parse(json, InvalidFleet);
    // A missing Trucks member is accepted and means no trucks; a null or any other non-array value
    // is refused.
    const auto* trucks = root.IsObject() ? root.Find("Trucks") : nullptr;
    if (!root.IsObject() || (trucks != nullptr && !trucks->IsArray())) {
        Fail(InvalidFleet);
    }
    // The fleet's own members first; the trucks are read one by one below.
    Json::Value counters = root;
    // Erased from a copy because the trucks pointer still points into root. Leaving the trucks out
    // here means each one goes through ReadTruck and its checks instead of being read in bulk.
    std::erase_if(counters.Members(), [](const Json::Member& member) { return member.Name == "Trucks"; });
    DeliveryFleetState fleet;
    std::string error;
    // The truck limit is tested before any truck is read, so an overlong list costs no further
    // work.
    if (!Mapping::FromJsonValue(counters, fleet, error) || fleet.Clock < 0 || fleet.NextId < 1 ||
        (trucks != nullptr && trucks->Items().size() > MaximumTrucks)) {
        Fail(InvalidFleet);
    }
    // Gives the loop an empty list to run over when Trucks is missing.
    static const std::vector<Json::Value> none;
    std::set<std::int64_t> ids;
    for (const auto& item : trucks != nullptr ? trucks->Items() : none) {
        if (item.IsNull()) {
            Fail("Missing truck");
        }
        auto truck = ReadTruck(item);
        // This test is made here and not in ReadTruck, so it applies to fleet trucks but not to a
        // truck decoded alone.
        if (IsNullMember(item, "Shipments")) {
            Fail(InvalidFleetTruck);
        }
        CheckFleetTruck(fleet, truck, ids);
        fleet.Trucks.push_back(std::move(truck));
    }

    std::size_t waiting = 0;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> owned;
    for (const auto& truck : fleet.Trucks) {
        // Trucks in these two phases must have an empty Shipments list, and they skip the loading
        // test below.
        const bool retired = truck.Phase == DeliveryTruckPhase::Departing || truck.Phase == DeliveryTruckPhase::Flying;
        if (retired) {
            if (!truck.Shipments.empty()) {
                Fail("Retired truck carries cargo");
            }
            continue;
        }
        // The counter rises only for Waiting trucks, as the phase test short-circuits. One such
        // truck may exist, and it may be neither Express nor Tutorial; a second brings the count
        // to 2 and fails.
        if (truck.Phase == DeliveryTruckPhase::Waiting && (++waiting > 1 || truck.Express || truck.Tutorial)) {
            Fail("Invalid loading batch");
        }
    }
    for (const auto& truck : fleet.Trucks) {
        for (const auto& shipment : truck.Shipments) {
            // One set covers the whole fleet, so a shipment listed twice fails whether on one
            // truck or on two. Empty and overlong ids end in the same error.
            if (shipment.empty() || Foundation::Text::Utf16Length(shipment) > DeliveryTruckState::MaximumShipmentIdLength ||
                !owned.insert(shipment).second) {
                Fail("Duplicate cargo ownership");
            }
        }
    }
    return fleet;
}

DeliveryFleetState DeliveryFleetState::FromLegacy(const std::optional<DeliveryTruckState>& truck) {
    DeliveryFleetState fleet;
    if (!truck) {
        return fleet;
    }
    // The truck did not necessarily come through Decode, so its ranges are checked again before
    // its values are used.
    CheckTruck(*truck);
    fleet.Clock = truck->Clock;
    fleet.TutorialDispatched = true;
    // An Idle truck leaves only its clock and the tutorial mark behind, because CheckFleetTruck
    // refuses that phase.
    if (truck->Phase == DeliveryTruckPhase::Idle) {
        return fleet;
    }
    auto converted = truck->Copy();
    converted.Id = 1;
    converted.Shipments.clear();
    // The single ShipmentId becomes the first entry of the list. A Departing truck comes over
    // without cargo, since Decode refuses cargo in that phase.
    if (truck->Phase != DeliveryTruckPhase::Departing && !truck->ShipmentId.empty()) {
        converted.Shipments.push_back(truck->ShipmentId);
    }
    converted.ShipmentId.clear();
    fleet.Trucks.push_back(std::move(converted));
    // Kept one above the id just given, as CheckFleetTruck requires.
    fleet.NextId = 2;
    return fleet;
}

const Mapping::RecordMap<DeliveryTruckState>& WireMapping(Mapping::Tag<DeliveryTruckState>) {
    using T = DeliveryTruckState;
    // Serves both a lone truck, which names its cargo in ShipmentId, and a fleet truck, which
    // lists it in Shipments.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("Id")
                                .Add<&T::Shipments>("Shipments")
                                .Add<&T::DepartAt>("DepartAt")
                                .Add<&T::LaunchAt>("LaunchAt")
                                .Add<&T::Tutorial>("Tutorial")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Clock>("Clock")
                                .Add<&T::ShipmentId>("ShipmentId")
                                .Add<&T::Express>("Express")
                                .Add<&T::Phase>("Phase")
                                .Add<&T::Distance>("Distance")
                                .Add<&T::Speed>("Speed")
                                .Add<&T::StopAt>("StopAt")
                                .Add<&T::Speech>("Speech");
    return map;
}

const Mapping::RecordMap<DeliveryFleetState>& WireMapping(Mapping::Tag<DeliveryFleetState>) {
    using T = DeliveryFleetState;
    // Trucks is listed here although Decode strips it before using this map and reads the trucks
    // itself.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Clock>("Clock")
                                .Add<&T::NextId>("NextId")
                                .Add<&T::TutorialDispatched>("TutorialDispatched")
                                .Add<&T::Trucks>("Trucks");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Orders::Shared
