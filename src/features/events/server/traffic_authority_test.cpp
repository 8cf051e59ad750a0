/*
 * Drives the traffic authority on an in-process server and checks what it publishes, when its
 * clock runs and how a guest replica follows it. A step ticks the authority, which queues a plan,
 * and then the command driver, which commits it; the resulting events are applied to the guest.
 * Tests steer the cars through the fixture's obstacles, flow and ready flag, which the authority's
 * callbacks read afresh on each call. Some tests tick the authority without the driver to keep a
 * plan waiting in the queue.
 */
#include "features/events/server/traffic_authority.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/events/client/traffic_replica.hpp"
#include "features/events/shared/traffic_flow.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Server {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace Commands = ::Quorvane::Pellowick::Server::Commands;
using Client::TrafficReplica;
using Shared::TrafficClock;
using Shared::TrafficFlow;
using Shared::TrafficObstacle;
using Shared::TrafficRoute;
using Shared::TrafficTimeSample;
using Shared::TrafficWire;

class TrafficAuthorityTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 5, 30.0,
                                                                                              2048, 4194304);
        // The callbacks capture the fixture, not copies of its fields, so a test can swap the flow
        // or flip ready between steps.
        authority = std::make_unique<TrafficAuthority>(
            server.get(), [] { return std::string("host"); }, [this] { return ready; },
            [this](std::int64_t previous, std::int64_t clock) { flow.Tick(clock - previous, clock, obstacles); });
        authority->CaptureCars = [this](auto& into) { into = flow.Cars(); };
        ASSERT_TRUE(server->InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(server->StartAsync({}).IsCompletedSuccessfully());
        // Tick returns at once while no session is active, so without this call the clock would
        // stay at zero.
        server->ActivateSession();
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
    }

    // One host step; what it published reaches the guest replica as events do.
    std::vector<std::string> Step(std::int64_t milliseconds = 100) {
        authority->Tick(milliseconds);
        std::vector<std::string> causes;
        // The driver's tick commits the queued plan, which also clears the authority's _pending.
        // Without it the next step could publish nothing.
        for (const auto& commit : driver->Tick().Commits) {
            for (const auto& event : commit.Events) {
                EXPECT_EQ(event->TypeId, TrafficWire::Event);
                guest->Apply(*event->Payload);
                causes.push_back(*event->Payload);
            }
        }
        return causes;
    }

    bool ready = true;
    TrafficFlow flow{{TrafficRoute{-40.0F, 40.0F, -21.0F, 0.0F, 8.0F, 0.0F, 2.0F, 1.0F, 1.5F, 1},
                      TrafficRoute{-40.0F, 40.0F, -25.0F, 0.0F, 6.0F, 30.0F, 2.0F, 1.0F, 1.5F, -1}}};
    std::vector<TrafficObstacle> obstacles;
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::unique_ptr<TrafficAuthority> authority;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
    std::shared_ptr<TrafficReplica> guest = TrafficReplica::Create();
};

TEST_F(TrafficAuthorityTest, CruisingPublishesNothingAndAStopOrStartPublishesOnce) {
    EXPECT_EQ(Step().size(), 1u);  // the first instructions
    EXPECT_EQ(authority->Revision(), 1u);
    // Fifty steps of 100 ms: the instructions sent at 100 ms must still predict both cars within
    // tolerance at 5100 ms.
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(Step().empty()) << i;  // cruising freely
    }
    // Both devices place the cars alike from the instructions and the shared clock.
    guest->ReceiveTime(authority->CaptureTimePayload());
    // The only event so far carried a clock of 100 ms, so it is the time sample that brings the
    // guest to 5100 ms.
    EXPECT_EQ(guest->Milliseconds(), authority->Milliseconds());
    for (std::size_t i = 0; i < flow.Cars().size(); ++i) {
        const auto& route = flow.Routes()[i];
        EXPECT_NEAR(route.X(guest->Cars()[i].TravelAt(guest->Milliseconds())), route.X(flow.Cars()[i].TravelMilliseconds),
                    0.15F);
    }

    // A person crossing ahead of the first car: it brakes, stops and publishes on the way.
    obstacles = {{25.0F, 0.0F, -21.0F, 0.4F, 5.4F}};
    int published = 0;
    for (int i = 0; i < 60; ++i) {
        published += static_cast<int>(Step().size());
    }
    // The number of events is left open, because braking may leave the prediction more than once
    // before the car stands.
    EXPECT_GE(published, 1);
    EXPECT_EQ(flow.Cars()[0].Speed, 0.0F);
    // Exact zero can be expected on the guest too: Keeps rejects an instruction that still
    // predicts movement for a stopped car.
    EXPECT_EQ(guest->Cars()[0].SpeedAt(guest->Milliseconds()), 0.0F);
    const auto revision = authority->Revision();
    // A car that stays stopped matches its instruction, so waiting at the obstacle publishes
    // nothing.
    EXPECT_TRUE(Step().empty());
    obstacles.clear();
    EXPECT_EQ(Step().size(), 1u);  // pulls away, blinking
    EXPECT_EQ(authority->Revision(), revision + 1);
    EXPECT_GT(guest->Cars()[0].SignalUntil, guest->Milliseconds());
}

TEST_F(TrafficAuthorityTest, TheClockStandsStillWhileNotReadyAndSamplesComeOnlyFromTheHost) {
    ready = false;
    // Calls Tick directly, as no plan can be queued while not ready. The refused 100 ms are not
    // made up later: the next step of 250 leaves the clock at 250, not 350.
    authority->Tick(100);
    EXPECT_EQ(authority->Milliseconds(), 0);
    ready = true;
    Step(250);
    EXPECT_EQ(authority->Milliseconds(), 250);

    Protocol::EphemeralMessage incoming{"", 7, TrafficWire::Pose, TrafficWire::Schema, "{}"};
    Protocol::EphemeralMessage canonical;
    EXPECT_FALSE(authority->TryCanonicalize("guest", incoming, canonical));
    // Even the host may not supply clock values of its own; any payload other than "{}" is
    // refused.
    incoming.Payload = R"({"Milliseconds":999999,"Revision":1})";
    EXPECT_FALSE(authority->TryCanonicalize("host", incoming, canonical));
    incoming.Payload = "{}";
    ASSERT_TRUE(authority->TryCanonicalize("host", incoming, canonical));
    // The sender comes from the argument, not from the empty ID in the message, and sequence 7 is
    // kept.
    EXPECT_EQ(canonical, (Protocol::EphemeralMessage{"host", 7, TrafficWire::Pose, TrafficWire::Schema,
                                                     authority->CaptureTimePayload()}));
}

TEST_F(TrafficAuthorityTest, QueuedPlansHoldBackNeitherTheClockNorTheFirstInstructions) {
    // Its own instructions still queued: the clock and the flow run on, nothing more is queued.
    authority->Tick(100);
    // The driver has not run, so the first plan is still queued and _pending stops a second one.
    // The sweep comes before that check, which is why the flow reaches 200 ms as well.
    authority->Tick(100);
    EXPECT_EQ(authority->Milliseconds(), 200);
    EXPECT_EQ(server->Commands().QueuedSystemPlanCount(), 1);
    EXPECT_NEAR(flow.Cars()[0].TravelMilliseconds, 200.0, 0.01);
    driver->Tick();
    EXPECT_EQ(authority->Revision(), 1u);

    // Another feature queues a plan ahead of every step: the clock keeps the real rate and a change publishes.
    int otherCommits = 0;
    std::vector<std::string> causes;
    for (int step = 0; step < 10; ++step) {
        if (step == 5) {
            flow = TrafficFlow{flow.Routes()};  // the cars start again from a standstill: new instructions
        }
        // Queued before the traffic tick, so the queue already holds a plan when the authority
        // looks for room.
        server->Commands().EnqueueSystemPlan(
            "other-feature", Commands::AuthorityCommandPlan::Accept([&] { ++otherCommits; },
                                                                    {Protocol::DomainEventRecord{950, 1, "{}"}}));
        authority->Tick(100);
        for (const auto& commit : driver->Tick().Commits) {
            causes.push_back(commit.CauseClientInstanceId);
        }
    }
    // 200 ms from the two opening ticks plus ten steps of 100 ms.
    EXPECT_EQ(authority->Milliseconds(), 1200);
    EXPECT_EQ(otherCommits, 10);
    // The cause ends in the revision, so one match means the restarted flow was published once and
    // not again in the steps after it.
    EXPECT_EQ(std::count(causes.begin(), causes.end(), "traffic-instruction-2"), 1);
    EXPECT_EQ(authority->Revision(), 2u);
}

TEST_F(TrafficAuthorityTest, TheReplicaRefusesStaleInstructionsAndIgnoresOlderClocks) {
    Step(1000);
    const auto first = authority->CapturePayload();
    EXPECT_THROW(guest->Apply(first), Foundation::InvalidOperationError);  // same revision again

    // A fresh replica takes through Receive the same payload that the up-to-date guest has just
    // refused through Apply.
    auto late = TrafficReplica::Create();
    late->Receive(first);
    EXPECT_TRUE(late->Initialized());
    late->ReceiveTime(Mapping::RecordJson::Write(TrafficTimeSample{1500, 1}));
    EXPECT_EQ(late->Milliseconds(), 1500);
    late->ReceiveTime(Mapping::RecordJson::Write(TrafficTimeSample{1400, 1}));  // earlier
    // The later time does not help: a sample from revision 0 is ignored, without a throw, by a
    // replica at revision 1.
    late->ReceiveTime(Mapping::RecordJson::Write(TrafficTimeSample{9000, 0}));  // older revision
    EXPECT_EQ(late->Milliseconds(), 1500);
    // Text that parses but holds no valid sample gives InvalidOperationError, while broken JSON
    // gives InvalidDataError.
    EXPECT_THROW(late->ReceiveTime("null"), Foundation::InvalidOperationError);
    EXPECT_THROW(late->ReceiveTime(R"({"Milliseconds":-1,"Revision":1})"), Foundation::InvalidOperationError);
    EXPECT_THROW(late->ReceiveTime("{"), Foundation::InvalidDataError);

    auto stage = late->Stage(first);  // 1000 ms, older than the mirrored 1500
    stage->Commit();
    // Committing the 1000 ms snapshot must not pull the clock back from 1500, and rolling it back
    // must leave 1500 too.
    EXPECT_EQ(late->Milliseconds(), 1500);
    stage->Rollback();
    EXPECT_EQ(late->Milliseconds(), 1500);

    // Apply returns a function that undoes it; here it takes the guest from revision 2 back to 1.
    auto undo = guest->Apply(Mapping::RecordJson::Write(TrafficClock{2000, 2, flow.Cars()}));
    EXPECT_EQ(guest->Revision(), 2u);
    undo();
    EXPECT_EQ(guest->Revision(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Traffic::Server
