/*
 * Exercises the milestone flags from wire rules through host authority to client replica. The
 * authority tests run against a real command queue: Observe fills it, a driver tick commits it,
 * and the checks compare the state before and after that tick. The replica test feeds JSON
 * payloads directly and checks how events, staged snapshots and their undo steps interact.
 */
#include "features/progression/guidance/server/tutorial_authority.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/progression/guidance/client/tutorial_replica.hpp"
#include "features/progression/guidance/testing/guidance_server_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Tutorial {
namespace {

using Server::TutorialAuthority;
using Shared::TutorialMilestone;
using Shared::TutorialStep;
using Shared::TutorialWire;
using Testing::EventPayload;
using Testing::GuidanceServer;

// Builds flag sets from plain numbers, including values outside the valid set that the refusal
// tests need.
TutorialMilestone M(std::int32_t value) { return static_cast<TutorialMilestone>(value); }

TEST(TutorialWireTest, StepIsTheFirstMissingMilestone) {
    // Each row adds the flag that completes the step before it. Build needs both 1 and 2, so 1
    // alone stays at Build. The flag 512 comes between 8 and 16 in step order: 15 asks for
    // DisposeBox, 15 + 512 = 527 moves on to PickUpGun, and 527 + 16 = 543 to Price. The last two
    // rows show that 256 completes the tutorial whatever else is missing, since 511 lacks 512.
    const struct {
        std::int32_t Flags;
        TutorialStep Step;
    } cases[] = {
        {0, TutorialStep::Build},      {1, TutorialStep::Build},          {3, TutorialStep::Order},
        {7, TutorialStep::Stock},      {15, TutorialStep::DisposeBox},    {527, TutorialStep::PickUpGun},
        {543, TutorialStep::Price},    {575, TutorialStep::Open},         {639, TutorialStep::WaitForCustomer},
        {767, TutorialStep::Checkout}, {256, TutorialStep::Complete},     {511, TutorialStep::Complete},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TutorialWire::Step(M(c.Flags)), c.Step) << c.Flags;
    }
}

TEST(TutorialWireTest, FlagsOutsideTheSetAreRefused) {
    // 1023 has all ten low bits set, 1024 is the first bit above them, and -1 sets the high bits
    // too.
    EXPECT_NO_THROW(TutorialWire::Validate(M(1023)));
    for (const std::int32_t bad : {1024, -1}) {
        try {
            TutorialWire::Validate(M(bad));
            ADD_FAILURE() << bad;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.Message(), "Invalid tutorial milestones.");
        }
    }
}

TEST(TutorialAuthorityTest, TwoObservationsBeforeACommitQueueOneThenThree) {
    GuidanceServer host;
    TutorialAuthority authority(host.Server);
    authority.Observe(TutorialMilestone::None);
    EXPECT_EQ(host.Server.Commands().QueuedSystemPlanCount(), 0);

    authority.Observe(TutorialMilestone::ShelfBuilt);
    authority.Observe(TutorialMilestone::ShelfBuilt);  // already scheduled
    authority.Observe(TutorialMilestone::CheckoutBuilt);
    // Three observations with evidence leave two plans, because the repeated shelf adds no flag.
    // Progress stays at None until the tick runs the callbacks.
    EXPECT_EQ(host.Server.Commands().QueuedSystemPlanCount(), 2);
    EXPECT_EQ(authority.Progress(), TutorialMilestone::None);

    const auto outcome = host.Driver.Tick();
    ASSERT_EQ(outcome.Commits.size(), 2u);
    // Events carry the running total, so the second holds 1 | 2 = 3 and not just 2.
    EXPECT_EQ(EventPayload(outcome.Commits[0], TutorialWire::Event), R"({"Milestones":1})");
    EXPECT_EQ(EventPayload(outcome.Commits[1], TutorialWire::Event), R"({"Milestones":3})");
    EXPECT_EQ(authority.Progress(), M(3));
    EXPECT_EQ(authority.CaptureSnapshotPayload(), R"({"Milestones":3})");
}

TEST(TutorialAuthorityTest, NothingIsTakenOnceTheFirstCheckoutIsScheduled) {
    GuidanceServer host;
    TutorialAuthority authority(host.Server);
    // 511 contains 256, which closes the authority to further evidence; the later BoxDisposed
    // neither queues a plan nor reaches the save.
    authority.Observe(M(511));
    authority.Observe(TutorialMilestone::BoxDisposed);
    EXPECT_EQ(host.Server.Commands().QueuedSystemPlanCount(), 1);
    host.Driver.Tick();
    EXPECT_EQ(TutorialWire::Step(authority.Progress()), TutorialStep::Complete);
    EXPECT_EQ(authority.CaptureSavePayload(), R"({"Milestones":511})");
}

TEST(TutorialAuthorityTest, EvidenceThatCannotBeQueuedIsKeptAndQueuedWithTheNextObservation) {
    // Room for a single system plan, so the second observation meets a full queue.
    GuidanceServer host(Testing::SystemPlanLimits(1));
    TutorialAuthority authority(host.Server);
    authority.Observe(TutorialMilestone::ShelfBuilt);
    // The queue is full: the proof of the opening is kept, not raised into the commit observer.
    EXPECT_NO_THROW(authority.Observe(TutorialMilestone::Opened));
    EXPECT_EQ(authority.Scheduled(), TutorialMilestone::ShelfBuilt);
    EXPECT_EQ(authority.Unqueued(), TutorialMilestone::Opened);

    // This tick commits the shelf and frees the slot. The empty observation then retries the held
    // flag, and its plan carries 1 | 64 = 65.
    host.Driver.Tick();
    authority.Observe(TutorialMilestone::None);
    const auto outcome = host.Driver.Tick();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    EXPECT_EQ(EventPayload(outcome.Commits[0], TutorialWire::Event), R"({"Milestones":65})");
    EXPECT_EQ(authority.Progress(), M(65));
    EXPECT_EQ(authority.Unqueued(), TutorialMilestone::None);
}

TEST(TutorialAuthorityTest, RestoreNeedsAnInactiveCheckpointBoundary) {
    GuidanceServer host;
    TutorialAuthority authority(host.Server);
    // The flags are validated before the boundary is looked at, so a bad value gives ArgumentError
    // even where a restore would be allowed.
    EXPECT_THROW(authority.RestoreBeforeActivation(M(1024)), Foundation::ArgumentError);
    authority.RestoreBeforeActivation(M(15));
    EXPECT_EQ(authority.Progress(), M(15));
    // Queues a plan without ticking. That alone takes the host off the checkpoint boundary, and
    // the refused restore leaves the earlier 15 in place.
    authority.Observe(TutorialMilestone::BoxDisposed);
    try {
        authority.RestoreBeforeActivation(M(3));
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Tutorial restore requires an inactive checkpoint boundary.");
    }
    EXPECT_EQ(authority.Progress(), M(15));
}

TEST(TutorialReplicaTest, EventsOnlyGainFlagsWhileSnapshotsReplaceThem) {
    auto replica = Client::TutorialReplica::Create();
    // The returned undo remembers the state before this event, which is None; it is called at the
    // very end.
    auto undo = replica->Apply(R"({"Milestones":3})");
    replica->Apply(R"({"Milestones":7})");
    try {
        // 5 lacks the flag 2 that 7 already holds, so it counts as a regression although it is a
        // valid set. The replica keeps 7.
        replica->Apply(R"({"Milestones":5})");
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Tutorial progress cannot regress.");
    }
    EXPECT_EQ(replica->Progress(), M(7));
    for (const char* bad : {"null", "[]", R"({"Milestones":1024})"}) {
        EXPECT_THROW(replica->Apply(bad), Foundation::ArgumentError) << bad;
    }

    // Staging changes nothing visible until Commit, which may lower the flags from 7 to 1 because
    // a snapshot replaces them.
    auto stage = replica->Stage(R"({"Milestones":1})");
    EXPECT_EQ(replica->Progress(), M(7));
    stage->Commit();
    EXPECT_EQ(replica->Progress(), M(1));
    EXPECT_TRUE(replica->IsReady());
    // Rollback works after Commit and restores readiness along with the flags. The replica is then
    // not ready despite two applied events, so events alone do not make it ready.
    stage->Rollback();
    EXPECT_EQ(replica->Progress(), M(7));
    EXPECT_FALSE(replica->IsReady());
    undo();
    EXPECT_EQ(replica->Progress(), TutorialMilestone::None);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial
