// The traffic and delivery truck wirings on a host: the road swept every step (one accepted hit a step, nobody
// hit by a car standing still, the trucks holding the cars back), road hits queued under a bounded cause whatever
// the actor id's length, the clock samples a device takes per authority and epoch, and the trucks' reach, launches,
// clearance and obstacles.

#include "session/store_day/wiring/traffic/traffic_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/text.hpp"
#include "session/store_day/testing/traffic_road_for_tests.hpp"
#include "session/store_day/wiring/delivery_truck/delivery_truck_wiring.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Traffic::Shared::TrafficWire;
using Networking::Protocol::EphemeralMessage;

using Testing::AddStreet;
using Testing::HostRoad;

// Two stages share one road. First both players stand 0.3 m ahead of moving cars, then the cars
// are stopped by hand with the players inside them. The second stage judges by Planned, because
// HitsQueued keeps its count from the first.
TEST(TrafficWiringTest, OneHitAStepAndACarStandingStillHitsNobody) {
    HostRoad road;
    ASSERT_NE(road.Road->Flow(), nullptr);
    const auto peers = road.PeerIds();
    ASSERT_GE(peers.size(), 2u);
    road.Bodies[peers[0]] = road.InFront(0, 0.3f);
    road.Bodies[peers[1]] = road.InFront(1, 0.3f);

    // Both cars would reach their player in this 50 ms step, so it is the limit of one hit a step,
    // not the distance, that leaves one player standing.
    road.Road->SweepTrafficPlayers(0, 50);
    ASSERT_EQ(road.Road->HitsQueued(), 1) << "two cars reach two players: one hit this step";
    const auto first = road.Planned.front();
    EXPECT_EQ(first.Dx, 1.0f);
    EXPECT_EQ(first.Dz, 0.0f);
    // 8 x 0.45 = 3.6 m lies inside the 1 to 4 m clamp, so this checks the product itself and not
    // one of its limits.
    EXPECT_FLOAT_EQ(first.Distance, 8.0f * 0.45f) << "knock-back from the faster of the speeds before and after";

    // The step starts at 50, where the previous one ended, so the road sees one unbroken clock.
    // With two entries in Down the second hit went to the other player, not to the first one
    // again.
    road.Road->SweepTrafficPlayers(50, 100);
    EXPECT_EQ(road.Road->HitsQueued(), 2) << "the other player is hit in the next step";
    EXPECT_EQ(road.Down.size(), 2u);

    // Both cars held up by a truck right ahead of them, standing still, each with a fresh player inside it.
    road.Down.clear();
    // Emptying the record here lets the check after the loop see just the plans made while the
    // cars stand still.
    road.Planned.clear();
    // This is a reference to the road's own cars: setting Speed below stops the real cars, not a
    // copy.
    auto& cars = road.Road->Flow()->Cars();
    std::vector<TrafficWiring::Obstacle> trucks;
    for (std::size_t lane = 0; lane < cars.size(); ++lane) {
        cars[lane].Speed = 0.0f;
        // The truck's centre is 7.5 m ahead and 3.0 m of that is its own half length (HalfX in the
        // next line), so its near end is 4.5 m from the point InFront measures from.
        const auto ahead = road.InFront(lane, 2.0f + 3.0f + 2.5f);
        trucks.push_back({ahead[0], ahead[1], ahead[2], 3.0f, 1.35f});
    }
    // The sweep asks this service for the trucks, so replacing it puts them on the road without
    // any delivery. The lambda refers to the local list, which has to outlive the sweeps below.
    road.Host.Store->Services().TruckObstacles = [&trucks] { return trucks; };
    road.Bodies[peers[0]] = road.InFront(0, 0.0f);
    road.Bodies[peers[1]] = road.InFront(1, 0.0f);
    // Plain auto makes a copy here, although cars is a reference; the comparison after the loop
    // needs the values from before the sweeps.
    const auto before = cars;
    // Twenty steps of 50 ms, from 100 to 1100: a full second in which a car that was not held back
    // would have time to pull away.
    for (std::int64_t clock = 100; clock < 1100; clock += 50) {
        road.Road->SweepTrafficPlayers(clock, clock + 50);
    }
    EXPECT_TRUE(road.Planned.empty()) << "a car standing still hits nobody, even a player inside it";
    for (std::size_t lane = 0; lane < cars.size(); ++lane) {
        // The comparison is exact on purpose: a held car must not creep forward at all, not even
        // by a rounding error.
        EXPECT_EQ(cars[lane].TravelMilliseconds, before[lane].TravelMilliseconds) << "held behind the truck";
    }
}

// The cause is the 12 characters of the prefix, the clock, a dash and 16 hex digits. With the
// 12-digit clock used here that makes 41 units for any id, far below the 128 checked.
TEST(TrafficWiringTest, ARoadHitIsQueuedUnderABoundedCauseWhateverTheIdsLength) {
    struct Case {
        const char* Name;
        std::string Id;
    };
    std::string wide;
    for (int i = 0; i < 128; ++i) {
        // 128 of these make 384 bytes but 128 UTF-16 units, so the case tells a limit counted in
        // units from one counted in bytes.
        wide += "\xE5\xBA\x97";  // one UTF-16 unit, three bytes
    }
    const std::vector<Case> cases = {
        {"a short id", "p2"},
        {"a 128-unit player id", std::string(128, 'a')},
        {"128 units of three bytes", wide},
    };
    HostRoad road;
    std::set<std::string> causes;
    std::int64_t clock = 315'360'000'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto cause = TrafficWiring::RoadHitCauseId(clock, c.Id);
        // rfind with position 0 can match at the very start and nowhere else, so this tests that
        // the cause begins with the prefix and the clock.
        EXPECT_EQ(cause.rfind("traffic-hit-" + std::to_string(clock) + "-", 0), 0u) << cause;
        EXPECT_LE(Foundation::Text::Utf16Length(cause), 128u);
        EXPECT_TRUE(causes.insert(cause).second) << "different actors, different causes";

        road.Bodies[c.Id] = {0.0f, 0.0f, -21.0f};
        const RoadActor actor{c.Id, false, {0.0f, 0.0f, -21.0f}};
        bool queued = false;
        EXPECT_NO_THROW(queued = road.Road->SubmitRoadHit(actor, 1.0f, 0.0f, 20.0f, clock));
        EXPECT_TRUE(queued);
        // 20 x 0.45 would be 9 m, so the upper limit decides.
        EXPECT_FLOAT_EQ(road.Planned.back().Distance, 4.0f) << "knock-back at most 4 m";
        // Submitting just queues the hit. Stepping the room gives the host time to work through
        // its commands, so that a cause it could not handle would show as a fault in the next
        // check.
        road.Room.StepFor(0.2);
        EXPECT_FALSE(road.Host.Server().Commands().IsFaulted());
        // A new clock value for each case sets the causes apart by their clock part as well as by
        // the hash.
        ++clock;
    }
    // 0.5 x 0.45 = 0.225 m, so the lower limit decides. The return value is ignored: the planned
    // distance is what counts here.
    road.Road->SubmitRoadHit({"slow", false, {}}, 1.0f, 0.0f, 0.5f, clock);
    EXPECT_FLOAT_EQ(road.Planned.back().Distance, 1.0f) << "knock-back at least 1 m";
    // The same clock and id have to give the same cause; a random part or a counter in it would
    // fail here.
    EXPECT_EQ(TrafficWiring::RoadHitCauseId(7, "p2"), TrafficWiring::RoadHitCauseId(7, "p2"));
}

// The fields are filled by position: sender, sequence, state type, schema, payload. The valid type
// and schema are built in, so a case that needs a wrong one changes the message afterwards.
EphemeralMessage Sample(std::uint64_t sequence, const std::string& authority, std::string payload) {
    return {authority, sequence, TrafficWire::Pose, TrafficWire::Schema, std::move(payload)};
}

// The cases run in order against one wiring, and each depends on the floor the earlier ones left,
// so moving or inserting a case changes what the later ones expect. No scene is bound: taking a
// sample needs no road.
TEST(TrafficWiringTest, ClockSamplesAreTakenAboveTheFloorOfTheirAuthorityAndEpoch) {
    Testing::StoreRoomOptions options;
    options.BindScene = false;
    Testing::StoreRoom room(options);
    auto& host = room.AddHost();
    TrafficWiring wiring(*host.Store);
    const std::string time = R"({"Milliseconds":1000,"Revision":1})";
    struct Case {
        const char* Name;
        EphemeralMessage Message;
        std::string Authority;
        std::uint32_t Epoch;
        bool Taken;
    };
    auto other = Sample(9, "host", time);
    // Any value other than TrafficWire::Pose serves here; the sequence 9 is above the floor, so
    // the state type is what gets the message refused.
    other.StateTypeId = 1210;
    // The floor goes 1, 2, stays at 2 through five refusals, then takes 3. It moves only after the
    // payload has been accepted, or the bad payloads would have used up sequence 3. A new epoch,
    // or a new authority within the same epoch, starts again at 1, and the step from 1 to 4 shows
    // that gaps are allowed.
    const std::vector<Case> cases = {
        {"the first sample", Sample(1, "host", time), "host", 1, true},
        {"the next", Sample(2, "host", time), "host", 1, true},
        {"a repeat", Sample(2, "host", time), "host", 1, false},
        {"another sender's", Sample(3, "guest1", time), "host", 1, false},
        {"another state type", other, "host", 1, false},
        {"not JSON: the floor stays", Sample(3, "host", "{"), "host", 1, false},
        {"a time out of range", Sample(3, "host", R"({"Milliseconds":-1,"Revision":1})"), "host", 1, false},
        {"the refused sequence, valid now", Sample(3, "host", time), "host", 1, true},
        {"a restarted host from sequence 1", Sample(1, "host", time), "host", 2, true},
        {"a new host from sequence 1", Sample(1, "host2", time), "host2", 2, true},
        {"its next", Sample(4, "host2", time), "host2", 2, true},
        {"no authority pinned", Sample(5, "", time), "", 0, false},
    };
    std::int64_t applied = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        wiring.ReceiveTraffic(c.Message, c.Authority, c.Epoch);
        applied += c.Taken ? 1 : 0;
        // Comparing the running count after each case shows a wrongly taken or refused sample at
        // the case that caused it.
        EXPECT_EQ(wiring.SamplesApplied(), applied);
    }
    // Epoch 2 and floor 4 come from the last accepted sample: the refused one with an empty
    // authority and epoch 0 must not reset them.
    EXPECT_EQ(wiring.ReceiveFloor().AuthorityEpoch(), 2u);
    EXPECT_EQ(wiring.ReceiveFloor().Floor(), 4u);
}

using Features::Orders::Shared::DeliveryTruckPhase;
using Features::Orders::Shared::DeliveryTruckState;

// Each truck gets the id 1, so a fleet built from several of these has repeated ids; the tests
// tell the trucks apart by distance and phase.
DeliveryTruckState TruckAt(float distance, DeliveryTruckPhase phase = DeliveryTruckPhase::Arriving) {
    DeliveryTruckState truck;
    truck.Id = 1;
    truck.Phase = phase;
    truck.Distance = distance;
    return truck;
}

// On this street a truck's x is its distance along the road minus 30, so a sweep from 10 to 11
// runs from x = -20 to x = -19. One player is moved around that step to find the edges of the
// reach.
TEST(DeliveryTruckWiringTest, ATruckReachesAPersonWithinItsStepAndLessThan1Point65MetresAside) {
    HostRoad road;
    auto& world = road.Trucks->World();
    EXPECT_TRUE(world.Ready());
    EXPECT_FLOAT_EQ(world.Length(), 60.0f);
    EXPECT_FLOAT_EQ(world.StopDistance(), 30.0f);
    const auto peer = road.PeerIds().front();
    struct Case {
        const char* Name;
        TrafficWiring::Position At;
        bool Hit;
    };
    // The truck steps from x = -20 to x = -19 along z = -21.
    const std::vector<Case> cases = {
        {"1.64 m aside", {-19.5f, 0.0f, -21.0f + 1.64f}, true},
        // The nearest single-precision z at least 1.65 m from the lane (-22.65f itself lies 1.6499996 m from it).
        {"1.65 m aside", {-19.5f, 0.0f, std::nextafter(-21.0f - 1.65f, -100.0f)}, false},
        {"3.3 m behind the step", {-23.3f, 0.0f, -21.0f}, true},
        {"3.4 m behind", {-23.4f, 0.0f, -21.0f}, false},
        {"3.3 m beyond it", {-15.7f, 0.0f, -21.0f}, true},
        {"3.4 m beyond", {-15.6f, 0.0f, -21.0f}, false},
        {"2.4 m above the road", {-19.5f, 2.4f, -21.0f}, true},
        {"2.5 m above", {-19.5f, 2.5f, -21.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case hits the same player, so the record of who is down is emptied first to give
        // every case a standing player.
        road.Down.clear();
        road.Planned.clear();
        road.Bodies[peer] = c.At;
        world.Sweep(10.0f, 11.0f, false);
        ASSERT_EQ(road.Planned.size(), c.Hit ? 1u : 0u);
        if (c.Hit) {
            EXPECT_EQ(road.Planned[0].Id, peer);
            EXPECT_FLOAT_EQ(road.Planned[0].Dx, 1.0f);
            EXPECT_FLOAT_EQ(road.Planned[0].Dz, 0.0f);
            EXPECT_FLOAT_EQ(road.Planned[0].Distance, 8.0f * 0.45f) << "the normal speed's knock-back";
        }
    }
    road.Down.clear();
    road.Planned.clear();
    // x = -20 is exactly where the truck stands at distance 10, so the missing movement is the one
    // thing that spares the player.
    road.Bodies[peer] = {-20.0f, 0.0f, -21.0f};
    world.Sweep(10.0f, 10.0f, false);
    EXPECT_TRUE(road.Planned.empty()) << "a truck that did not move reaches nobody";
    road.Trucks->UnbindScene();
    EXPECT_FALSE(world.Ready());
}

TEST(DeliveryTruckWiringTest, AnExpressTruckLaunchesTheCarsItsBodyOverlapsAndANormalOneNone) {
    HostRoad road;
    auto& cars = road.Road->Flow()->Cars();
    const auto& routes = road.Road->Flow()->Routes();
    ASSERT_EQ(cars.size(), 2u);
    const float eastX = routes[0].X(cars[0].TravelMilliseconds);
    const float westX = routes[1].X(cars[1].TravelMilliseconds);
    // The truck's step ends 3 m + the car's half length short of the eastbound car.
    const float end = eastX - 3.0f - routes[0].HalfLength + 30.0f;
    // The two sweeps that must launch nothing come first, because a launch changes the car's state
    // for the checks that follow.
    road.Trucks->World().Sweep(end - 1.0f, end, false);
    EXPECT_EQ(cars[0].AirborneUntil, 0) << "a normal truck launches nobody";
    road.Trucks->World().Sweep(end - 1.0f, end - 0.1f, true);
    EXPECT_EQ(cars[0].AirborneUntil, 0) << "beyond the reach";
    road.Trucks->World().Sweep(end - 1.0f, end, true);
    // No traffic sweep has run, so the launch is stamped 0 and the car stays in the air until 6000
    // on the traffic clock.
    EXPECT_EQ(cars[0].AirborneUntil, 6000);
    EXPECT_EQ(cars[0].LaunchAt, 0);
    EXPECT_FLOAT_EQ(cars[0].LaunchX, eastX);
    EXPECT_EQ(cars[0].Speed, 0.0f);
    EXPECT_EQ(cars[1].AirborneUntil, 0) << "the other lane is 4 m aside";
    // The truck ends at the very x of the westbound car, so the sideways distance alone keeps the
    // car on the road.
    road.Trucks->World().Sweep(westX + 30.0f - 1.0f, westX + 30.0f, true);
    EXPECT_EQ(cars[1].AirborneUntil, 0) << "still 4 m aside where the truck passes it";
}

TEST(DeliveryTruckWiringTest, TrucksStopShortOfCarsAndCrossingsAndAreObstaclesExceptWaitingOrFlying) {
    HostRoad road;
    auto& world = road.Trucks->World();
    auto& cars = road.Road->Flow()->Cars();
    const auto& east = road.Road->Flow()->Routes()[0];
    cars[1].AirborneUntil = 1;  // the westbound car is in the air
    const float carX = east.X(cars[0].TravelMilliseconds);
    // The truck's centre is 10 m behind the car's. Taking off its half length of 3 m, the car's
    // half length and the 3 m gap leaves the distance it may still drive.
    EXPECT_FLOAT_EQ(world.Clearance(TruckAt(carX - 10.0f + 30.0f)), 10.0f - 3.0f - east.HalfLength - 3.0f)
        << "3 m short of a lane car";
    cars[0].AirborneUntil = 1;
    // Infinity stands for nothing ahead to stop for: both cars are now in the air and nobody is on
    // a crossing yet.
    EXPECT_EQ(world.Clearance(TruckAt(carX - 10.0f + 30.0f)), std::numeric_limits<float>::infinity())
        << "cars in the air are no obstacle";
    road.Bodies[road.PeerIds().front()] = {-16.0f, 0.0f, -23.0f};  // on the western crossing
    // Distance 4 is x = -26, 10 m short of the crossing at -16. Less 3 m of truck, 0.4 m of
    // crossing half length and the 2.5 m gap, 4.1 m remain. The person stands 2 m aside of the
    // truck's lane but blocks the whole road.
    EXPECT_FLOAT_EQ(world.Clearance(TruckAt(4.0f)), 10.0f - 3.0f - 0.4f - 2.5f) << "2.5 m short of a crossing";

    Features::Orders::Shared::DeliveryFleetState fleet;
    for (const auto phase : {DeliveryTruckPhase::Arriving, DeliveryTruckPhase::Unloading, DeliveryTruckPhase::Waiting,
                             DeliveryTruckPhase::Departing, DeliveryTruckPhase::Flying}) {
        // The size is read before the truck is added, so the distances are 0, 10, 20, 30 and 40,
        // or x = -30, -20, -10, 0 and 10.
        fleet.Trucks.push_back(TruckAt(10.0f * static_cast<float>(fleet.Trucks.size()), phase));
    }
    const auto obstacles = DeliveryTruckWiring::FleetObstacles(fleet, *road.Trucks->Scene());
    ASSERT_EQ(obstacles.size(), 3u) << "waiting and flying trucks are off the road";
    // The gaps are the waiting truck at -10 and the flying one at 10; the others keep the fleet's
    // order.
    const std::vector<float> xs = {-30.0f, -20.0f, 0.0f};
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
        EXPECT_FLOAT_EQ(obstacles[i].X, xs[i]);
        EXPECT_FLOAT_EQ(obstacles[i].Z, -21.0f);
        EXPECT_EQ(obstacles[i].HalfX, 3.0f);
        EXPECT_EQ(obstacles[i].HalfZ, 1.35f);
    }
    EXPECT_TRUE(road.Trucks->DeliveryObstacles().empty()) << "no fleet authority on this wiring";
}

// The stages run in order on one wiring. A reason is given just when a gameplay scene was bound
// and had no trucks; with no scene bound the road is not ready either, but the reason stays empty.
TEST(DeliveryTruckWiringTest, TheRoadWaitsForTheGameplaySceneAndNamesAMissingTruckScene) {
    HostRoad road;  // its street, with its trucks, is bound already
    DeliveryTruckWiring trucks(*road.Host.Store);
    auto& world = trucks.World();
    Engine::EngineInstance bare(Engine::Testing::TestOptions());
    bare.Scenes().Register("Bare", [](Engine::Scene) {});
    bare.Start("Bare");
    StoreDaySceneContext nothing(bare, bare.Scenes().ActiveScene());
    auto street = road.Scene.Context();
    struct Stage {
        const char* Name;
        std::function<void()> Act;
        bool Ready;
        std::string Reason;
    };
    const Stage stages[] = {
        {"before any gameplay scene (a room's store before its window loads it)", [] {}, false, ""},
        {"a scene without trucks", [&] { trucks.BindScene(nothing); }, false, "no delivery truck scene"},
        {"the street's scene", [&] { trucks.BindScene(street); }, true, ""},
        {"the scene unbound", [&] { trucks.UnbindScene(); }, false, ""},
    };
    for (const auto& stage : stages) {
        stage.Act();
        EXPECT_EQ(world.Ready(), stage.Ready) << stage.Name;
        EXPECT_EQ(world.UnreadyReason(), stage.Reason) << stage.Name;
    }
}

// The whole path at once: the guest places the order, the host device draws the truck, and the
// guest's own replica shows the order completed.
TEST(DeliveryTruckWiringTest, InTheRunningStoreAnOrderArrivesWithATruck) {
    Testing::StoreRoomOptions options;
    // With the window's UI root, whose audio is bound only later.
    options.ExtendScene = [](Engine::Scene scene) {
        AddStreet(scene);
        Ui::UiSceneBuilders::BuildRoot(scene.CreateObject("UI"));
    };
    Testing::StoreRoom room(options);
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    room.PriceAndOpen(guest);
    auto scene = host.Engine->Scenes().ActiveScene();
    auto* trucks = scene.FindLastComponent<DeliveryTruckWiring::TruckScene>();
    ASSERT_NE(trucks, nullptr);
    // The UI root's audio comes after the scene was bound, as the window's settings bind it.
    auto* ui = scene.FindLastComponent<Ui::InGameUiRoot>();
    ASSERT_NE(ui, nullptr);
    Ui::Testing::RecordingAudio audio;
    ui->BindAudio(&audio);
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> cola;
    ASSERT_TRUE(guest.Store->Products()->TryGet("product.cola", cola));
    // The last argument is the cost of the one box in cents. The unit cost is widened to 64 bits
    // before the multiplication, so the product cannot overflow an int.
    ASSERT_TRUE(guest.Store->OrdersClient()->TryPlace(Testing::StoreRoom::NewRequestId(), "product.cola", 1,
                                                      std::int64_t{cola->UnitCostCents()} * cola->UnitsPerBox()));
    bool drawn = false;
    ASSERT_TRUE(room.StepUntil(
        [&] {
            // The room steps no rendered frames: one engine frame per step, where the wiring draws the trucks.
            host.Engine->Step(Testing::StoreRoom::FrameSeconds);
            // This remembers that a truck was seen at some step, since its view may be gone again
            // by the time the order completes.
            drawn = drawn || trucks->ViewCount() > 0;
            const auto orders = guest.Store->Orders()->Capture().Orders;
            return !orders.empty() && orders.front().Completed();
        },
        60.0));
    EXPECT_TRUE(drawn) << "the box came on a truck the host device drew";
    const auto horns = std::count_if(audio.Requests.begin(), audio.Requests.end(), [](const auto& request) {
        return request.SoundId == DeliveryTruckWiring::TruckScene::HornCue;
    });
    EXPECT_EQ(horns, 1) << "the truck sounds its horn once, on reaching the stop, through the UI root's audio";
    // The recorder is a local declared after the room and is destroyed before it, so the UI root
    // has to let go of its pointer first.
    ui->BindAudio(nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
