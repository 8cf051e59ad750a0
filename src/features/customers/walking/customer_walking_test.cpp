// Walkers on the navigation test store: arrival, the staff room, queue slots, knock-downs, obstacles dropped on
// walkers or walling them in, retiring walkers and walkers past the agent limit.

#include "features/customers/walking/customer_walking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/customers/walking/navigation_customer_walker.hpp"
#include "features/customers/walking/testing/walking_store_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {
namespace {

using Testing::StorePoints::QueuePoint;
using Testing::StorePoints::ShelfPoint;

// Step length in seconds: Run(0.1) makes about six steps, Run(5.0) about three hundred.
constexpr double Frame = 1.0 / 60.0;

// Distance on the floor plane, so a height difference between the mesh and a layout point does not
// fail a check.
float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

Vec3 At(const Server::CustomerWorldPoint& point) { return NavigationCustomerWalker::ToVec3(point); }

// Leaves the other fields at their defaults, which let the walker walk. The default of 1.4 m/s is
// the speed that the first test's time limit divides by.
WalkOrder To(Vec3 target, float speed = 1.4f) {
    WalkOrder order;
    order.Target = target;
    order.Speed = speed;
    return order;
}

// Names a target but forbids walking, so the walker stays where it was put.
WalkOrder StandAt(Vec3 target) {
    WalkOrder order = To(target);
    order.MayWalk = false;
    return order;
}

// The same pair of flags that OrderOf gives a customer with a queue index: MayWalk is off, yet
// KeepQueueSlot still brings the walker to its slot.
WalkOrder QueueAt(Vec3 target) {
    WalkOrder order = To(target);
    order.MayWalk = false;
    order.KeepQueueSlot = true;
    return order;
}

// `walking` holds on to `store.World`, so `store` must stay declared first: it is then built
// before the walkers and destroyed after them.
class CustomerWalkingTest : public ::testing::Test {
protected:
    explicit CustomerWalkingTest(int maxAgents = 256) : store(Testing::StoreSettings(maxAgents)) {}

    void Run(double seconds, const std::function<void()>& everyFrame = {}) {
        for (double t = 0.0; t < seconds; t += Frame) {
            // The world steps before the walkers tick, the order that NavigationCustomerWalker
            // asks of its callers too. The callback sees the result of both.
            store.World.Step(Frame);
            walking.Tick(Frame);
            if (everyFrame) {
                everyFrame();
            }
        }
    }
    // Runs until `done` holds, at most `seconds`; the time it took, or none.
    std::optional<double> RunUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += Frame) {
            // Asked before the step, so a condition that already holds returns 0.0 without moving
            // anything.
            if (done()) {
                return t;
            }
            store.World.Step(Frame);
            walking.Tick(Frame);
        }
        return std::nullopt;
    }
    // An unknown id gives a default pose instead of failing, so a test that depends on the walker
    // being there has to check that separately. Retiring walkers still have a pose.
    Vec3 PositionOf(const std::string& id) const { return walking.Pose(id).value_or(WalkerPose{}).Position; }
    bool Arrived(const std::string& id) const { return walking.Pose(id).value_or(WalkerPose{}).Arrived; }

    Testing::WalkingStore store;
    CustomerWalking walking{store.World};
};

TEST_F(CustomerWalkingTest, AWalkerWalksItsPathAndArrivesWithinTheToleranceOfItsResolvedTarget) {
    const auto& layout = store.Layout;
    walking.Add("a", layout.WestPortal, To(layout.MiddleAisleBack));
    EXPECT_TRUE(walking.Contains("a"));
    EXPECT_FALSE(walking.HasReachedTarget("a", layout.MiddleAisleBack));

    // The path is measured separately on the same public areas, so the time limit below follows
    // the layout instead of a fixed number of seconds.
    Engine::Navigation::NavigationPath path;
    ASSERT_EQ(store.World.FindPath(layout.WestPortal, layout.MiddleAisleBack, walking.PublicAreas(), path),
              Engine::Navigation::PathStatus::Complete);
    const auto took = RunUntil([&] { return walking.HasReachedTarget("a", layout.MiddleAisleBack); }, 60.0);
    ASSERT_TRUE(took.has_value()) << "never arrived";
    // Length over speed plus 1.5 s of slack: a 14 m path may take 10 + 1.5 = 11.5 s.
    EXPECT_LE(*took, path.Length / 1.4 + 1.5) << "walked at its speed";
    EXPECT_LE(glm::length(PositionOf("a") - layout.MiddleAisleBack), walking.ArrivalTolerance() + 0.001f);
    // A few more frames pass before the pose is read, as HasReachedTarget may turn true while the
    // walker is still coming to rest.
    Run(0.1);
    EXPECT_TRUE(Arrived("a"));
    EXPECT_FALSE(walking.Pose("a")->Moving);
    // The walker has not moved between these two questions. What differs is the target asked
    // about: 1 mm from the ordered one is the same target, 50 mm is another.
    EXPECT_TRUE(walking.HasReachedTarget("a", layout.MiddleAisleBack + Vec3(0.001f, 0.0f, 0.0f))) << "within 2 mm";
    EXPECT_FALSE(walking.HasReachedTarget("a", layout.MiddleAisleBack + Vec3(0.05f, 0.0f, 0.0f))) << "another target";
    const Vec3 standing = PositionOf("a");
    Run(5.0);
    // Compared exactly, so even a slight drift during the five seconds fails.
    EXPECT_EQ(PositionOf("a"), standing) << "an arrived walker stands";
    EXPECT_EQ(walking.Counters().Arrivals, 1);
    EXPECT_EQ(walking.Counters().WatchdogRetries, 0);

    // A target in the band the mesh keeps clear along a shelf is resolved onto the mesh within 0.3 m.
    ASSERT_FALSE(store.World.FindNearest(layout.BesideShelf, 0.01f, walking.PublicAreas()).has_value());
    // A new target must cancel the old arrival inside Apply itself, as no frame runs before the
    // next check.
    walking.Apply("a", To(layout.BesideShelf));
    EXPECT_FALSE(walking.HasReachedTarget("a", layout.BesideShelf));
    ASSERT_TRUE(RunUntil([&] { return walking.HasReachedTarget("a", layout.BesideShelf); }, 30.0));
    // Two allowances add up: the target may move up to 0.3 m to get onto the mesh, and the walker
    // may stop within the arrival tolerance of that resolved point.
    EXPECT_LE(glm::length(PositionOf("a") - layout.BesideShelf), 0.3f + walking.ArrivalTolerance());
    // A target off the mesh must not be mistaken for an agent off the mesh.
    EXPECT_EQ(walking.Counters().Recoveries + walking.Counters().WideRecoveries, 0);
}

TEST_F(CustomerWalkingTest, WalkersNeverEnterTheStaffRoomAndAStaffTargetIsNeverReached) {
    const auto& layout = store.Layout;
    // The volume is shrunk by 5 cm on each side, so a walker brushing the boundary does not count
    // as inside. Height is not looked at.
    const auto inStaffRoom = [&](Vec3 p) {
        const Vec3 low = layout.StaffVolume.Min() + Vec3(0.05f);
        const Vec3 high = layout.StaffVolume.Max() - Vec3(0.05f);
        return p.x > low.x && p.x < high.x && p.z > low.z && p.z < high.z;
    };
    walking.Add("strip", layout.WestPortal, To(layout.SideStripAtBackDoor));
    walking.Add("staff", layout.Door, To(layout.BackRoom));
    bool entered = false;
    // The flag accumulates over the frames, so a single frame inside the room fails the test even
    // if the walker leaves again.
    Run(40.0, [&] { entered |= inStaffRoom(PositionOf("strip")) || inStaffRoom(PositionOf("staff")); });
    EXPECT_FALSE(entered);
    EXPECT_TRUE(walking.HasReachedTarget("strip", layout.SideStripAtBackDoor)) << "went round by the street";
    EXPECT_FALSE(walking.HasReachedTarget("staff", layout.BackRoom));
    EXPECT_GT(walking.Counters().WatchdogRetries, 0) << "the unreachable walk is asked again";
    // TryRelocate accepts a point only with a complete public path to the target, and none leads
    // into the staff room. The walker is therefore retried but never moved.
    EXPECT_EQ(walking.Counters().Relocations, 0) << "no point reaches a staff target";
}

TEST_F(CustomerWalkingTest, AQueueSlotIsWalkedToKeptAndFollowedUp) {
    walking.Add("q", store.Layout.Door, QueueAt(At(QueuePoint(3))));
    ASSERT_TRUE(RunUntil([&] { return Arrived("q"); }, 30.0));
    EXPECT_LE(Horizontal(PositionOf("q"), At(QueuePoint(3))), walking.ArrivalTolerance() + 0.001f);
    const Vec3 slot = PositionOf("q");
    // Standing in a slot is not a stalled walk: the watchdog must not ask for the path again, as
    // the retry counter below confirms.
    Run(6.0);
    EXPECT_TRUE(Arrived("q"));
    EXPECT_EQ(PositionOf("q"), slot) << "waits in its slot";
    EXPECT_EQ(walking.Counters().WatchdogRetries, 0);

    walking.Apply("q", QueueAt(At(QueuePoint(2))));
    // Checked before any frame runs, so Apply itself must clear the arrival when the slot changes.
    EXPECT_FALSE(Arrived("q")) << "the queue moved up";
    ASSERT_TRUE(RunUntil([&] { return Arrived("q"); }, 10.0));
    EXPECT_LE(Horizontal(PositionOf("q"), At(QueuePoint(2))), walking.ArrivalTolerance() + 0.001f);

    // A customer that may not walk (browsing) stands where it is and counts as arrived there.
    walking.Apply("q", StandAt(At(ShelfPoint(0, 0))));
    const Vec3 standing = PositionOf("q");
    Run(2.0);
    EXPECT_EQ(PositionOf("q"), standing);
    EXPECT_TRUE(Arrived("q"));
}

TEST_F(CustomerWalkingTest, AKnockedDownWalkerIsHeldAndWalksOnOnceItIsUp) {
    const auto& layout = store.Layout;
    walking.Add("k", layout.WestPortal, To(layout.WestAisleBack));
    // Long enough to be under way, so that the knock-down interrupts a real walk.
    Run(3.0);
    WalkOrder down = To(layout.WestAisleBack);
    down.Interrupted = true;
    walking.Apply("k", down);
    // Taken right after Apply and compared exactly later: the walker must stop at once, without
    // gliding on.
    const Vec3 fallen = PositionOf("k");
    Run(2.0);
    EXPECT_EQ(PositionOf("k"), fallen);
    EXPECT_FALSE(walking.Pose("k")->Moving);
    // Asked about the very spot it lies on, so the refusal comes from being held and not from
    // distance.
    EXPECT_FALSE(walking.HasReachedTarget("k", fallen)) << "a held walker arrives nowhere";

    walking.Apply("k", To(layout.WestAisleBack));
    // No frame has run since Apply, so the recovery must happen within that call instead of
    // waiting for a tick.
    EXPECT_EQ(walking.Counters().Recoveries, 1) << "found again at once";
    ASSERT_TRUE(RunUntil([&] { return walking.HasReachedTarget("k", layout.WestAisleBack); }, 40.0));
}

TEST_F(CustomerWalkingTest, AWalkerUnderANewObstacleIsPutBackOnTheMesh) {
    // One case is solved by the first narrow search, the other only after failed tries have opened
    // the wide one.
    struct Case {
        const char* Name;
        Vec3 Half;
        bool Wide;  // beyond the first 0.3 m
    };
    const Vec3 spot(0.0f, 0.0f, 5.0f);
    int index = 0;
    // The small box reaches 2 cm from the spot, so free mesh remains close by. The large one
    // reaches at least 1.2 m, past both the 0.3 m search and the first wide radius of 1 m, so a
    // way out needs 2 m or more.
    for (const Case& test : std::vector<Case>{{"a small box beside it", {0.02f, 1.0f, 0.02f}, false},
                                              {"a large box over it", {1.2f, 1.0f, 1.5f}, true}}) {
        SCOPED_TRACE(test.Name);
        const std::string id = "o" + std::to_string(index++);
        // The counters run on across both cases, so each case compares differences from this copy.
        const CustomerWalkingCounters before = walking.Counters();
        walking.Add(id, spot, StandAt(spot));
        Run(0.5);
        // Centred 1 m up with a half height of 1 m, so the box stands on the floor.
        const auto obstacle = store.World.AddBoxObstacle(spot + Vec3(0.0f, 1.0f, 0.0f), test.Half);
        ASSERT_TRUE(obstacle.has_value());
        if (test.Wide) {
            // During this first second the narrow tries may fail, but they must neither move the
            // walker nor turn wide too early.
            Run(1.0);
            EXPECT_LE(Horizontal(PositionOf(id), spot), 0.01f) << "stands where the obstacle came";
            EXPECT_EQ(walking.Counters().WideRecoveries, before.WideRecoveries);
        }
        ASSERT_TRUE(RunUntil(
            [&] {
                return walking.Counters().Recoveries + walking.Counters().WideRecoveries >
                       before.Recoveries + before.WideRecoveries;
            },
            5.0))
            << "never put back";
        const Vec3 found = PositionOf(id);
        // The 1 cm radius makes this a test of standing on the public mesh, not merely near it.
        EXPECT_TRUE(store.World.FindNearest(found, 0.01f, walking.PublicAreas()).has_value());
        EXPECT_EQ(walking.Counters().WideRecoveries - before.WideRecoveries, test.Wide ? 1 : 0);
        if (test.Wide) {
            // Each failed try adds one, and the wide search opens once the walker's count reaches
            // the setting. With a setting of 3, three failures come first. A wide try can fail as
            // well, hence at least and not exactly.
            EXPECT_GE(walking.Counters().FailedRecoveries - before.FailedRecoveries,
                      walking.Settings().WideRecoveryAfterAttempts);
            // Half.x is the shorter half side, 1.2 against 1.5, so the bound holds whichever side
            // the walker came out on.
            EXPECT_GT(Horizontal(found, spot), test.Half.x) << "outside the box";
        } else {
            EXPECT_LE(Horizontal(found, spot), 0.3f);
        }
        // It walks on from there.
        walking.Apply(id, To(store.Layout.MiddleAisleBack));
        // Reaching a target afterwards shows that the warp left a working agent, not just a
        // correct position.
        ASSERT_TRUE(RunUntil([&] { return walking.HasReachedTarget(id, store.Layout.MiddleAisleBack); }, 30.0));
        walking.Remove(id);
        // The next case uses the same spot, so the box has to go first, and the world gets a few
        // steps without it.
        store.World.RemoveObstacle(*obstacle);
        Run(0.1);
    }
}

TEST_F(CustomerWalkingTest, AWalkerWalledInByObstaclesIsMovedToWhereItsTargetIsReachable) {
    const Vec3 spot(-6.0f, 0.0f, 6.0f);  // the west aisle between the wall and shelf A
    walking.Add("w", spot, StandAt(spot));
    Run(0.5);
    // Each box spans x from -8.15 to -3.35 and is 0.6 m deep. Together they leave a pocket from z
    // = 4.3 to z = 7.7 with the walker in its middle, still on the mesh.
    ASSERT_TRUE(store.World.AddBoxObstacle({-5.75f, 1.0f, 8.0f}, {2.4f, 1.0f, 0.3f}).has_value());
    ASSERT_TRUE(store.World.AddBoxObstacle({-5.75f, 1.0f, 4.0f}, {2.4f, 1.0f, 0.3f}).has_value());
    Run(0.1);
    Engine::Navigation::NavigationPath path;
    // Proves the enclosure before the walk is ordered. Without this, a gap beside a box would let
    // the walker simply walk out and the test would fail for an unclear reason.
    ASSERT_NE(store.World.FindPath(spot, store.Layout.MiddleAisleBack, walking.PublicAreas(), path),
              Engine::Navigation::PathStatus::Complete)
        << "walled in";

    // The walker only stood until now, so the time measured below begins with its first request
    // for a walk.
    walking.Apply("w", To(store.Layout.MiddleAisleBack));
    const auto relocated = RunUntil([&] { return walking.Counters().Relocations > 0; }, 12.0);
    ASSERT_TRUE(relocated.has_value());
    // Retries come one watchdog period apart, so the earliest relocation is period times retries:
    // 2 s and 3 retries would give 6 s. The 0.1 s allows for frame rounding.
    EXPECT_GE(*relocated, CustomerWalking::WatchdogSeconds * walking.Settings().WideRelocationAfterRetries - 0.1)
        << "only after the retries failed";
    EXPECT_EQ(walking.Counters().Recoveries + walking.Counters().WideRecoveries, 0) << "it was never off the mesh";
    ASSERT_TRUE(RunUntil([&] { return walking.HasReachedTarget("w", store.Layout.MiddleAisleBack); }, 30.0));
}

TEST_F(CustomerWalkingTest, RetiringWalkersWalkOutAndAreDroppedAtTheExitOrByTheBounds) {
    const auto& layout = store.Layout;
    // All four start at the door and leave in different ways: through the exit, by being admitted
    // again, by giving up, and at once.
    walking.Add("out", layout.Door, To(layout.Door));
    walking.Add("back", layout.Door, To(layout.Door));
    walking.Add("stuck", layout.Door, To(layout.Door));
    walking.Add("gone", layout.Door, To(layout.Door));
    ASSERT_EQ(store.World.AgentCount(), 4u);

    walking.Retire("gone", std::nullopt);
    EXPECT_FALSE(walking.IsRetiring("gone"));
    EXPECT_EQ(store.World.AgentCount(), 3u) << "without an exit a walker goes at once";

    bool concealed = false;
    // Reads the local flag by reference, so the test decides when a walker is out of sight.
    walking.IsConcealed = [&](Vec3) { return concealed; };
    walking.Retire("out", layout.EastPortal);
    walking.Retire("back", layout.EastPortal);
    // Public walkers cannot get into the back room, so this one never reaches its exit and has to
    // be dropped by the bounds.
    walking.Retire("stuck", layout.BackRoom);
    // Retiring takes the id out of the active walkers at once, while its agent goes on walking.
    EXPECT_FALSE(walking.Contains("out"));
    EXPECT_TRUE(walking.IsRetiring("out"));
    EXPECT_EQ(walking.RetiringCount(), 3u);
    EXPECT_FALSE(walking.HasReachedTarget("out", layout.EastPortal));

    Run(1.0);
    // The position passed here is the far portal, yet the walker must stay near the door:
    // readmission keeps the existing agent and does not place it anew.
    walking.Add("back", layout.WestPortal, To(layout.MiddleAisleBack));
    EXPECT_TRUE(walking.Contains("back")) << "admitted again: active where it is";
    EXPECT_LT(glm::length(PositionOf("back") - layout.Door), 2.0f);
    EXPECT_EQ(store.World.AgentCount(), 3u);

    ASSERT_TRUE(RunUntil([&] { return glm::length(PositionOf("out") - layout.EastPortal) < 0.2f; }, 30.0));
    Run(1.0);
    EXPECT_TRUE(walking.IsRetiring("out")) << "waits at the exit until it is out of sight";
    concealed = true;
    Run(0.1);
    EXPECT_FALSE(walking.IsRetiring("out"));

    const auto dropped = RunUntil([&] { return !walking.IsRetiring("stuck"); }, 40.0);
    ASSERT_TRUE(dropped.has_value());
    EXPECT_EQ(walking.RetiringCount(), 0u);
    // Counts "out" and "stuck". "gone" left without retiring and "back" became active again, which
    // is also the one agent that remains.
    EXPECT_EQ(walking.Counters().RetiredDropped, 2);
    EXPECT_EQ(store.World.AgentCount(), 1u);
}

TEST_F(CustomerWalkingTest, PosesAreFoundInAnyOrderAndNeverForAWalkerThatLeft) {
    const auto& layout = store.Layout;
    const std::vector<std::string> ids{"a", "b", "c", "d"};
    const std::vector<Vec3> places{layout.Door, layout.MiddleAisleBack, layout.BackRoom, layout.WestPortal};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        walking.Add(ids[i], places[i], StandAt(places[i]));
    }
    Run(0.2);
    // Every answer, asked forwards, backwards or skipping, matches the walker visited in place.
    auto agrees = [&](const std::vector<std::string>& order) {
        // Built afresh for each order from ForEachPose, which finds walkers without a lookup by
        // id, so it can serve as the reference for Pose.
        std::map<std::string, Vec3> visited;
        walking.ForEachPose(
            [&](std::string_view id, const WalkerPose& pose) { visited[std::string(id)] = pose.Position; });
        for (const auto& id : order) {
            const auto pose = walking.Pose(id);
            const auto found = visited.find(id);
            // Presence is compared too, so a pose for a walker that left fails just as a missing
            // one does.
            EXPECT_EQ(pose.has_value(), found != visited.end()) << id;
            if (pose && found != visited.end()) {
                EXPECT_EQ(pose->Position, found->second) << id;
            }
        }
    };
    // Covers repeats, steps back, skips, and "e", which was never added.
    agrees({"a", "b", "c", "d", "d", "c", "a", "c", "e", ""});
    (void)walking.Pose("b");
    // The lookup just before makes "b" the last id asked for, so an answer remembered from it
    // would show up as a stale pose. The same is tried with Retire and Clear below.
    walking.Remove("b");
    agrees({"b", "c", "a", "b"});
    (void)walking.Pose("c");
    walking.Retire("c", std::nullopt);
    agrees({"c", "d", "b"});
    (void)walking.Pose("d");
    walking.Clear();
    agrees({"d", "a"});
}

// With room for one agent, the first walker added takes it and the next has to move without one.
class CustomerWalkingAgentLimitTest : public CustomerWalkingTest {
protected:
    CustomerWalkingAgentLimitTest() : CustomerWalkingTest(1) {}
};

TEST_F(CustomerWalkingAgentLimitTest, PastTheAgentLimitAWalkerMovesStraightToItsTarget) {
    const Vec3 target(0.0f, 0.0f, 5.0f);
    walking.Add("a", store.Layout.Door, To(target));
    walking.Add("b", store.Layout.Door, To(target));
    EXPECT_EQ(store.World.AgentCount(), 1u);
    bool moved = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Collected over the frames, as Moving no longer holds once the walker has arrived.
            moved |= walking.Pose("b")->Moving;
            return walking.HasReachedTarget("b", target);
        },
        10.0));
    EXPECT_TRUE(moved);
    // Compared with the plain ArrivalDistance setting and not with ArrivalTolerance(), which the
    // tests of walkers with an agent use.
    EXPECT_LE(Horizontal(PositionOf("b"), target), walking.Settings().ArrivalDistance + 0.001f);
}

TEST(CustomerWalkingSettingsTest, SettingsOutsideTheirRangesAreRefused) {
    Testing::WalkingStore store;
    // Each edit spoils one field of otherwise default settings, so a refusal can be traced to that
    // field. NaN matters because every ordered comparison with it is false: a check such as `value
    // <= 0` alone would let it through.
    const std::vector<std::function<void(CustomerWalkingSettings&)>> edits = {
        [](CustomerWalkingSettings& s) { s.ArrivalDistance = 0.0f; },
        [](CustomerWalkingSettings& s) { s.Acceleration = -1.0f; },
        [](CustomerWalkingSettings& s) { s.TurnSpeedDegrees = NAN; },
        [](CustomerWalkingSettings& s) { s.TargetResolveRadius = 0.0f; },
        [](CustomerWalkingSettings& s) { s.SpawnPlacementRadius = -1.0f; },
        [](CustomerWalkingSettings& s) { s.WideRecoveryAfterAttempts = 0; },
        [](CustomerWalkingSettings& s) { s.WideRelocationAfterRetries = 0; },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        CustomerWalkingSettings settings;
        edits[i](settings);
        EXPECT_THROW(CustomerWalking(store.World, settings), Foundation::ArgumentOutOfRangeError) << i;
    }
    // The defaults pass on the same world, so the refusals above come from the edited fields.
    EXPECT_NO_THROW(CustomerWalking(store.World, CustomerWalkingSettings{}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Walking
