// The customer walker on the navigation test store: orders from customer states, placement and retirement by
// customer commits, and the travel, reachability, waiting-walk and position answers of the customer world.

#include "features/customers/walking/navigation_customer_walker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/customers/walking/testing/walking_store_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {
namespace {

using Server::CustomerWorldPoint;
using Shared::CustomerActivityPhase;
using Shared::CustomerEntityChangeKind;
using Shared::CustomerEntityCommitDto;
using Shared::CustomerEntityStateDto;
namespace Points = Testing::StorePoints;

// Both the length of one step and the increment of the loops below, so Run(Frame) makes exactly
// one step.
constexpr double Frame = 1.0 / 60.0;

// Height is left out, so a walker that stands slightly above or below its point still counts as
// there. The first operand turns into double before the subtraction, so far-apart coordinates
// can't overflow an integer.
double HorizontalMillimeters(const CustomerWorldPoint& a, const CustomerWorldPoint& b) {
    return std::hypot(static_cast<double>(a.XMillimeters) - b.XMillimeters,
                      static_cast<double>(a.ZMillimeters) - b.ZMillimeters);
}

// The default seed is even, which the fixture's SpawnPoint sends to the west portal; a test that
// wants the east one passes an odd seed. Queue index, station, admission origin and interruption
// stay at the DTO's defaults until a test sets them.
CustomerEntityStateDto Customer(const std::string& id, CustomerActivityPhase phase, CustomerWorldPoint target,
                                std::uint64_t seed = 2) {
    CustomerEntityStateDto state;
    state.EntityId = id;
    state.VisualSeed = seed;
    state.Phase = phase;
    state.TargetXMillimeters = target.XMillimeters;
    state.TargetYMillimeters = target.YMillimeters;
    state.TargetZMillimeters = target.ZMillimeters;
    state.WalkSpeedMillimetersPerSecond = 1400;
    return state;
}

// The customer is optional because a Reset commit names none.
CustomerEntityCommitDto Commit(CustomerEntityChangeKind kind, std::optional<CustomerEntityStateDto> customer) {
    CustomerEntityCommitDto commit;
    commit.Kind = kind;
    commit.Customer = std::move(customer);
    return commit;
}

class NavigationCustomerWalkerTest : public ::testing::Test {
protected:
    // The parity of the seed picks the portal, so a placement shows which seed was used: 3 gives
    // the east portal, 2 the west one. The exit is the east portal for everyone.
    NavigationCustomerWalkerTest() {
        walker.SpawnPoint = [](std::uint64_t seed) -> std::optional<CustomerWorldPoint> {
            return seed % 2 == 1 ? Points::EastPortal : Points::WestPortal;
        };
        walker.ExitPoint = []() -> std::optional<CustomerWorldPoint> { return Points::EastPortal; };
    }

    // The world steps first, so the walker's tick sees the movement of the same frame. The seconds
    // are simulated time.
    void Run(double seconds) {
        for (double t = 0.0; t < seconds; t += Frame) {
            store.World.Step(Frame);
            walker.Tick(Frame);
        }
    }
    // Asks before it steps, so a customer already there answers true without moving. The limit
    // counts simulated seconds and turns a customer that is stuck into a failed assertion instead
    // of an endless loop.
    bool RunUntilArrived(const std::string& id, const CustomerWorldPoint& target, double seconds) {
        for (double t = 0.0; t < seconds; t += Frame) {
            if (walker.HasCustomerArrived(id, target)) {
                return true;
            }
            Run(Frame);
        }
        return false;
    }
    // A failed lookup marks the test as failed but doesn't stop it; the caller then measures from
    // whatever point the lookup left.
    CustomerWorldPoint PositionOf(const std::string& id) {
        CustomerWorldPoint point;
        EXPECT_TRUE(walker.TryGetCustomerPosition(id, point)) << id;
        return point;
    }

    // Declared before the walker, which is built on this store's world and has to be destroyed
    // before it.
    Testing::WalkingStore store;
    NavigationCustomerWalker walker{store.World};
};

TEST_F(NavigationCustomerWalkerTest, OrdersFollowThePhaseOfTheCustomer) {
    struct Case {
        CustomerActivityPhase Phase;
        std::int32_t QueueIndex;
        const char* Station;
        bool MayWalk;
        bool KeepQueueSlot;
        bool WaitingWithoutCheckout;
    };
    // The three WaitingForCheckout rows differ only in queue index and station. Index 0 keeps the
    // slot and stands; -1 without a station walks about as waiting without a checkout; -1 with a
    // station does neither and just stands. A queue index alone doesn't hold a slot:
    // GoingToCheckout with index 2 still walks.
    const std::vector<Case> cases = {
        {CustomerActivityPhase::Entering, -1, "checkout.initial", true, false, false},
        {CustomerActivityPhase::GoingToShelf, -1, "checkout.initial", true, false, false},
        {CustomerActivityPhase::InspectingShelf, -1, "checkout.initial", true, false, false},
        {CustomerActivityPhase::TakingProduct, -1, "checkout.initial", true, false, false},
        {CustomerActivityPhase::GoingToCheckout, 2, "checkout.initial", true, false, false},
        {CustomerActivityPhase::WaitingForCheckout, 0, "checkout.initial", false, true, false},
        {CustomerActivityPhase::WaitingForCheckout, -1, "", true, false, true},
        {CustomerActivityPhase::WaitingForCheckout, -1, "checkout.initial", false, false, false},
        {CustomerActivityPhase::Leaving, -1, "", true, false, false},
        {CustomerActivityPhase::Browsing, -1, "", false, false, false},
    };
    for (const Case& test : cases) {
        // Three different coordinates, one negative, so a swapped axis or a lost sign shows. The
        // order is in metres: 1500, 20 and -2500 mm become 1.5, 0.02 and -2.5, and the speed of
        // 1400 mm/s becomes 1.4.
        auto state = Customer("c", test.Phase, {1500, 20, -2500});
        state.QueueIndex = test.QueueIndex;
        state.CheckoutStationId = test.Station;
        const WalkOrder order = NavigationCustomerWalker::OrderOf(state);
        SCOPED_TRACE(static_cast<int>(test.Phase));
        EXPECT_EQ(order.MayWalk, test.MayWalk);
        EXPECT_EQ(order.KeepQueueSlot, test.KeepQueueSlot);
        EXPECT_EQ(order.WaitingWithoutCheckout, test.WaitingWithoutCheckout);
        EXPECT_FALSE(order.Interrupted);
        EXPECT_EQ(order.Target, Vec3(1.5f, 0.02f, -2.5f));
        EXPECT_FLOAT_EQ(order.Speed, 1.4f);
    }
    // Interruption is a flag of its own beside the phase, so it is checked apart from the table,
    // whose rows all leave it unset.
    auto down = Customer("c", CustomerActivityPhase::GoingToShelf, {});
    down.IsInterrupted = true;
    EXPECT_TRUE(NavigationCustomerWalker::OrderOf(down).Interrupted);
}

TEST_F(NavigationCustomerWalkerTest, CommitsPlaceWalkAndRetireTheirCustomers) {
    auto spawned = Customer("spawned", CustomerActivityPhase::Entering, Points::Entry, 3);
    auto street = Customer("street", CustomerActivityPhase::Entering, Points::Entry);
    // An admission origin goes before the spawn point: the even default seed would put this
    // customer at the west portal, x -13000, but it has to appear at x -9000.
    street.AdmissionOrigin = Shared::CustomerAdmissionOriginDto{"pedestrian-1", 9, -9000, 0, -2000};
    const auto restored = Customer("restored", CustomerActivityPhase::GoingToShelf, Points::ShelfPoint(1, 2));
    walker.Apply(Commit(CustomerEntityChangeKind::Entered, spawned));
    walker.Apply(Commit(CustomerEntityChangeKind::Entered, street));
    walker.Apply(Commit(CustomerEntityChangeKind::Updated, restored));  // one not seen yet
    EXPECT_LT(HorizontalMillimeters(PositionOf("spawned"), Points::EastPortal), 50.0) << "the spawn point of its seed";
    EXPECT_LT(HorizontalMillimeters(PositionOf("street"), {-9000, 0, -2000}), 50.0) << "the pedestrian's place";
    EXPECT_LT(HorizontalMillimeters(PositionOf("restored"), Points::ShelfPoint(1, 2)), 50.0) << "at its target";
    Run(0.1);
    EXPECT_TRUE(walker.HasCustomerArrived("restored", Points::ShelfPoint(1, 2))) << "once its path is there";

    // Thirty seconds leave room for detours: from the east portal to the entry is about 13.5 m in
    // a straight line, or 9.6 s at 1.4 m/s.
    ASSERT_TRUE(RunUntilArrived("spawned", Points::Entry, 30.0));
    ASSERT_TRUE(RunUntilArrived("street", Points::Entry, 30.0));
    // The same DTO is changed and committed again, since a commit carries the whole state. Target
    // Y can stay, as the entry and the queue place both lie at 0.
    spawned.Phase = CustomerActivityPhase::GoingToCheckout;
    spawned.TargetXMillimeters = Points::QueuePoint(0).XMillimeters;
    spawned.TargetZMillimeters = Points::QueuePoint(0).ZMillimeters;
    walker.Apply(Commit(CustomerEntityChangeKind::Updated, spawned));
    EXPECT_FALSE(walker.HasCustomerArrived("spawned", Points::Entry)) << "a new target";
    ASSERT_TRUE(RunUntilArrived("spawned", Points::QueuePoint(0), 30.0));

    // Departed customers walk out and answer nothing more.
    walker.Apply(Commit(CustomerEntityChangeKind::Departed, street));
    // Starts at nonzero values, so the next checks prove that a failed lookup clears the point and
    // doesn't merely leave it alone.
    CustomerWorldPoint point{1, 1, 1};
    EXPECT_FALSE(walker.TryGetCustomerPosition("street", point));
    EXPECT_EQ(point, CustomerWorldPoint{});
    // This customer had reached the entry before it departed, so the answer is false because it is
    // gone, not because of where it stands.
    EXPECT_FALSE(walker.HasCustomerArrived("street", Points::Entry));
    EXPECT_TRUE(walker.Walking().IsRetiring("street"));

    // A snapshot keeps and updates the listed customers; the others walk out; a reset sends everyone out.
    auto queued = Customer("queued", CustomerActivityPhase::WaitingForCheckout, Points::QueuePoint(1));
    queued.QueueIndex = 1;
    // "restored" is missing from the list and so begins to walk out, while "queued" is new and is
    // placed straight at its target, queue place 1 at (-5800, 3100).
    walker.Rebuild({spawned, queued});
    EXPECT_TRUE(walker.Walking().Contains("spawned"));
    EXPECT_TRUE(walker.Walking().IsRetiring("restored"));
    EXPECT_LT(HorizontalMillimeters(PositionOf("queued"), Points::QueuePoint(1)), 50.0);
    walker.Apply(Commit(CustomerEntityChangeKind::Reset, std::nullopt));
    EXPECT_EQ(walker.Walking().ActiveCount(), 0u);
    // The four are street, restored, spawned and queued. No step has run since the first
    // departure, so none of them has reached the exit yet.
    EXPECT_EQ(walker.Walking().RetiringCount(), 4u);

    // Without an exit point departed customers vanish at once.
    walker.ExitPoint = nullptr;
    walker.Apply(
        Commit(CustomerEntityChangeKind::Entered, Customer("late", CustomerActivityPhase::Entering, Points::Entry)));
    // The departure finds its customer by id; the empty target in this DTO plays no part.
    walker.Apply(Commit(CustomerEntityChangeKind::Departed, Customer("late", CustomerActivityPhase::Leaving, {})));
    EXPECT_FALSE(walker.Walking().Contains("late"));
    EXPECT_FALSE(walker.Walking().IsRetiring("late"));
}

TEST_F(NavigationCustomerWalkerTest, TravelReachabilityAndWaitingWalksComeFromPublicPaths) {
    const CustomerWorldPoint backRoom{6000, 0, 15000};
    // Starts at -1, so a success has to write the distance; the refused query further down has to
    // set it to 0.
    std::int64_t distance = -1;
    ASSERT_TRUE(walker.TryGetTravelDistanceMillimeters(Points::WestPortal, Points::ShelfPoint(3, 3), distance));
    // The legs are 16950 and 12000 mm, so the straight line is about 20768 mm. The path must be
    // longer than that, yet below about 33228 mm, which a badly wandering route would exceed.
    const double straight = std::hypot(3950.0 + 13000.0, 9000.0 + 3000.0);
    EXPECT_GT(static_cast<double>(distance), straight) << "round by the door";
    EXPECT_LT(static_cast<double>(distance), straight * 1.6);
    EXPECT_FALSE(walker.TryGetTravelDistanceMillimeters(Points::Entry, backRoom, distance)) << "staff only";
    EXPECT_EQ(distance, 0);
    EXPECT_TRUE(walker.CanReachCheckout(Points::Entry, Points::QueuePoint(0)));
    EXPECT_FALSE(walker.CanReachCheckout(Points::Entry, backRoom));

    const CustomerWorldPoint origin{0, 0, 5000};
    std::set<std::pair<std::int32_t, std::int32_t>> seen;
    for (std::uint64_t seed = 40; seed < 46; ++seed) {
        CustomerWorldPoint point;
        ASSERT_TRUE(walker.TryGetWaitingWalkPoint(origin, seed, 4.0, point)) << seed;
        // The radius is passed in metres and the points are in millimetres; 300 mm of slack is
        // allowed beyond the 4 m.
        EXPECT_LE(HorizontalMillimeters(point, origin), 4000.0 + 300.0);
        // A search radius of one centimetre only finds the mesh if the point already lies on it,
        // in an area open to customers.
        EXPECT_TRUE(
            store.World.FindNearest(NavigationCustomerWalker::ToVec3(point), 0.01f, walker.Walking().PublicAreas())
                .has_value());
        CustomerWorldPoint again;
        ASSERT_TRUE(walker.TryGetWaitingWalkPoint(origin, seed, 4.0, again));
        EXPECT_EQ(again, point) << "the seed decides";
        seen.insert({point.XMillimeters, point.ZMillimeters});
    }
    // Six seeds have to give at least four different places, so up to two repeats are tolerated.
    EXPECT_GT(seen.size(), 3u);
    CustomerWorldPoint none{1, 1, 1};
    // A radius of zero is refused like one that is not a number, and the refusal clears the point.
    EXPECT_FALSE(walker.TryGetWaitingWalkPoint(origin, 1, 0.0, none));
    EXPECT_EQ(none, CustomerWorldPoint{});
    EXPECT_FALSE(walker.TryGetWaitingWalkPoint(origin, 1, std::nan(""), none));
    EXPECT_FALSE(walker.TryGetWaitingWalkPoint(backRoom, 1, 0.5, none)) << "no public floor there";

    CustomerWorldPoint unknown{1, 1, 1};
    EXPECT_FALSE(walker.TryGetCustomerPosition("nobody", unknown));
    EXPECT_EQ(unknown, CustomerWorldPoint{});
    EXPECT_FALSE(walker.HasCustomerArrived("nobody", origin));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Walking
