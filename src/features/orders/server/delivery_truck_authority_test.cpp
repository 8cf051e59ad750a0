// The delivery truck fleet on a straight road: loading, driving, unloading, express take-overs, publication, the
// delivery gate and what happens without a road.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/orders/server/delivery_truck_authority.hpp"
#include "features/orders/server/testing/orders_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server::Testing {
namespace {

using Shared::DeliveryFleetState;
using Shared::DeliveryTruckPhase;
using Shared::DeliveryTruckState;

// The fake road's answer when no ClearanceOf is set: nothing stands ahead of the truck, so its
// clearance is unbounded.
constexpr float Inf = std::numeric_limits<float>::infinity();

// A straight road whose settings are public fields. The fixture and the fleet share one instance
// through a shared_ptr, so a test can move the stop, block the way or take the road away between
// steps, and the fleet meets the change at its next call.
class FakeRoad final : public IDeliveryTruckWorld {
public:
    bool Ready() override { return IsReady; }
    float StopDistance() override { return Stop; }
    float Length() override { return Total; }
    float Clearance(const DeliveryTruckState& truck) override {
        ++ClearanceQueries;
        return ClearanceOf ? ClearanceOf(truck) : Inf;
    }
    // Keeps the calls in order, so a test can check that consecutive stretches join up.
    void Sweep(float before, float after, bool express) override { Sweeps.push_back({before, after, express}); }
    std::string UnreadyReason() override { return Reason; }

    struct Swept {
        float Before;
        float After;
        bool Express;
    };
    bool IsReady = true;
    float Stop = 40.0f;
    float Total = 80.0f;
    std::function<float(const DeliveryTruckState&)> ClearanceOf;
    std::vector<Swept> Sweeps;
    std::string Reason;
    int ClearanceQueries = 0;
};

// The defaults satisfy the constructor's checks: 0 < 8 < 30 <= 60 and 8 <= 10 < 30. Tutorial
// differs from Normal on purpose of measurement: a truck that reaches 10 cannot be an ordinary
// one, which tops out at 8.
struct Rules {
    float Normal = 8.0f;
    float Express = 30.0f;
    std::int32_t Unload = 1000;
    std::int32_t Dispatch = 3000;
    float Tutorial = 10.0f;
};

class FleetTest : public ::testing::Test {
protected:
    explicit FleetTest(Rules rules = {}) : _rules(rules) {}

    void SetUp() override {
        // The fleet is built before Room.Activate, so its snapshot section and delivery gate are
        // in place when the room starts. The callback reads the Tutorial field when it is called,
        // so a test may still set it after SetUp.
        Fleet = std::make_unique<DeliveryTruckAuthority>(Room.Server, Room.Orders, Road, _rules.Normal, _rules.Express,
                                                         _rules.Unload, std::nullopt, _rules.Dispatch, _rules.Tutorial,
                                                         [this] { return Tutorial; });
        Fleet->Warning = [this](std::string_view line) { Log.emplace_back(line); };
        Room.Activate();
    }

    // One simulation step as the session runs it: the orders clock (which may queue a box), the fleet, one tick.
    AuthorityCommandOutcome Step(std::int32_t milliseconds = 100) {
        // This call sees the fleet as earlier steps published it: what Tick queues on the next
        // line is committed in Room.Tick. A box queued here is likewise committed after the fleet
        // has moved, so the fleet learns of it one step later.
        Room.Orders.AdvanceSimulation(milliseconds);
        Fleet->Tick(milliseconds);
        return Room.Tick();
    }
    // Steps until `done` holds (at most `limit` steps); false when it never did.
    bool StepUntil(const std::function<bool()>& done, int limit = 2000, std::int32_t milliseconds = 100) {
        // The condition is tested before stepping, so one that already holds costs no time, and
        // once more after the last step. With the defaults the limit is 2000 steps of 100 ms, or
        // 200 simulated seconds. Passing a condition that is always false runs exactly `limit`
        // steps.
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            Step(milliseconds);
        }
        return done();
    }
    // Looks in the published fleet, which can lag behind Working() between publications. The truck
    // is returned by value, so a result kept in a variable does not follow later steps.
    std::optional<DeliveryTruckState> Truck(std::int64_t id) const {
        // Capture returns a temporary; binding the loop to its Trucks member keeps that whole copy
        // alive until the loop ends.
        for (const auto& truck : Fleet->Capture().Trucks) {
            if (truck.Id == id) {
                return truck;
            }
        }
        return std::nullopt;
    }
    std::size_t Trucks() const { return Fleet->Capture().Trucks.size(); }
    // An express cart checkout of one box of milk by p1.
    void PlaceExpress(const std::string& request) {
        // The revision is read once and counted on by hand: the first edit expects r, the second r
        // + 1 and the checkout r + 2, as an accepted edit raises it by one. Another edit added
        // here must shift the later numbers.
        const auto revision = Room.Orders.Cart().Revision;
        // A failed ASSERT leaves just this helper; the calling test carries on and fails again at
        // its next check.
        ASSERT_TRUE(Room.SendCommand(OrdersWireContract::EditCartCommand,
                                     Shared::OrdersJson::Write(Shared::EditOrderCartRequest{
                                         request + ".a", revision, Shared::CartEditKind::AdjustQuantity, "milk", 1}))
                        .Accepted());
        ASSERT_TRUE(Room.SendCommand(OrdersWireContract::EditCartCommand,
                                     Shared::OrdersJson::Write(Shared::EditOrderCartRequest{
                                         request + ".e", revision + 1, Shared::CartEditKind::SetExpress, std::nullopt,
                                         0, true}))
                        .Accepted());
        // The checkout repeats the line and the express flag the two edits have put in the cart.
        // Its request id also names the shipment: "cart.x" from p1 rides as "p1:cart.x".
        const Shared::CheckoutCartRequest checkout{revision + 2, request, std::vector<Shared::CartLine>{{"milk", 1}},
                                                   true, 300};
        ASSERT_TRUE(
            Room.SendCommand(OrdersWireContract::CartCommand, Shared::OrdersJson::Write(checkout)).Accepted());
    }

    Rules _rules;
    // The second argument is the time until an order is due. At 0 an order is due at once, so with
    // a ready road the truck alone decides when its boxes arrive.
    OrdersRoom Room{100000, 0};
    std::shared_ptr<FakeRoad> Road = std::make_shared<FakeRoad>();
    std::unique_ptr<DeliveryTruckAuthority> Fleet;
    bool Tutorial = false;
    std::vector<std::string> Log;
};

TEST(DeliveryTruckRulesTest, InconsistentSpeedsOrTimesAreRefused) {
    struct Case {
        float Normal, Express;
        std::int32_t Unload, Dispatch;
        float Tutorial;
        std::int32_t Grace;
        bool Valid;
    };
    // The two valid rows sit on the limits: tutorial equal to normal (8), unloading of 1 ms,
    // express of exactly 60 with tutorial just below it at 59. The NAN row matters because
    // comparisons with NaN are false: a check that demands the range refuses it, while one that
    // looks for violations would let it pass.
    const Case cases[] = {
        {8, 30, 1000, 0, 8, 0, true},       {8, 60, 1, 30000, 59, 0, true},   {0, 30, 1000, 0, 8, 0, false},
        {8, 8, 1000, 0, 8, 0, false},       {8, 61, 1000, 0, 8, 0, false},    {8, 30, 1000, 0, 7, 0, false},
        {8, 30, 1000, 0, 30, 0, false},     {8, 30, 0, 0, 8, 0, false},       {8, 30, 1000, -1, 8, 0, false},
        {8, 30, 1000, 0, 8, -1, false},     {NAN, 30, 1000, 0, 8, 0, false},
    };
    for (const auto& c : cases) {
        // Constructing a fleet registers its snapshot section and installs its callbacks, so a
        // case gets a room of its own.
        OrdersRoom room;
        const auto make = [&] {
            DeliveryTruckAuthority fleet(room.Server, room.Orders, nullptr, c.Normal, c.Express, c.Unload,
                                         std::nullopt, c.Dispatch, c.Tutorial, nullptr, c.Grace);
        };
        if (c.Valid) {
            EXPECT_NO_THROW(make());
        } else {
            EXPECT_THROW(make(), Foundation::ArgumentError) << c.Normal << " " << c.Express << " " << c.Tutorial;
        }
    }
}

TEST_F(FleetTest, NormalOrdersGatherInTheWaitingTruckUntilItsDispatchTime) {
    ASSERT_TRUE(Room.Place("a", "milk", 1).Accepted());
    const auto loaded = Step();  // the waiting truck is made at clock 100 and leaves at 3100
    ASSERT_EQ(loaded.Commits.size(), 1u);
    ASSERT_EQ(Trucks(), 1u);
    EXPECT_EQ(Truck(1)->Phase, DeliveryTruckPhase::Waiting);
    // The departure time is fixed when the truck is made: clock 100 + dispatch 3000 = 3100.
    EXPECT_EQ(Truck(1)->DepartAt, 3100);
    for (int i = 0; i < 9; ++i) {
        Step();
    }
    ASSERT_TRUE(Room.Place("b", "ice", 1).Accepted());  // a second later
    Step();
    EXPECT_EQ(Trucks(), 1u);
    // Shipments are kept in loading order. The second one joins at clock 1100 without moving
    // DepartAt, which is why the truck still leaves at 3100 below.
    EXPECT_EQ(Truck(1)->Shipments, (std::vector<std::string>{"order.1", "order.2"}));
    ASSERT_TRUE(StepUntil([&] { return Truck(1)->Phase != DeliveryTruckPhase::Waiting; }));
    EXPECT_EQ(Fleet->Capture().Clock, 3100);
    EXPECT_EQ(Truck(1)->Phase, DeliveryTruckPhase::Arriving);
    EXPECT_FALSE(Truck(1)->Express);
}

TEST_F(FleetTest, AnotherFeaturesPlanQueuedOnEveryStepDoesNotStopTheFleet) {
    // Counted inside the commit action, so it counts the foreign plans that were really committed,
    // not those merely queued.
    int otherCommits = 0;
    const auto busyStep = [&] {
        // Queued ahead of the step, so the command queue already holds a plan when the fleet
        // ticks. A fleet that waited for an empty queue would never publish here.
        Room.Server.Commands().EnqueueSystemPlan(
            "other-feature", AuthorityCommandPlan::Accept([&] { ++otherCommits; },
                                                          {Protocol::DomainEventRecord{950, 1, "{}"}}));
        Step();
    };
    ASSERT_TRUE(Room.Place("a", "milk", 1).Accepted());
    busyStep();  // loaded at clock 100, leaves at 3100
    ASSERT_EQ(Trucks(), 1u);
    for (int i = 0; i < 100 && Truck(1)->Phase == DeliveryTruckPhase::Waiting; ++i) {
        busyStep();
    }
    EXPECT_EQ(Fleet->Capture().Clock, 3100);
    EXPECT_EQ(Truck(1)->Phase, DeliveryTruckPhase::Arriving);
    for (int i = 0; i < 300 && !Room.Orders.Orders()[0].Completed(); ++i) {
        busyStep();
    }
    EXPECT_TRUE(Room.Orders.Orders()[0].Completed());
    EXPECT_TRUE(Room.HasBox("order.1.box.1"));
    // Both clocks are given the same milliseconds in a step, so a tick the fleet had skipped would
    // leave its clock behind.
    EXPECT_EQ(Fleet->Working().Clock, Room.Orders.ElapsedMilliseconds());  // no step was lost
    // Reaching clock 3100 alone takes 31 steps, so more than 30 commits shows that the other
    // feature was not starved either.
    EXPECT_GT(otherCommits, 30);
}

TEST_F(FleetTest, ATruckUnloadsOnlyAfterTheUnloadingTimeAndLeavesAfterItsLastBox) {
    ASSERT_TRUE(Room.Place("a", "milk", 2).Accepted());
    ASSERT_TRUE(StepUntil([&] { return Trucks() == 1 && Truck(1)->Phase == DeliveryTruckPhase::Unloading; }));
    // StopAt is the fleet clock at which the truck came to stand; the unloading time counts from
    // there, not from the order's due time.
    const auto stopAt = Truck(1)->StopAt;
    EXPECT_FLOAT_EQ(Truck(1)->Distance, Road->Stop);
    EXPECT_EQ(Truck(1)->Speech, DeliveryTruckAuthority::SpeechUnloading);
    EXPECT_EQ(Room.Orders.Orders()[0].DeliveredBoxes, 0);
    ASSERT_TRUE(StepUntil([&] { return Room.Orders.Orders()[0].DeliveredBoxes == 1; }));
    EXPECT_GE(Fleet->Capture().Clock - stopAt, 1000);
    EXPECT_EQ(Truck(1)->Phase, DeliveryTruckPhase::Unloading);  // one box left
    ASSERT_TRUE(StepUntil([&] { return Room.Orders.Orders()[0].Completed(); }));
    // The last box was committed after the fleet's move in this same step, so the truck still
    // counts as unloading and departs on a later one.
    EXPECT_EQ(Truck(1)->Phase, DeliveryTruckPhase::Unloading);
    // The first half of the condition keeps Truck(1) from being dereferenced once the truck is
    // gone; the assertion after it then makes sure the departure itself was seen.
    ASSERT_TRUE(StepUntil([&] { return !Truck(1) || Truck(1)->Phase == DeliveryTruckPhase::Departing; }));
    ASSERT_TRUE(Truck(1));
    EXPECT_TRUE(Truck(1)->Shipments.empty());
    EXPECT_EQ(Truck(1)->Speech, DeliveryTruckAuthority::SpeechDeparting);
    ASSERT_TRUE(StepUntil([&] { return Trucks() == 0; }));
    EXPECT_TRUE(Room.HasBox("order.1.box.1"));
    EXPECT_TRUE(Room.HasBox("order.1.box.2"));
}

TEST_F(FleetTest, TrucksAccelerateBrakeAndAreSweptAlongTheRoad) {
    ASSERT_TRUE(Room.Place("a", "milk", 1).Accepted());
    ASSERT_TRUE(StepUntil([&] { return Trucks() == 1 && Truck(1)->Phase == DeliveryTruckPhase::Arriving; }));
    // Drops the sweeps made so far, so that exactly one more step must give exactly one entry.
    Road->Sweeps.clear();
    Step();
    ASSERT_EQ(Road->Sweeps.size(), 1u);
    EXPECT_FALSE(Road->Sweeps[0].Express);
    // Read from the working fleet, because the published one may skip steps and would show jumps
    // in speed.
    float speed = Fleet->Working().Trucks.at(0).Speed;
    float top = speed;
    ASSERT_TRUE(StepUntil([&] {
        const auto& truck = Fleet->Working().Trucks.at(0);
        // A step of 0.1 s may add at most 0.1 * 2.2 = 0.22 to the speed; 1e-4 allows for rounding.
        // EXPECT is needed here, as ASSERT works only in functions that return void.
        EXPECT_LE(truck.Speed, speed + 0.1f * DeliveryTruckAuthority::NormalAcceleration + 1e-4f);
        speed = truck.Speed;
        top = std::max(top, speed);
        return truck.Phase == DeliveryTruckPhase::Unloading;
    }));
    // The road is long enough for full speed: reaching 8 at 2.2 takes about 14.5 m and braking at
    // 7 about 4.6 m, well within the 40 m to the stop. A shorter Stop or a higher Normal could
    // break this check.
    EXPECT_FLOAT_EQ(top, _rules.Normal);
    EXPECT_EQ(Fleet->Working().Trucks.at(0).Speed, 0.0f);
    // Each stretch must begin where the one before ended; a gap would be a piece of road the truck
    // crossed without sweeping it.
    for (std::size_t i = 1; i < Road->Sweeps.size(); ++i) {
        EXPECT_FLOAT_EQ(Road->Sweeps[i].Before, Road->Sweeps[i - 1].After);
    }
}

TEST_F(FleetTest, ATruckKeepsItsDistanceBehindTheTruckAtTheStopAndSaysItIsHeldUp) {
    ASSERT_TRUE(Room.Place("a", "milk", 8).Accepted());
    ASSERT_TRUE(StepUntil([&] { return Trucks() == 1 && Truck(1)->Phase == DeliveryTruckPhase::Unloading; }));
    Room.RefuseDeliveries = true;  // the first truck stays at the stop
    ASSERT_TRUE(Room.Place("b", "ice", 1).Accepted());
    // A speed of 0 alone would also match a truck that has just left the waiting phase and not
    // moved yet, hence the distance check.
    ASSERT_TRUE(StepUntil([&] {
        const auto second = Truck(2);
        return second && second->Phase == DeliveryTruckPhase::Arriving && second->Speed == 0.0f &&
               second->Distance > 0.0f;
    }));
    // Runs a fixed 2 s more, enough for the truck to settle and for its position and speech to be
    // published.
    StepUntil([] { return false; }, 20);
    const auto second = Truck(2);
    ASSERT_TRUE(second);
    // The first truck stands at 40 m and the gap is 9 m, so the second comes to rest at 31 m.
    EXPECT_NEAR(second->Distance, Road->Stop - DeliveryTruckAuthority::FollowingDistance, 0.01f);
    EXPECT_EQ(second->Speech, DeliveryTruckAuthority::SpeechHeldUp);
}

TEST_F(FleetTest, TheRoadsClearanceHoldsNormalTrucksButNotExpressOnes) {
    Road->ClearanceOf = [](const DeliveryTruckState& truck) { return 10.0f - truck.Distance; };  // a car at 10 m
    ASSERT_TRUE(Room.Place("a", "milk", 1).Accepted());
    // 20 s in all: about 3 s go to waiting for the dispatch and the rest is ample for 10 m of
    // road.
    StepUntil([] { return false; }, 200);
    ASSERT_TRUE(Truck(1));
    EXPECT_EQ(Truck(1)->Phase, DeliveryTruckPhase::Arriving);
    EXPECT_NEAR(Truck(1)->Distance, 10.0f, 0.01f);
    EXPECT_EQ(Truck(1)->Speech, DeliveryTruckAuthority::SpeechHeldUp);

    bool askedForExpress = false;
    // The lambda also records whether the fleet ever asked on behalf of an express truck, which a
    // plain query count could not tell.
    Road->ClearanceOf = [&](const DeliveryTruckState& truck) {  // a negative clearance counts as 0
        askedForExpress = askedForExpress || truck.Express;
        return -5.0f;
    };
    Road->ClearanceQueries = 0;
    PlaceExpress("cart.x");
    Step();
    const auto fleet = Fleet->Working();
    ASSERT_EQ(fleet.Trucks.size(), 2u);
    const auto& express = fleet.Trucks[1];
    EXPECT_TRUE(express.Express);
    EXPECT_EQ(express.Shipments, std::vector<std::string>{"p1:cart.x"});
    // Loading and the first move happen in one step: an express truck has no dispatch time to wait
    // for.
    EXPECT_GT(express.Distance, 0.0f);
    EXPECT_GE(Road->ClearanceQueries, 1);  // asked for the normal truck only
    EXPECT_FALSE(askedForExpress);
    // The clearance of -5 must not push the standing truck backwards from its 10 m.
    EXPECT_NEAR(fleet.Trucks[0].Distance, 10.0f, 0.01f);
}

TEST_F(FleetTest, AnExpressTruckTakesOverTheShipmentsOfTheTrucksItReachesAndTheyFlyAway) {
    // Blocks the road at 20 m for normal trucks. The first stops there and the second 9 m behind
    // it at 11 m, which gives the express truck two trucks to reach one after the other.
    Road->ClearanceOf = [](const DeliveryTruckState& truck) { return std::max(0.0f, 20.0f - truck.Distance); };
    ASSERT_TRUE(Room.Place("a", "milk", 1).Accepted());
    ASSERT_TRUE(StepUntil([&] { return Trucks() == 1 && Truck(1)->Phase == DeliveryTruckPhase::Arriving; }));
    StepUntil([] { return false; }, 100);  // truck 1 waits at 20 m
    ASSERT_TRUE(Room.Place("b", "ice", 1).Accepted());
    ASSERT_TRUE(StepUntil([&] { return Truck(2).has_value() && Truck(2)->Phase == DeliveryTruckPhase::Arriving; }));
    StepUntil([] { return false; }, 100);  // truck 2 waits 9 m behind
    ASSERT_NEAR(Truck(2)->Distance, 11.0f, 0.01f);

    PlaceExpress("cart.x");
    ASSERT_TRUE(StepUntil([&] { return Truck(2)->Phase == DeliveryTruckPhase::Flying; }, 50));
    ASSERT_TRUE(StepUntil([&] { return Truck(1)->Phase == DeliveryTruckPhase::Flying; }, 50));
    const auto express = Truck(3);
    ASSERT_TRUE(express);
    // The order of the list is the order of the take-overs: its own shipment first, then that of
    // truck 2 met at 11 m, then that of truck 1 at 20 m.
    EXPECT_EQ(express->Shipments, (std::vector<std::string>{"p1:cart.x", "order.2", "order.1"}));
    EXPECT_EQ(express->Speech, DeliveryTruckAuthority::SpeechTakeover);
    const auto launched = Truck(1)->LaunchAt;
    EXPECT_TRUE(Truck(1)->Shipments.empty());
    EXPECT_EQ(Truck(1)->Speech, DeliveryTruckAuthority::SpeechKnockedOff);
    ASSERT_TRUE(StepUntil([&] { return !Truck(1); }));
    EXPECT_GE(Fleet->Capture().Clock - launched, DeliveryTruckAuthority::FlyingMilliseconds);
    // The clock compared is the published one, so the removal may be seen somewhat after the 6000
    // ms; the extra second leaves room for that.
    EXPECT_LT(Fleet->Capture().Clock - launched, DeliveryTruckAuthority::FlyingMilliseconds + 1000);
    ASSERT_TRUE(StepUntil([&] { return Room.Orders.CapturePendingOrders().empty(); }));  // all three come on truck 3
}

TEST_F(FleetTest, OnlyThePlayersFirstOrderInTheTutorialGetsTheTutorialTruck) {
    Tutorial = true;
    ASSERT_TRUE(Room.Place("a", "milk", 1).Accepted());
    Step();
    ASSERT_TRUE(Truck(1));
    EXPECT_TRUE(Truck(1)->Tutorial);
    EXPECT_EQ(Truck(1)->Phase, DeliveryTruckPhase::Arriving);  // no waiting
    EXPECT_TRUE(Fleet->Capture().TutorialDispatched);
    ASSERT_TRUE(StepUntil([&] { return Truck(1)->Speed >= _rules.Tutorial; }));
    EXPECT_FLOAT_EQ(Truck(1)->Speed, _rules.Tutorial);
    // The Tutorial field is still true here, so the eligibility callback alone does not decide:
    // the second order gets an ordinary waiting truck all the same.
    ASSERT_TRUE(Room.Place("b", "milk", 1).Accepted());
    Step();
    ASSERT_TRUE(Truck(2));
    EXPECT_FALSE(Truck(2)->Tutorial);
    EXPECT_EQ(Truck(2)->Phase, DeliveryTruckPhase::Waiting);
}

TEST_F(FleetTest, AnAutomaticFirstOrderOrAFinishedTutorialGetsNoTutorialTruck) {
    Tutorial = true;
    const Shared::PlaceOrderRequest automatic{"auto.1", "milk", 1, std::nullopt};
    // Runs the plan's commit action directly, without the command queue. The order therefore
    // exists before the step and, as the store's first, would get the tutorial truck if it were
    // not automatic.
    Room.Orders.PlanPlace("p1", &automatic, true).Commit()();  // order.1, bought automatically
    Step();
    ASSERT_TRUE(Truck(1));
    EXPECT_FALSE(Truck(1)->Tutorial);
    EXPECT_FALSE(Fleet->Capture().TutorialDispatched);

    OrdersRoom room;
    DeliveryTruckAuthority fleet(room.Server, room.Orders, Road, 8, 30, 1000, std::nullopt, 3000, 10,
                                 [] { return false; });
    room.Activate();
    ASSERT_TRUE(room.Place("a", "milk", 1).Accepted());
    // The same sequence as Step, written out because Step drives the fixture's own room and fleet.
    room.Orders.AdvanceSimulation(100);
    fleet.Tick(100);
    room.Tick();
    ASSERT_EQ(fleet.Capture().Trucks.size(), 1u);
    EXPECT_FALSE(fleet.Capture().Trucks[0].Tutorial);
    EXPECT_EQ(fleet.Capture().Trucks[0].Phase, DeliveryTruckPhase::Waiting);
}

TEST_F(FleetTest, AFleetWithTrucksIsPublishedEveryHalfSecondAndAnEmptyOneNever) {
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(Step().Commits.empty());
    }
    EXPECT_EQ(Fleet->Capture().Revision, 0u);
    EXPECT_EQ(Fleet->Capture().Clock, 0);  // with nothing to do, the clock still counts but nothing is published
    ASSERT_TRUE(Room.Place("a", "milk", 1).Accepted());
    Step();  // loading is a change
    // Taken after the loading has been published, so the count below covers the regular
    // publications alone.
    const auto revision = Fleet->Capture().Revision;
    int published = 0;
    for (int i = 0; i < 20; ++i) {  // 2 s of waiting for the dispatch: nothing changes
        published += static_cast<int>(Step().Commits.size());
    }
    // 20 steps of 100 ms make 2000 ms, and 2000 / 500 = 4. The truck, loaded at clock 2100, leaves
    // at 5100, so no change of phase adds a publication.
    EXPECT_EQ(published, 4);
    EXPECT_EQ(Fleet->Capture().Revision, revision + 4);
    EXPECT_EQ(Truck(1)->Phase, DeliveryTruckPhase::Waiting);
}

TEST_F(FleetTest, FleetEventsCarryTheWholeFleetAtTheNextRevision) {
    ASSERT_TRUE(Room.Place("a", "milk", 1).Accepted());
    const auto outcome = Step();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    ASSERT_EQ(outcome.Commits[0].Events.size(), 1u);
    const auto& event = *outcome.Commits[0].Events[0];
    EXPECT_EQ(event.TypeId, Shared::DeliveryTruckWire::Event);
    EXPECT_EQ(event.SchemaVersion, Shared::DeliveryTruckWire::Schema);
    const auto fleet = DeliveryFleetState::Decode(event.Payload.value_or(""));
    // Comparing the decoded payload with the whole captured fleet also covers the encoding: a
    // compared field lost on the way would show here.
    EXPECT_EQ(fleet, Fleet->Capture());
    EXPECT_EQ(fleet.Revision, 1u);
    // The orders save reaches the fleet through the CaptureTruck callback that the constructor
    // installed.
    EXPECT_EQ(Room.Orders.CaptureSave().Fleet, Fleet->Capture());
}

TEST_F(FleetTest, ADroppedPublicationIsLoggedAndPublishedAgain) {
    ASSERT_TRUE(Room.Place("a", "milk", 1).Accepted());
    // Swaps the commit action for one that throws the stale plan error, so the processor drops the
    // publication while the fleet itself has done nothing unusual.
    Room.Server.Commands().SetPlanAugmenter([](const AuthorityCommandPlan& plan) {
        return AuthorityCommandPlan::Accept(
            [] { throw Pellowick::Server::Commands::AuthorityStalePlanError("stale augmenter"); }, plan.Events());
    });
    // Tick is called directly instead of Step, to look at the pending mark between queueing the
    // plan and processing it.
    Fleet->Tick(100);
    ASSERT_TRUE(Fleet->PublicationPending());
    EXPECT_TRUE(Room.Tick().Commits.empty());
    EXPECT_FALSE(Fleet->PublicationPending());
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_NE(Log[0].find("stale augmenter"), std::string::npos);
    Room.Server.Commands().SetPlanAugmenter(nullptr);
    // The clock stands at 200 ms, short of the 500 ms for a regular publication, so a commit here
    // can come only from the remembered drop.
    Fleet->Tick(100);  // nothing changed since, but the dropped change is published now
    EXPECT_EQ(Room.Tick().Commits.size(), 1u);
    // The dropped attempt used up no revision: the first publication that commits is still number
    // 1.
    EXPECT_EQ(Fleet->Capture().Revision, 1u);
    EXPECT_EQ(Fleet->Capture().Trucks.size(), 1u);
}

TEST_F(FleetTest, WhileTheRoadIsNotReadyTrucksStandStillUntilTheGraceTimeHandsTheBoxesOut) {
    ASSERT_TRUE(Room.Place("a", "milk", 1).Accepted());
    ASSERT_TRUE(StepUntil([&] { return Trucks() == 1 && Truck(1)->Phase == DeliveryTruckPhase::Arriving; }));
    Road->IsReady = false;  // a transient loss says nothing
    const auto before = Fleet->Capture();
    // 100 steps are 10 s, well inside the default grace time of 30 s, so the box must still be
    // held back.
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(Step().Commits.empty());
    }
    EXPECT_EQ(Fleet->Capture(), before);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Room.Orders.Orders()[0].DeliveredBoxes, 0);
    // The grace time counts from the order's due time, not from the moment the road was lost.
    const auto due = Room.Orders.Orders()[0].DueMilliseconds;
    // 400 steps allow 40 s, enough to pass the 30 s of grace.
    ASSERT_TRUE(StepUntil([&] { return Room.Orders.Orders()[0].Completed(); }, 400));
    EXPECT_GE(Room.Orders.ElapsedMilliseconds() - due, DeliveryTruckAuthority::DefaultGraceMilliseconds);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_NE(Log[0].find("order.1 without a truck"), std::string::npos) << Log[0];
    EXPECT_TRUE(Room.HasBox("order.1.box.1"));

    Road->IsReady = true;  // the truck comes, finds nothing to unload and leaves
    ASSERT_TRUE(StepUntil([&] { return Trucks() == 0; }));
}

TEST(DeliveryTruckWorldTest, AStoreWithoutARoadSaysSoOnceAndStillReceivesItsPaidBoxes) {
    // Here an order is due 2000 ms after it is placed; with the fleet's grace time of 5000 ms the
    // box may come out at 7000 ms.
    OrdersRoom room(100000, 2000);
    std::vector<std::string> log;
    DeliveryTruckAuthority fleet(room.Server, room.Orders, nullptr, 8, 30, 1000, std::nullopt, 3000, 8, nullptr, 5000);
    fleet.Warning = [&](std::string_view line) { log.emplace_back(line); };
    room.Activate();
    ASSERT_TRUE(room.Place("a", "milk", 1).Accepted());
    // Read after the order was placed, so the later comparison shows that handing the box out
    // without a truck neither charges nor refunds anything.
    const auto cash = room.Cash();
    // 69 steps end at 6900 ms, one step short of the limit; the single step after the checks
    // reaches 7000 ms and releases the box.
    for (int i = 0; i < 69; ++i) {  // due at 2000 ms, handed out at 7000 ms
        room.Orders.AdvanceSimulation(100);
        fleet.Tick(100);
        room.Tick();
    }
    EXPECT_EQ(room.Orders.Orders()[0].DeliveredBoxes, 0);
    // One line after 69 ticks: the missing world is reported once, not on every tick.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("cannot run: the store has no delivery truck world"), std::string::npos) << log[0];
    room.Orders.AdvanceSimulation(100);
    fleet.Tick(100);
    room.Tick();
    EXPECT_EQ(room.Orders.Orders()[0].DeliveredBoxes, 1);
    EXPECT_EQ(room.Cash(), cash);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("order.1 without a truck 5000 ms"), std::string::npos) << log[1];
    EXPECT_TRUE(fleet.Capture().Trucks.empty());
}

TEST(DeliveryTruckRestoreTest, TheSavedFleetIsCheckedAndBecomesBothFleets) {
    OrdersRoom room;
    DeliveryTruckAuthority fleet(room.Server, room.Orders, nullptr, 8, 30, 1000, std::nullopt, 3000, 8);
    DeliveryFleetState saved;
    saved.Revision = 7;
    saved.Clock = 5000;
    // One above the highest truck id in the save, so the next truck gets an id that is not in use.
    saved.NextId = 3;
    DeliveryTruckState truck;
    truck.Id = 2;
    truck.Clock = 5000;
    truck.Phase = DeliveryTruckPhase::Departing;
    truck.Distance = 50.0f;
    saved.Trucks.push_back(truck);
    Shared::OrdersStoreSaveDto save;
    save.Fleet = saved;
    // The save goes in through the orders authority, which hands its fleet to the RestoreTruck
    // callback, so the test covers that link as well as the check.
    room.Orders.RestoreBeforeActivation(&save);
    EXPECT_EQ(fleet.Capture(), saved);
    EXPECT_EQ(fleet.Working(), saved);

    saved.Trucks[0].Shipments = {"order.9"};  // a departing truck carries nothing
    save.Fleet = saved;
    EXPECT_THROW(room.Orders.RestoreBeforeActivation(&save), Foundation::InvalidOperationError);
    // The refused save has replaced nothing: the fleet still holds the truck without shipments
    // from the first restore.
    EXPECT_EQ(fleet.Capture().Trucks[0].Shipments.size(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Server::Testing
