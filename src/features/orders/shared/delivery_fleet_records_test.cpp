// The delivery fleet's records: JSON, the truck and fleet checks and old single-truck records.

#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/errors.hpp"
#include "features/orders/shared/orders_json.hpp"

namespace Quorvane::Pellowick::Features::Orders::Shared {
namespace {

// Sets the clock to 500, the same value Fleet uses, because a fleet refuses a truck whose clock
// differs from its own. Fields not set here keep their defaults, which both checks accept, so a
// case only has to change what it tests.
DeliveryTruckState Truck(std::int64_t id, DeliveryTruckPhase phase, std::vector<std::string> shipments = {}) {
    DeliveryTruckState truck;
    truck.Id = id;
    truck.Phase = phase;
    truck.Shipments = std::move(shipments);
    truck.Clock = 500;
    return truck;
}

// Callers number their trucks 1 to n. NextId then comes out one above the highest id, as the fleet
// check demands: three trucks give 4, and no trucks give the default 1.
DeliveryFleetState Fleet(std::vector<DeliveryTruckState> trucks) {
    DeliveryFleetState fleet;
    fleet.Revision = 3;
    fleet.Clock = 500;
    // The size has to be read before the next lines move the vector away.
    fleet.NextId = static_cast<std::int64_t>(trucks.size()) + 1;
    fleet.Trucks = std::move(trucks);
    return fleet;
}

// Turns a decode into a comparable string: the error's message, or "valid" when nothing is thrown.
// Only InvalidOperationError is caught, so an exception of another type escapes and fails the
// test.
std::string Failure(const std::function<void()>& decode) {
    try {
        decode();
        return "valid";
    } catch (const Foundation::InvalidOperationError& error) {
        return error.what();
    }
}

// The decoded truck is dropped, since only acceptance or the message matters here. Writing the
// truck to JSON first lets out-of-range values reach the check the way real text would.
std::string DecodeTruck(const DeliveryTruckState& truck) {
    return Failure([&] { DeliveryTruckState::Decode(OrdersJson::Write(truck)); });
}

// Also compares the decoded fleet with the one written. A mismatch is recorded as a test failure
// of its own while the result still reads "valid"; a refused fleet throws before the comparison.
std::string DecodeFleet(const DeliveryFleetState& fleet) {
    return Failure([&] { EXPECT_EQ(DeliveryFleetState::Decode(OrdersJson::Write(fleet)), fleet); });
}

TEST(DeliveryFleetRecordsTest, TrucksAndFleetsRoundTripWithMemberNames) {
    // Nearly every member gets a value other than its default, so one lost in writing or reading
    // would show. 12.5 and 3.25 are exact in binary, which keeps their decimal text short and
    // stable.
    auto truck = Truck(1, DeliveryTruckPhase::Unloading, {"p1:cart.1"});
    truck.DepartAt = 900;
    truck.LaunchAt = 100;
    truck.Tutorial = true;
    truck.Revision = 4;
    truck.Express = true;
    truck.Distance = 12.5f;
    truck.Speed = 3.25f;
    truck.StopAt = 400;
    truck.Speech = 2;
    // Pins the member order as well as the names, and shows that Phase travels as a number, with
    // Unloading as 2.
    const std::string json =
        R"({"Id":1,"Shipments":["p1:cart.1"],"DepartAt":900,"LaunchAt":100,"Tutorial":true,"Revision":4,)"
        R"("Clock":500,"ShipmentId":"","Express":true,"Phase":2,"Distance":12.5,"Speed":3.25,"StopAt":400,"Speech":2})";
    EXPECT_EQ(OrdersJson::Write(truck), json);
    EXPECT_EQ(DeliveryTruckState::Decode(json), truck);
    const auto fleet = Fleet({truck});
    EXPECT_EQ(OrdersJson::Write(fleet),
              R"({"Revision":3,"Clock":500,"NextId":2,"TutorialDispatched":false,"Trucks":[)" + json + "]}");
    EXPECT_EQ(DeliveryFleetState::Decode(OrdersJson::Write(fleet)), fleet);
    // An empty object is a valid fleet, because missing members keep their defaults, including
    // NextId 1.
    EXPECT_EQ(DeliveryFleetState::Decode("{}"), DeliveryFleetState{});
}

TEST(DeliveryFleetRecordsTest, TheTruckCheckRefusesValuesOutsideTheirRanges) {
    const std::string invalid = "Invalid delivery truck state.";
    // Each case starts from a truck that passes and changes one field, so a refusal can only come
    // from that field. The first case changes nothing and proves the starting point.
    const auto with = [](auto change) {
        auto truck = Truck(1, DeliveryTruckPhase::Arriving);
        change(truck);
        return truck;
    };
    // Limits are tested on both sides. Floats near 1000 lie about 0.00006 apart, so 1000.001f is a
    // distinct value just over the limit. Idle passes here although the fleet check refuses it.
    const std::pair<DeliveryTruckState, std::string> cases[] = {
        {with([](auto&) {}), "valid"},
        {with([](auto& t) { t.Clock = -1; }), invalid},
        {with([](auto& t) { t.StopAt = -1; }), invalid},
        {with([](auto& t) { t.Phase = static_cast<DeliveryTruckPhase>(6); }), invalid},
        {with([](auto& t) { t.Phase = static_cast<DeliveryTruckPhase>(-1); }), invalid},
        {with([](auto& t) { t.Phase = DeliveryTruckPhase::Idle; }), "valid"},
        {with([](auto& t) { t.ShipmentId = std::string(300, 's'); }), "valid"},
        {with([](auto& t) { t.ShipmentId = std::string(301, 's'); }), invalid},
        {with([](auto& t) { t.Distance = 1000.0f; }), "valid"},
        {with([](auto& t) { t.Distance = 1000.001f; }), invalid},
        {with([](auto& t) { t.Distance = -0.001f; }), invalid},
        {with([](auto& t) { t.Speed = 60.0f; }), "valid"},
        {with([](auto& t) { t.Speed = 60.01f; }), invalid},
    };
    for (const auto& [truck, expected] : cases) {
        EXPECT_EQ(DecodeTruck(truck), expected) << OrdersJson::Write(truck);
    }
    // Texts that no truck record could be written as, so they are given raw. 1e999 is valid JSON
    // but too large for a float. All of them end in the same message.
    for (const auto* text : {"null", "{", "[]", R"({"ShipmentId":null})", R"({"Distance":1e999})",
                             R"({"Speed":"fast"})"}) {
        EXPECT_EQ(Failure([&] { DeliveryTruckState::Decode(text); }), invalid) << text;
    }
}

TEST(DeliveryFleetRecordsTest, TheFleetCheckRefusesBrokenFleets) {
    // Each waiting truck gets cargo named after its id, so a case with two of them cannot fail for
    // shared cargo instead of the loading batch.
    const auto waiting = [](std::int64_t id) { return Truck(id, DeliveryTruckPhase::Waiting, {"order." + std::to_string(id)}); };
    std::vector<DeliveryTruckState> thirtyTwo;
    for (int i = 1; i <= 32; ++i) {
        // Arriving rather than Waiting, since two waiting trucks would already be refused as a
        // loading batch.
        thirtyTwo.push_back(Truck(i, DeliveryTruckPhase::Arriving, {"order." + std::to_string(i)}));
    }
    auto thirtyThree = thirtyTwo;
    // The extra truck has no cargo and a fresh id, which leaves the count of 33 as the only reason
    // to refuse the fleet.
    thirtyThree.push_back(Truck(33, DeliveryTruckPhase::Arriving));
    std::vector<std::string> sixteen;
    for (int i = 0; i < 16; ++i) {
        sixteen.push_back("order." + std::to_string(i + 1));
    }
    auto seventeen = sixteen;
    seventeen.push_back("order.17");
    const auto fleetWith = [](auto change) {
        auto fleet = Fleet({Truck(1, DeliveryTruckPhase::Arriving, {"order.1"})});
        change(fleet);
        return fleet;
    };
    // An ordinary waiting truck is accepted in the cases below, so the Express flag alone causes
    // the refusal here, as Tutorial does in the next one.
    const auto expressWaiting = [&] {
        auto truck = waiting(1);
        truck.Express = true;
        return truck;
    }();
    const auto tutorialWaiting = [&] {
        auto truck = waiting(1);
        truck.Tutorial = true;
        return truck;
    }();
    const std::string fleetError = "Invalid delivery fleet";
    const std::string truckError = "Invalid fleet truck";
    // The messages also pin the order of the checks. The copied truck repeats both id and cargo,
    // yet the id error is expected, so ids are checked before ownership. With the fleet clock at
    // 500, a LaunchAt or StopAt of 501 lies in the future. An empty or 301-character shipment id
    // shares the duplicate cargo message.
    const std::pair<DeliveryFleetState, std::string> cases[] = {
        {Fleet(thirtyTwo), "valid"},
        {Fleet(thirtyThree), fleetError},
        {fleetWith([](auto& f) { f.Clock = -1; }), fleetError},
        {fleetWith([](auto& f) { f.NextId = 0; }), fleetError},
        {fleetWith([](auto& f) { f.NextId = 1; }), truckError},  // id not below NextId
        {fleetWith([](auto& f) { f.Trucks[0].Id = 0; }), truckError},
        {fleetWith([](auto& f) { f.Trucks.push_back(f.Trucks[0]), ++f.NextId; }), truckError},
        {fleetWith([](auto& f) { f.Trucks[0].Clock = 499; }), truckError},
        {fleetWith([](auto& f) { f.Trucks[0].DepartAt = -1; }), truckError},
        {fleetWith([](auto& f) { f.Trucks[0].LaunchAt = 501; }), truckError},
        {fleetWith([](auto& f) { f.Trucks[0].StopAt = 501; }), truckError},
        {fleetWith([](auto& f) { f.Trucks[0].Phase = DeliveryTruckPhase::Idle; }), truckError},
        {fleetWith([](auto& f) { f.Trucks[0].Speech = 5; }), "valid"},
        {fleetWith([](auto& f) { f.Trucks[0].Speech = 6; }), truckError},
        {fleetWith([](auto& f) { f.Trucks[0].Speech = -1; }), truckError},
        {fleetWith([&](auto& f) { f.Trucks[0].Shipments = sixteen; }), "valid"},
        {fleetWith([&](auto& f) { f.Trucks[0].Shipments = seventeen; }), truckError},
        {fleetWith([](auto& f) { f.Trucks[0].Distance = 2000.0f; }), "Invalid delivery truck state."},
        {Fleet({Truck(1, DeliveryTruckPhase::Departing)}), "valid"},
        {Fleet({Truck(1, DeliveryTruckPhase::Departing, {"order.1"})}), "Retired truck carries cargo"},
        {Fleet({Truck(1, DeliveryTruckPhase::Flying, {"order.1"})}), "Retired truck carries cargo"},
        {Fleet({waiting(1), Truck(2, DeliveryTruckPhase::Arriving, {"order.2"})}), "valid"},
        {Fleet({waiting(1), waiting(2)}), "Invalid loading batch"},
        {Fleet({expressWaiting}), "Invalid loading batch"},
        {Fleet({tutorialWaiting}), "Invalid loading batch"},
        {Fleet({Truck(1, DeliveryTruckPhase::Arriving, {"a"}), Truck(2, DeliveryTruckPhase::Unloading, {"a"})}),
         "Duplicate cargo ownership"},
        {Fleet({Truck(1, DeliveryTruckPhase::Arriving, {"a", "a"})}), "Duplicate cargo ownership"},
        {Fleet({Truck(1, DeliveryTruckPhase::Arriving, {""})}), "Duplicate cargo ownership"},
        {Fleet({Truck(1, DeliveryTruckPhase::Arriving, {std::string(300, 'x')})}), "valid"},
        {Fleet({Truck(1, DeliveryTruckPhase::Arriving, {std::string(301, 'x')})}), "Duplicate cargo ownership"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The index, counted from 0, is the only way to find the failing row, as the rows have no
        // names.
        EXPECT_EQ(DecodeFleet(cases[i].first), cases[i].second) << "case " << i;
    }
    // Null members and wrong types cannot come from a written fleet, so these are raw text. A null
    // Shipments list gives the fleet's truck error, while a null ShipmentId gives the single
    // truck's message. In the last text both clocks default to 0 and therefore agree.
    const std::pair<const char*, std::string> texts[] = {
        {"null", fleetError},
        {"{", fleetError},
        {R"({"Trucks":null})", fleetError},
        {R"({"NextId":"x"})", fleetError},
        {R"({"NextId":2,"Trucks":[null]})", "Missing truck"},
        {R"({"NextId":2,"Trucks":[{"Id":1,"Phase":1,"Shipments":null}]})", truckError},
        {R"({"NextId":2,"Trucks":[{"Id":1,"Phase":1,"ShipmentId":null}]})", "Invalid delivery truck state."},
        {R"({"NextId":2,"Trucks":[{"Id":1,"Phase":1}]})", "valid"},
    };
    for (const auto& [text, expected] : texts) {
        EXPECT_EQ(Failure([&] { DeliveryFleetState::Decode(text); }), expected) << text;
    }
}

TEST(DeliveryFleetRecordsTest, OldSingleTrucksBecomeFleets) {
    // With no old record the tutorial counts as not yet dispatched, unlike the idle truck below.
    EXPECT_EQ(DeliveryFleetState::FromLegacy(std::nullopt), DeliveryFleetState{});

    // An idle old truck adds no truck to the fleet, but its clock is kept and the tutorial counts
    // as dispatched. NextId stays 1 because no id was used.
    DeliveryTruckState idle;
    idle.Clock = 40;
    const auto fromIdle = DeliveryFleetState::FromLegacy(idle);
    EXPECT_TRUE(fromIdle.TutorialDispatched);
    EXPECT_TRUE(fromIdle.Trucks.empty());
    EXPECT_EQ(fromIdle.Clock, 40);
    EXPECT_EQ(fromIdle.NextId, 1);

    // A departing truck is kept as truck 1 but loses its cargo, since the fleet check refuses a
    // departing truck that carries any.
    auto departing = idle;
    departing.Phase = DeliveryTruckPhase::Departing;
    departing.ShipmentId = "order.3";
    const auto fromDeparting = DeliveryFleetState::FromLegacy(departing);
    ASSERT_EQ(fromDeparting.Trucks.size(), 1u);
    EXPECT_EQ(fromDeparting.Trucks[0].Id, 1);
    EXPECT_TRUE(fromDeparting.Trucks[0].Shipments.empty());
    EXPECT_EQ(fromDeparting.NextId, 2);
    // The converted fleet has to pass the same check as a decoded one, including the match between
    // truck and fleet clocks.
    EXPECT_EQ(DecodeFleet(fromDeparting), "valid");

    // Copied from the departing truck, so it still holds "order.3". Here the cargo moves into
    // Shipments and the old field is emptied.
    auto unloading = departing;
    unloading.Phase = DeliveryTruckPhase::Unloading;
    const auto fromUnloading = DeliveryFleetState::FromLegacy(unloading);
    EXPECT_EQ(fromUnloading.Trucks.at(0).Shipments, std::vector<std::string>{"order.3"});
    EXPECT_EQ(fromUnloading.Trucks.at(0).ShipmentId, "");
    EXPECT_EQ(DecodeFleet(fromUnloading), "valid");

    // The truck is idle and would add nothing to the fleet, yet its speed over 60 is still
    // refused: the check covers the whole record, not just trucks that are kept.
    auto broken = idle;
    broken.Speed = 61.0f;
    EXPECT_EQ(Failure([&] { DeliveryFleetState::FromLegacy(broken); }), "Invalid delivery truck state.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Shared
