/*
 * Drives the server's street population through a real authority server, with a scripted street in
 * place of the game world. The fixture advances time by hand: the authority's tick moves walkers
 * and queues plans, the driver's tick commits them, and the committed events are decoded back into
 * street changes. Walking alone commits nothing, so tests read positions from the authority and
 * use commits for spawns, interrupts, resumes, releases and removals. The cases also cover
 * admission plans that can go stale, pose packets sent in turn, and a client replica that must end
 * in the state the commits describe.
 */
#include "features/customers/street/server/street_population_authority.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/customers/street/client/street_population_replica.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {
namespace {

namespace Protocol = Networking::Protocol;
namespace Wire = Shared::StreetPopulationWire;
using Shared::StreetPedestrianState;
using Shared::StreetPoint;

// A street whose answers the tests change while the authority runs. The knobs are public and read
// on every call, so a new value takes effect at the next tick.
class FakeStreetWorld final : public IStreetPopulationWorld {
public:
    // Pose pulses are accepted from this id; the tests use "guest" as the sender that must be
    // refused.
    std::string HostId() const override { return "host"; }
    std::int32_t MaximumPedestrians() const override { return Maximum; }
    std::int32_t RouteCount() const override { return static_cast<std::int32_t>(Routes.size()); }
    float SpawnIntervalSeconds() const override { return Interval; }
    float WalkSpeed() const override { return Speed; }
    bool TryBuildRoute(std::int32_t route, bool reverse, std::vector<StreetPoint>& path) override {
        // An index outside Routes throws std::out_of_range instead of returning false. The path is
        // a copy, so reversing it leaves the stored route as it was.
        path = Routes.at(static_cast<std::size_t>(route));
        if (reverse) {
            std::reverse(path.begin(), path.end());
        }
        return true;
    }
    bool TryPath(const StreetPoint& from, const StreetPoint& to, std::vector<StreetPoint>& path) override {
        // Recorded before the NoPath check, so refused queries count too. Only the start point is
        // kept, which is enough to tell which pedestrian was asked about.
        PathQueries.push_back(from);
        if (NoPath) {
            return false;
        }
        // With ZeroLength both corners are the target, so the path measures 0 wherever the walker
        // stands; otherwise it is the straight line between the two points.
        path = ZeroLength ? std::vector<StreetPoint>{to, to} : std::vector<StreetPoint>{from, to};
        return true;
    }
    // With no predicate set the whole street is concealed, so by default spawns and departures are
    // never held back by sight.
    bool IsConcealed(const StreetPoint& point) override { return !Visible || !Visible(point); }

    // Two parallel straight routes, 100 m along x and 5 m apart in z, so a position shows at once
    // which route and which end it belongs to.
    std::vector<std::vector<StreetPoint>> Routes{{{0, 0, 0}, {100, 0, 0}}, {{0, 0, 5}, {100, 0, 5}}};
    // Returns true for points in view, the opposite sense of IsConcealed.
    std::function<bool(const StreetPoint&)> Visible;
    std::vector<StreetPoint> PathQueries;
    std::int32_t Maximum = 6;
    float Interval = 4.0f;
    float Speed = 1.4f;
    bool NoPath = false;
    bool ZeroLength = false;  // every path has length 0
};

// One decoded street event. For a removal, State is the pedestrian as it last stood, not an empty
// value.
struct Change {
    bool Removed;
    StreetPedestrianState State;
};

class StreetPopulationAuthorityTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 30.0,
                                                                                              2048, 4194304);
        world = std::make_shared<FakeStreetWorld>();
        // The authority gets a raw pointer to the server and shares the world, which is why a test
        // can alter the street after construction. It is built before the server is initialized
        // and started, since construction registers its snapshot section and pose handler.
        authority = std::make_unique<StreetPopulationAuthority>(server.get(), world);
        ASSERT_TRUE(server->InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(server->StartAsync({}).IsCompletedSuccessfully());
        server->ActivateSession();
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
    }

    // One simulation step, then one processor tick; the street changes it committed.
    std::vector<Change> Step(std::int32_t milliseconds) {
        // Ticking the authority only queues a plan; spawns and removals show up once the driver's
        // tick commits it. An empty result can still mean that walkers moved.
        authority->Tick(milliseconds);
        return Changes(driver->Tick().Commits);
    }

    // Steps of `milliseconds` until one commits a change (at most `limit` steps).
    std::vector<Change> StepUntilChange(std::int32_t milliseconds, int limit = 1000) {
        // The default limit keeps a test from hanging when no change ever comes; the caller then
        // sees an empty list.
        for (int i = 0; i < limit; ++i) {
            auto changes = Step(milliseconds);
            if (!changes.empty()) {
                return changes;
            }
        }
        return {};
    }

    // Flattens the commits into street changes in commit order. Each event is expected to be a
    // street event, so a test that queues another feature's plan has to read the driver's commits
    // itself.
    static std::vector<Change> Changes(const std::vector<Protocol::CommitMessage>& commits) {
        std::vector<Change> changes;
        for (const auto& commit : commits) {
            for (const auto& event : commit.Events) {
                EXPECT_EQ(event->TypeId, Wire::Event);
                EXPECT_EQ(event->SchemaVersion, Wire::Schema);
                std::optional<Shared::StreetPopulationCommit> read;
                EXPECT_TRUE(Wire::TryRead(event->Payload.value_or(""), read));
                if (read) {
                    changes.push_back({read->Removed, read->State});
                }
            }
        }
        return changes;
    }

    // Another feature's system plan.
    static Commands::AuthorityCommandPlan Other() {
        // The commit action does nothing; what matters is that the plan occupies the system plan
        // queue and yields one event whose type is not the street's.
        return Commands::AuthorityCommandPlan::Accept([] {}, {Protocol::DomainEventRecord{900, 1, std::string("{}")}});
    }

    // Commits a returned plan as a system plan.
    std::vector<Change> Commit(const Commands::AuthorityCommandPlan& plan) {
        // The authority is not ticked here, so nobody walks or spawns and the returned changes
        // come from this plan.
        server->Commands().EnqueueSystemPlan("test", plan);
        return Changes(driver->Tick().Commits);
    }

    void SpawnCount(int count) {
        // These settings stay in force afterwards: with no interval and room for 16, a later Step
        // spawns another pedestrian unless the test lowers Maximum.
        world->Interval = 0.0f;
        world->Maximum = 16;
        for (int i = 0; i < count; ++i) {
            // The first spawn attempt is due after one second; with a zero interval each later one
            // needs just 1 ms, so earlier walkers have moved only millimetres from their starts.
            ASSERT_EQ(Step(i == 0 ? 1000 : 1).size(), 1u);
        }
    }

    // Members are destroyed in reverse order, so the driver and the authority go before the server
    // they refer to.
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::shared_ptr<FakeStreetWorld> world;
    std::unique_ptr<StreetPopulationAuthority> authority;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
};

TEST_F(StreetPopulationAuthorityTest, SpawnsDeterministicallyOnTheEmptiestRouteAlternatingDirection) {
    EXPECT_TRUE(Step(999).empty());  // the first attempt comes after one second
    const auto first = Step(1);
    ASSERT_EQ(first.size(), 1u);
    const auto& one = first[0].State;
    EXPECT_FALSE(first[0].Removed);
    EXPECT_EQ(one.Id, "pedestrian.1");
    EXPECT_EQ(one.Revision, 1u);
    EXPECT_EQ(one.VisualSeed, 314159u);
    // The speed adds 0.06 for each unit of seed modulo 5: 314159 % 5 is 4, giving 1.4 + 0.24 =
    // 1.64. Later tests use this 1.64 to predict where pedestrian.1 stands.
    EXPECT_FLOAT_EQ(one.Speed, 1.4f + 0.24f);
    EXPECT_EQ(one.Route, 0);
    EXPECT_EQ(one.NextCorner, 1);
    EXPECT_EQ(one.Position, (StreetPoint{0, 0, 0}));
    EXPECT_EQ(authority->Sequence(), 1u);
    EXPECT_EQ(authority->CapturePayload(), Wire::WriteSnapshot({one}));

    // The spawn interval (4 s) passes before the next one, which takes the other (emptier) route.
    EXPECT_TRUE(Step(3999).empty());
    const auto second = Step(1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].State.Id, "pedestrian.2");
    EXPECT_EQ(second[0].State.Route, 1);
    // Each further spawn adds 7919 to the seed: 322078 here, whose remainder 3 gives a speed of
    // 1.58.
    EXPECT_EQ(second[0].State.VisualSeed, 314159u + 7919u);
    EXPECT_FLOAT_EQ(second[0].State.Speed, 1.4f + 0.06f * ((314159u + 7919u) % 5));

    // Equal counts: the lower route, now walked in reverse.
    const auto third = StepUntilChange(1000);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].State.Route, 0);
    // Direction alternates per route, not per spawn: this is the second walker on route 0, so it
    // starts at the far end.
    EXPECT_EQ(third[0].State.Path.front(), (StreetPoint{100, 0, 0}));
    EXPECT_EQ(third[0].State.VisualSeed, 2u * 7919u + 314159u);
    EXPECT_EQ(authority->Capture().size(), 3u);
}

TEST_F(StreetPopulationAuthorityTest, SpawningNeedsAConcealedStartAndRoomOnTheStreet) {
    // Route 0 starts in view: route 1 takes the spawn although route 0 is the lower index.
    world->Visible = [](const StreetPoint& p) { return p[2] == 0.0f && p[0] == 0.0f; };
    auto spawned = Step(1000);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].State.Route, 1);

    // No route qualifies: the next attempt comes one second later, not after the spawn interval.
    world->Visible = [](const StreetPoint&) { return true; };
    // The 4 s interval from the last spawn runs out on the fourth step. That attempt fails and
    // sets the timer to 1 s, which the check below reads.
    EXPECT_TRUE(StepUntilChange(1000, 4).empty());
    world->Visible = nullptr;
    EXPECT_FLOAT_EQ(authority->UntilSpawn(), 1.0f);
    EXPECT_EQ(Step(1000).size(), 1u);

    // The street holds at most min(MaximumPedestrians, 16).
    world->Interval = 0.0f;
    world->Maximum = 3;
    // The timer still holds the 4 s set by the previous spawn, because a new Interval counts from
    // the next spawn on. Hence the long step for the third pedestrian.
    EXPECT_EQ(Step(4000).size(), 1u);
    EXPECT_TRUE(Step(1).empty());
    EXPECT_EQ(authority->Count(), 3u);
    world->Maximum = 40;
    // Thirteen of these steps fill the street from 3 to 16; the rest show that it stays there
    // although the world allows 40.
    for (int i = 0; i < 20; ++i) {
        Step(1);
    }
    EXPECT_EQ(authority->Count(), 16u);
}

TEST_F(StreetPopulationAuthorityTest, NothingHappensWithoutRoutesOrOnAnEmptyStep) {
    ASSERT_EQ(Step(1000).size(), 1u);
    const auto before = authority->Capture();
    auto routes = world->Routes;
    // With no routes the whole step is skipped, walking included: five seconds pass and the
    // captured states stay equal.
    world->Routes.clear();
    EXPECT_TRUE(Step(5000).empty());
    EXPECT_EQ(authority->Capture(), before);  // not even moved
    world->Routes = routes;
    authority->Tick(0);
    EXPECT_EQ(authority->Capture(), before);
}

TEST_F(StreetPopulationAuthorityTest, WalkingAndTheSpawnIntervalKeepTheRealRateBesideAnotherFeaturesPlans) {
    world->Interval = 1.0f;
    ASSERT_EQ(Step(1000).size(), 1u);  // pedestrian.1 sets out
    // Another feature queues a plan just before the street's step, every step: walkers walk on and the interval runs,
    // while nothing of the street's own is planned.
    for (int step = 0; step < 25; ++step) {
        // Queued before the authority ticks, so the street finds the queue occupied and may not
        // plan in this step.
        server->Commands().EnqueueSystemPlan("other", Other());
        authority->Tick(50);
        // Commits are read directly because Changes would fail on the other feature's event.
        for (const auto& commit : driver->Tick().Commits) {
            ASSERT_EQ(commit.Events.size(), 1u);
            EXPECT_NE(commit.Events[0]->TypeId, Wire::Event);
        }
    }
    // 25 steps of 50 ms are 1.25 s, so the walker must be 2.05 m along its route, as if nothing
    // had been in the way.
    EXPECT_NEAR(authority->TryGet("pedestrian.1")->Position[0], 1.25f * 1.64f, 0.001f);
    EXPECT_EQ(authority->Count(), 1u);
    // The 1 s interval has been overrun by 0.25 s. The timer runs below zero instead of stopping,
    // so the overdue spawn is not forgotten.
    EXPECT_NEAR(authority->UntilSpawn(), -0.25f, 0.001f);
    // The first step that may plan spawns at once: the interval ran out meanwhile.
    ASSERT_EQ(Step(1).size(), 1u);
    EXPECT_EQ(authority->Count(), 2u);
}

TEST_F(StreetPopulationAuthorityTest, WalkersLeaveOnlyAtTheirLastCornerOutOfSight) {
    // Room for one keeps other pedestrians from appearing among the changes while this one walks.
    world->Maximum = 1;
    world->Routes[0][1] = {10, 0, 0};
    ASSERT_EQ(Step(1000).size(), 1u);
    world->Visible = [](const StreetPoint& p) { return p[0] == 10.0f; };  // the end of route 0 is in view
    EXPECT_TRUE(Step(3000).empty());
    EXPECT_FLOAT_EQ(authority->TryGet("pedestrian.1")->Position[0], 3.0f * 1.64f);
    // 13 s at 1.64 would be over 21 m, but the walker stops at the 10 m corner. NextCorner becomes
    // 2, the size of the path, which marks it as arrived, and it stays because that corner is in
    // view.
    EXPECT_TRUE(Step(10000).empty());
    const auto done = authority->TryGet("pedestrian.1");
    EXPECT_EQ(done->NextCorner, 2);
    EXPECT_EQ(done->Position, (StreetPoint{10, 0, 0}));

    world->Visible = nullptr;
    const auto removed = Step(1);
    // Just the removal is committed: the freed place is not filled in the same step, even though
    // the spawn interval has long run out.
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_TRUE(removed[0].Removed);
    EXPECT_EQ(removed[0].State, *done);
    EXPECT_EQ(authority->Count(), 0u);
}

TEST_F(StreetPopulationAuthorityTest, ConfigurationFaultsRaise) {
    world->Speed = 20.0f;
    // 1000 ms is when the first spawn attempt falls due, so the tick reaches the walking speed and
    // route checks.
    EXPECT_THROW(authority->Tick(1000), Foundation::InvalidOperationError);
    world->Speed = 1.4f;
    world->Routes[0][1] = {10000, 0, 0};
    // Both routes are lengthened to 10 km, so whichever one the spawn picks is too long.
    world->Routes[1][1] = {10000, 0, 0};
    EXPECT_THROW(authority->Tick(1000), Foundation::InvalidOperationError);
}

TEST_F(StreetPopulationAuthorityTest, TutorialPedestrianWaitsAndIsReleasedToRouteZero) {
    bool wanted = true;
    // Captures by reference, so flipping the flag below changes the answer at the next tick.
    authority->NeedsTutorialWaitingCustomer = [&] { return wanted; };
    authority->TutorialWaitingPoint = [] { return CustomerWorldPoint{16000, 0, -29000}; };
    // One millisecond is far short of the first ordinary spawn, so the single change must be the
    // tutorial pedestrian.
    const auto placed = Step(1);
    ASSERT_EQ(placed.size(), 1u);
    const auto& waiting = placed[0].State;
    EXPECT_EQ(waiting.Id, Wire::TutorialWaitingId);
    EXPECT_TRUE(Wire::IsTutorialWaiting(&waiting));
    // The hook gives millimetres and the street works in metres: 16000 and -29000 become 16 and
    // -29.
    EXPECT_EQ(waiting.Position, (StreetPoint{16, 0, -29}));
    EXPECT_EQ(waiting.VisualSeed, 314159u);
    // The tutorial pedestrian has the plain walking speed, without the seed's share that gives an
    // ordinary walker with the same seed 1.64.
    EXPECT_FLOAT_EQ(waiting.Speed, 1.4f);

    // It never walks, is never removed and is made once.
    for (int i = 0; i < 20; ++i) {
        Step(1000);
    }
    EXPECT_EQ(authority->TryGet(Wire::TutorialWaitingId), waiting);
    const auto count = authority->Count();

    wanted = false;
    const auto released = Step(1);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].State.Revision, 2u);
    EXPECT_EQ(released[0].State.NextCorner, 1);
    // Release keeps the pedestrian and gives it a path from where it waits to the end of route 0.
    // The revision rises to 2, so it counts as a change of state and not as a new spawn.
    EXPECT_EQ(released[0].State.Path, (std::vector<StreetPoint>{{16, 0, -29}, {100, 0, 0}}));
    wanted = true;
    Step(1);
    // An ordinary spawn may fall in this step, so one more is allowed. The unchanged revision
    // shows that the released pedestrian was neither replaced nor sent back to waiting.
    EXPECT_LE(authority->Count(), count + 1);
    EXPECT_EQ(authority->TryGet(Wire::TutorialWaitingId)->Revision, 2u);
}

TEST_F(StreetPopulationAuthorityTest, InvalidTutorialPointRaises) {
    authority->NeedsTutorialWaitingCustomer = [] { return true; };
    // 10,000,000 mm is 10 km, a point the authority refuses. The tick raises instead of placing
    // the pedestrian there.
    authority->TutorialWaitingPoint = [] { return CustomerWorldPoint{10000000, 0, 0}; };
    try {
        authority->Tick(1);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Invalid tutorial waiting point.");
    }
}

TEST_F(StreetPopulationAuthorityTest, AdmissionPicksTheSoonestUnreservedWalker) {
    SpawnCount(3);  // pedestrian.1 at (0,0,0), .2 at (0,0,5), .3 at (100,0,0)
    Shared::CustomerAdmissionOriginDto origin;
    std::optional<StreetPopulationAuthority::Plan> removal;
    // 2.5 m along z, midway between .1 and .2, so both lie within the 5 m bound while .3 is about
    // 100 m away.
    const CustomerWorldPoint entry{0, 0, 2500};
    world->ZeroLength = true;  // equal path lengths for every candidate

    // Three refusals: a zero second argument, a zero distance bound, and a demand to keep three
    // walkers on a street that has just three.
    EXPECT_FALSE(authority->TryPlanAdmission(entry, 0, 10.0f, 0, origin, removal));
    EXPECT_FALSE(authority->TryPlanAdmission(entry, 1000, 0.0f, 0, origin, removal));
    EXPECT_FALSE(authority->TryPlanAdmission(entry, 1000, 10.0f, 3, origin, removal));

    // .3 is beyond the 5 m bound in a straight line and is never asked for a path; the tie goes to .1, and
    // then the bound (0 m) prunes .2 before its path query.
    world->PathQueries.clear();
    ASSERT_TRUE(authority->TryPlanAdmission(entry, 1000, 5.0f, 0, origin, removal));
    ASSERT_EQ(world->PathQueries.size(), 1u);
    EXPECT_EQ(world->PathQueries[0], authority->TryGet("pedestrian.1")->Position);
    EXPECT_EQ(origin.PedestrianId, "pedestrian.1");
    EXPECT_EQ(origin.VisualSeed, 314159u);
    EXPECT_EQ(origin.ZMillimeters, 0);
    world->ZeroLength = false;
    // Planning does not reserve; the caller does so separately. Reserving the same id twice or an
    // unknown id raises.
    authority->ReserveAdmission("pedestrian.1");
    EXPECT_THROW(authority->ReserveAdmission("pedestrian.1"), Foundation::InvalidOperationError);
    EXPECT_THROW(authority->ReserveAdmission("pedestrian.9"), Foundation::InvalidOperationError);

    // keep = 2 with one of three reserved: refused. A second plan takes .2.
    std::optional<StreetPopulationAuthority::Plan> second;
    // With .1 reserved two walkers are free. Keeping 2 leaves none to admit, while keeping 1
    // leaves one.
    EXPECT_FALSE(authority->TryPlanAdmission(entry, 1000, 5.0f, 2, origin, second));
    ASSERT_TRUE(authority->TryPlanAdmission(entry, 1000, 5.0f, 1, origin, second));
    EXPECT_EQ(origin.PedestrianId, "pedestrian.2");

    const auto committed = Commit(*removal);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_TRUE(committed[0].Removed);
    EXPECT_FALSE(authority->TryGet("pedestrian.1"));
    // Committing the removal also clears the reservation, so no reservation outlives its
    // pedestrian.
    EXPECT_FALSE(authority->IsReserved("pedestrian.1"));
}

TEST_F(StreetPopulationAuthorityTest, AdmissionOriginsRoundHalvesToEven) {
    // Starts the walker at coordinates that come to 2.5 and -1.5 mm. A first spawn has not moved
    // yet, so its position is exactly this corner.
    world->Routes = {{{0.0025f, 0.0f, -0.0015f}, {100, 0, 0}}};
    SpawnCount(1);
    Shared::CustomerAdmissionOriginDto origin;
    std::optional<StreetPopulationAuthority::Plan> removal;
    ASSERT_TRUE(authority->TryPlanSpecificAdmission("pedestrian.1", {0, 0, 0}, origin, removal));
    // In float 0.0025f * 1000 is 2.5 and goes to the even 2, where rounding away from zero would
    // give 3; -1.5 goes to -2.
    EXPECT_EQ(origin.XMillimeters, static_cast<std::int32_t>(std::nearbyint(0.0025f * 1000.0f)));
    EXPECT_EQ(origin.ZMillimeters, static_cast<std::int32_t>(std::nearbyint(-0.0015f * 1000.0f)));
    ASSERT_TRUE(authority->TryPlanAdmission({0, 0, 0}, 1000, 5.0f, 0, origin, removal));
    // For this call the expected value is computed in double, for the specific admission in float.
    // 0.0025f is slightly under 0.0025, so double gives 2.49999994 and again 2.
    EXPECT_EQ(origin.XMillimeters, static_cast<std::int32_t>(std::nearbyint(double(0.0025f) * 1000.0)));
}

TEST_F(StreetPopulationAuthorityTest, StaleAdmissionPlansRaiseAtCommit) {
    SpawnCount(1);
    Shared::CustomerAdmissionOriginDto origin;
    std::optional<StreetPopulationAuthority::Plan> removal;
    ASSERT_TRUE(authority->TryPlanSpecificAdmission("pedestrian.1", {0, 0, 0}, origin, removal));
    const auto interrupted = authority->PlanInterrupt("pedestrian.1", 1);
    ASSERT_TRUE(interrupted.Accepted());
    // The committed interrupt raises the pedestrian's revision, so the removal planned before it
    // no longer matches.
    Commit(interrupted);
    bool raised = false;
    try {
        // Commit() returns the plan's action and the second call runs it, so the staleness check
        // is reached directly and not through the command queue.
        removal->Commit()();
    } catch (const Foundation::InvalidOperationError& error) {
        raised = true;
        EXPECT_EQ(error.Message(), "Stale flyer admission.");
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(authority->TryGet("pedestrian.1"));
    // An interrupted pedestrian is not admitted.
    EXPECT_FALSE(authority->TryPlanSpecificAdmission("pedestrian.1", {0, 0, 0}, origin, removal));
    EXPECT_FALSE(authority->TryPlanAdmission({0, 0, 0}, 1000, 5.0f, 0, origin, removal));
}

TEST_F(StreetPopulationAuthorityTest, InterruptAndResumeFollowTheHitIds) {
    SpawnCount(1);
    // Refusals share one rejection code and detail, so this check tells that a plan was refused
    // but not for which reason.
    const auto conflict = [](const StreetPopulationAuthority::Plan& plan) {
        return !plan.Accepted() && plan.Rejection() == Commands::AuthorityCommandRejection::Conflict &&
               plan.Detail() == StreetPopulationAuthority::InterruptRejection;
    };
    // Hit ids start above zero: 0 is refused even for a pedestrian that was never hit.
    EXPECT_TRUE(conflict(authority->PlanInterrupt("pedestrian.1", 0)));
    EXPECT_TRUE(conflict(authority->PlanInterrupt("pedestrian.9", 1)));
    EXPECT_TRUE(conflict(authority->PlanResume("pedestrian.1", 5, {1, 0, 0})));  // not interrupted
    const auto down = Commit(authority->PlanInterrupt("pedestrian.1", 5));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_TRUE(down[0].State.Interrupted);
    EXPECT_EQ(down[0].State.Hit, 5u);
    EXPECT_EQ(down[0].State.Revision, 2u);
    EXPECT_TRUE(conflict(authority->PlanInterrupt("pedestrian.1", 5)));  // the same hit again
    EXPECT_TRUE(conflict(authority->PlanInterrupt("pedestrian.1", 6)));  // already down

    // Interrupted pedestrians neither walk nor leave.
    Step(30000);
    EXPECT_EQ(authority->TryGet("pedestrian.1")->Position, (StreetPoint{0, 0, 0}));

    // A resume has to name the hit that put the pedestrian down, give a point with three
    // coordinates, and have a path from there. The next three calls break one condition each.
    EXPECT_TRUE(conflict(authority->PlanResume("pedestrian.1", 4, {1, 0, 0})));
    EXPECT_TRUE(conflict(authority->PlanResume("pedestrian.1", 5, {1, 0})));
    world->NoPath = true;
    EXPECT_TRUE(conflict(authority->PlanResume("pedestrian.1", 5, {1, 0, 1})));
    world->NoPath = false;
    const auto up = Commit(authority->PlanResume("pedestrian.1", 5, {1, 0, 1}));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_FALSE(up[0].State.Interrupted);
    EXPECT_EQ(up[0].State.Revision, 3u);
    EXPECT_EQ(up[0].State.Position, (StreetPoint{1, 0, 1}));
    // Resuming moves the pedestrian to the given point and replaces its path with one to the end
    // of its route, so walking starts again at corner 1.
    EXPECT_EQ(up[0].State.Path, (std::vector<StreetPoint>{{1, 0, 1}, {100, 0, 0}}));
    EXPECT_EQ(up[0].State.NextCorner, 1);
    EXPECT_TRUE(conflict(authority->PlanInterrupt("pedestrian.1", 5)));  // older or equal hits stay refused
    // This plan is never committed, so the pedestrian stays up; the refusal below is therefore due
    // to the queued plan and not to an earlier hit.
    EXPECT_TRUE(authority->PlanInterrupt("pedestrian.1", 6).Accepted());

    // Nothing may be planned while a system plan is queued.
    server->Commands().EnqueueSystemPlan("other", Other());
    EXPECT_TRUE(conflict(authority->PlanInterrupt("pedestrian.1", 7)));
}

TEST_F(StreetPopulationAuthorityTest, PosePacketsCarryUpToEightDuePedestriansInTurn) {
    Protocol::EphemeralMessage canonical;
    // A pulse carries no positions, just a fixed "{}" payload; the authority fills in the poses.
    // The comparison is exact, so "{ }" is refused.
    Protocol::EphemeralMessage pulse{"", 1, Wire::Pose, Wire::Schema, "{}"};
    ASSERT_TRUE(authority->TryCanonicalize("host", 0.0, pulse, canonical));
    EXPECT_EQ(canonical, (Protocol::EphemeralMessage{"host", 1, Wire::Pose, Wire::Schema, "{\"Items\":[]}"}));
    EXPECT_FALSE(authority->TryCanonicalize("guest", 0.0, pulse, canonical));
    pulse.Payload = "{ }";
    EXPECT_FALSE(authority->TryCanonicalize("host", 0.0, pulse, canonical));
    pulse.Payload = "{}";

    SpawnCount(10);
    // Ordinal order: .1 .10 .2 .3 ... .9
    const std::vector<std::string> sorted = {"pedestrian.1", "pedestrian.10", "pedestrian.2", "pedestrian.3",
                                             "pedestrian.4", "pedestrian.5",  "pedestrian.6", "pedestrian.7",
                                             "pedestrian.8", "pedestrian.9"};
    // Builds the packet for a pulse without reporting it as admitted, so calling it repeatedly
    // does not advance the turn.
    const auto ids = [&](std::uint64_t sequence) {
        pulse.Sequence = sequence;
        Protocol::EphemeralMessage message;
        EXPECT_TRUE(authority->TryCanonicalize("host", 0.0, pulse, message));
        std::optional<Shared::StreetPopulationPose> pose;
        EXPECT_TRUE(Wire::TryRead(message.Payload, pose));
        std::vector<std::string> result;
        for (const auto& item : pose->Items) {
            result.push_back(item.Id);
            EXPECT_EQ(item.Revision, 1u);
            EXPECT_EQ(item.Position, authority->TryGet(item.Id)->Position);
        }
        return std::make_pair(message, result);
    };
    auto [first, firstIds] = ids(2);
    EXPECT_EQ(firstIds, std::vector<std::string>(sorted.begin(), sorted.begin() + 8));
    // Not admitted yet: the next packet starts over.
    EXPECT_EQ(ids(3).second, firstIds);
    // Only this report marks the eight poses as carried and moves the turn on.
    authority->OnCanonicalBroadcastAdmitted(first);
    auto [second, secondIds] = ids(4);
    const std::vector<std::string> expected = {sorted[8], sorted[9]};
    EXPECT_EQ(secondIds, expected) << "only the two never carried";

    // Stale, foreign and malformed packets are not taken as admitted.
    for (auto message : {first, second}) {
        message.Sequence = 1;
        authority->OnCanonicalBroadcastAdmitted(message);
    }
    auto foreign = second;
    foreign.EntityId = "guest";
    authority->OnCanonicalBroadcastAdmitted(foreign);
    auto empty = second;
    empty.Payload = "{\"Items\":[]}";
    authority->OnCanonicalBroadcastAdmitted(empty);
    EXPECT_EQ(ids(5).second, expected);
    // The packet for sequence 4 is still accepted after sequence 5 was built, since 5 was never
    // admitted.
    authority->OnCanonicalBroadcastAdmitted(second);
    EXPECT_TRUE(ids(6).second.empty()) << "everyone stands where the packets showed them";

    // Walking for a second, everyone is due: in turn from the one after the last carried.
    world->Maximum = 10;
    Step(1100);
    auto [third, thirdIds] = ids(7);
    // The last packet ended at .9, the end of the order, so the turn wraps round to .1.
    EXPECT_EQ(thirdIds, std::vector<std::string>(sorted.begin(), sorted.begin() + 8));
    authority->OnCanonicalBroadcastAdmitted(third);
    EXPECT_EQ(ids(8).second, (std::vector<std::string>{sorted[8], sorted[9]}));
}

TEST_F(StreetPopulationAuthorityTest, OnlyAStreetThatChangedSinceItsAdmittedPacketsAsksForAPulse) {
    Protocol::EphemeralMessage pulse{"", 1, Wire::Pose, Wire::Schema, "{}"};
    const auto admitNext = [&] {
        // Raised before use, so each admitted packet has a higher sequence than the one before and
        // none is dropped as stale.
        ++pulse.Sequence;
        Protocol::EphemeralMessage canonical;
        ASSERT_TRUE(authority->TryCanonicalize("host", 0.0, pulse, canonical));
        authority->OnCanonicalBroadcastAdmitted(canonical);
    };
    EXPECT_TRUE(authority->HasPoseChanges()) << "the devices have seen nothing yet";
    admitNext();
    EXPECT_FALSE(authority->HasPoseChanges()) << "an empty street, as the devices saw it";

    SpawnCount(10);
    world->Maximum = 10;
    // Pauses everyone, so that any pose change seen next comes from the spawns and not from
    // walking.
    authority->IsPausedForConversation = [](std::string_view) { return true; };
    EXPECT_TRUE(authority->HasPoseChanges()) << "new pedestrians";
    admitNext();
    EXPECT_TRUE(authority->HasPoseChanges()) << "two of the ten not carried yet";
    admitNext();
    EXPECT_FALSE(authority->HasPoseChanges()) << "everyone stands where the packets showed them";
    Step(100);
    EXPECT_FALSE(authority->HasPoseChanges()) << "nobody walked";

    authority->IsPausedForConversation = nullptr;
    Step(100);
    EXPECT_FALSE(authority->HasPoseChanges()) << "walking on as the devices walk it on from its pose";
    // Together with the 100 ms above this makes a full second of walking, after which a pose is
    // due again even on a straight path.
    Step(900);
    EXPECT_TRUE(authority->HasPoseChanges()) << "a second after its last pose";
    // Ten walkers at eight to a packet need two packets before the street is quiet again.
    admitNext();
    admitNext();
    EXPECT_FALSE(authority->HasPoseChanges()) << "every pose fresh again";
    Step(1000);
    EXPECT_TRUE(authority->HasPoseChanges());
    // A packet the router never admitted does not count as seen.
    ++pulse.Sequence;
    Protocol::EphemeralMessage unsent;
    ASSERT_TRUE(authority->TryCanonicalize("host", 0.0, pulse, unsent));
    EXPECT_TRUE(authority->HasPoseChanges());
}

TEST_F(StreetPopulationAuthorityTest, RegistersItsSectionAndPoseHandler) {
    Protocol::EphemeralMessage canonical;
    EXPECT_TRUE(server->Ephemeral().TryAdmit("host", 0.0, {"", 1, Wire::Pose, Wire::Schema, "{}"}, canonical));
    // Sequence 2 is newer than the one just admitted, so the refusal is due to the sender.
    EXPECT_FALSE(server->Ephemeral().TryAdmit("guest", 0.0, {"", 2, Wire::Pose, Wire::Schema, "{}"}, canonical));
    ::Quorvane::Pellowick::Server::Entry::IAuthorityEphemeralStateHandler* handler = nullptr;
    ASSERT_TRUE(server->Ephemeral().TryGet(Wire::Pose, handler));
    // The registered handler must also be a broadcast observer, because the turn of the poses
    // depends on learning which packets were admitted.
    EXPECT_NE(dynamic_cast<::Quorvane::Pellowick::Server::Entry::IAuthorityEphemeralBroadcastObserver*>(handler),
              nullptr);
    EXPECT_THROW(StreetPopulationAuthority(server.get(), nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(StreetPopulationAuthority(nullptr, world), Foundation::ArgumentNullError);
}

TEST_F(StreetPopulationAuthorityTest, TutorialAdmissionTakesTheWaitingPedestrianOnce) {
    authority->NeedsTutorialWaitingCustomer = [] { return true; };
    authority->TutorialWaitingPoint = [] { return CustomerWorldPoint{16000, 0, -29000}; };
    ASSERT_EQ(Step(1).size(), 1u);
    Shared::CustomerAdmissionOriginDto origin;
    std::optional<StreetPopulationAuthority::Plan> removal;
    // Not a candidate for ordinary or flyer admissions, nor for interrupts.
    EXPECT_FALSE(authority->TryPlanAdmission({16000, 0, -29000}, 1000, 100.0, 0, origin, removal));
    EXPECT_FALSE(authority->TryPlanSpecificAdmission(Wire::TutorialWaitingId, {0, 0, 0}, origin, removal));
    EXPECT_FALSE(authority->PlanInterrupt(Wire::TutorialWaitingId, 1).Accepted());
    world->NoPath = true;
    // Even the tutorial admission needs a path from the waiting point to the entry.
    EXPECT_FALSE(authority->TryPlanTutorialAdmission({0, 0, 0}, origin, removal));
    world->NoPath = false;
    ASSERT_TRUE(authority->TryPlanTutorialAdmission({0, 0, 0}, origin, removal));
    EXPECT_EQ(origin,
              (Shared::CustomerAdmissionOriginDto{std::string(Wire::TutorialWaitingId), 314159, 16000, 0, -29000}));
    authority->ReserveAdmission(origin.PedestrianId);
    std::optional<StreetPopulationAuthority::Plan> again;
    // The reservation alone blocks a second plan, before the first one is committed.
    EXPECT_FALSE(authority->TryPlanTutorialAdmission({0, 0, 0}, origin, again));
    const auto committed = Commit(*removal);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_TRUE(committed[0].Removed);
    // Made at most once per runtime.
    Step(1);
    // The hook still asks for a waiting pedestrian, yet a new one is not made after the first has
    // been admitted.
    EXPECT_FALSE(authority->TryGet(Wire::TutorialWaitingId));
    try {
        // Runs the already committed action again: its pedestrian is gone, so it raises instead of
        // removing twice.
        removal->Commit()();
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(std::string(error.what()), "Tutorial admission plan is stale.");
    }
}

TEST_F(StreetPopulationAuthorityTest, AdmissionPlanGoesStaleWhenThePedestrianChanges) {
    SpawnCount(1);
    Shared::CustomerAdmissionOriginDto origin;
    std::optional<StreetPopulationAuthority::Plan> removal;
    ASSERT_TRUE(authority->TryPlanAdmission({0, 0, 0}, 1000, 5.0, 0, origin, removal));
    Commit(authority->PlanInterrupt("pedestrian.1", 2));
    try {
        removal->Commit()();
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        // An ordinary admission plan goes stale under the same condition as a specific one but
        // with its own message.
        EXPECT_EQ(std::string(error.what()), "Pedestrian admission plan is stale.");
    }
    EXPECT_TRUE(authority->TryGet("pedestrian.1"));
}

TEST_F(StreetPopulationAuthorityTest, ReplicaFollowsTheHostFromSnapshotAndCommits) {
    SpawnCount(2);
    const auto document = server->Snapshots().Capture("session", 1, server->Commands().Revision(), 0, "v", "h");
    const Protocol::WorldSnapshotSection* section = nullptr;
    for (const auto& candidate : document.Sections) {
        if (candidate && candidate->TypeId == Wire::Snapshot) {
            // Points into document, which therefore has to stay alive while the section is read.
            section = &*candidate;
        }
    }
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->SchemaVersion, Wire::Schema);
    auto replica = std::make_shared<Client::StreetPopulationReplica>();
    auto stage = replica->Stage(section->Payload);
    stage->Commit();
    stage->Dispose();
    // Positions must match too, although walking is not committed: the snapshot carries where the
    // walkers stand at capture.
    EXPECT_EQ(replica->Capture(), authority->Capture());

    // Every later change applies in order: a spawn, an interrupt, a resume and a removal.
    std::vector<Protocol::CommitMessage> commits;
    const auto record = [&](std::vector<Protocol::CommitMessage> more) {
        commits.insert(commits.end(), more.begin(), more.end());
    };
    // SpawnCount left a zero interval and room for 16, so this step spawns pedestrian.3.
    authority->Tick(1);
    record(driver->Tick().Commits);
    // The plan is made before it is queued and each one is committed before the next is made,
    // because the street refuses to plan while a system plan is waiting.
    server->Commands().EnqueueSystemPlan("hit", authority->PlanInterrupt("pedestrian.2", 1));
    record(driver->Tick().Commits);
    server->Commands().EnqueueSystemPlan("up", authority->PlanResume("pedestrian.2", 1, {0, 0, 4}));
    record(driver->Tick().Commits);
    Shared::CustomerAdmissionOriginDto origin;
    std::optional<StreetPopulationAuthority::Plan> removal;
    ASSERT_TRUE(authority->TryPlanSpecificAdmission("pedestrian.1", {0, 0, 0}, origin, removal));
    server->Commands().EnqueueSystemPlan("enter", *removal);
    record(driver->Tick().Commits);
    ASSERT_EQ(commits.size(), 4u);
    // Applied only after all four are collected: the replica has to get from the snapshot to the
    // end by the events alone.
    for (const auto& commit : commits) {
        for (const auto& event : commit.Events) {
            replica->Apply(event->Payload.value_or(""));
        }
    }
    std::vector<std::string> ids;
    for (const auto& state : replica->Capture()) {
        ids.push_back(state.Id + "@" + std::to_string(state.Revision));
    }
    // pedestrian.2 goes from revision 1 to 2 by the interrupt and to 3 by the resume, .3 is new at
    // 1, and .1 has been removed.
    EXPECT_EQ(ids, (std::vector<std::string>{"pedestrian.2@3", "pedestrian.3@1"}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server
