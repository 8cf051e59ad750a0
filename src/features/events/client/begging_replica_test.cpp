/*
 * Drives the begging replica with JSON snapshots through both Stage and Apply, then reads back its
 * queue, state and performances. The first test shares one replica from a committed stage through
 * an event, four refused payloads, the undo and the rollback, so its steps depend on their order.
 * The second moves the presentation clock before it floods the queue, and the last checks the
 * dialogue lines without a replica.
 */
#include "features/events/client/begging_replica.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/events/shared/begging_signs.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {
namespace {

using Shared::BeggingOutcome;
using Shared::BeggingReaction;
using Shared::BeggingSnapshot;
using Shared::BeggingState;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// Reaction and performances stay at their defaults, so a test sets just the parts it is about.
BeggingState Stall(std::string id, std::uint32_t revision, std::string owner = "p1") {
    BeggingState state;
    state.StallId = std::move(id);
    state.Revision = revision;
    state.Owner = std::move(owner);
    return state;
}

std::string Payload(const BeggingSnapshot& snapshot) { return Mapping::RecordJson::Write(snapshot); }

// Returns the message of the thrown exception, or "" when nothing was thrown, so comparing with a
// message also proves that the call failed.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

TEST(BeggingReplicaTest, QueuesTheReactionsOfChangedStallsOnly) {
    auto replica = BeggingReplica::Create();
    auto a = Stall("stall.a", 1);
    a.Reaction = BeggingReaction{"", "walker.1", BeggingOutcome::Donated, 250, 2};
    a.Performances = {{1, "walker.1", false, 2000, 2000}};
    // Revision 1 is the baseline: stall.a already carries its reaction here, which lets the next
    // event show that it isn't queued again.
    auto stage = replica->Stage(Payload({1, {a}}));
    stage->Commit();
    EXPECT_TRUE(replica->DrainFeedback().empty()) << "a snapshot queues nothing";

    auto b = Stall("stall.b", 2, "p2");
    // The reaction is sent with an empty stall id, yet the drained copy is expected to name
    // stall.b.
    b.Reaction = BeggingReaction{"", "walker.2", BeggingOutcome::Mocked, 0, 1};
    const auto undo = replica->Apply(Payload({2, {a, b}}));
    auto feedback = replica->DrainFeedback();
    ASSERT_EQ(feedback.size(), 1u) << "stall.a's reaction is not new";
    EXPECT_EQ(feedback[0].StallId, "stall.b");
    EXPECT_EQ(feedback[0].ActorId, "walker.2");
    EXPECT_EQ(BeggingDialogue::Text(feedback[0], false), "你先v我50，我教你创业。");
    EXPECT_EQ(BeggingDialogue::Text(feedback[0], true), "你这是跳舞还是热身？");

    // Revision 2 equals the mirrored one, and an equal revision already counts as stale.
    EXPECT_EQ(ErrorOf([&] { replica->Apply(Payload({2, {a, b}})); }), "Stale begging revision.");
    EXPECT_EQ(ErrorOf([&] { replica->Apply("null"); }), "Invalid begging state.");
    EXPECT_EQ(ErrorOf([&] { replica->Apply("{"); }), "Invalid begging state.");
    // Two stalls now share the id stall.a. Revision 3 is above the mirrored 2, so the refusal
    // comes from the duplicate and not from staleness.
    auto twice = b;
    twice.StallId = "stall.a";
    EXPECT_EQ(ErrorOf([&] { replica->Apply(Payload({3, {a, twice}})); }), "Invalid begging state.");
    EXPECT_EQ(replica->Capture().Revision, 2u);

    // Undo leads back to the snapshot of revision 1, in which stall.b did not exist yet; the
    // rollback below then leads back to the empty replica.
    undo();
    EXPECT_EQ(replica->Capture().Revision, 1u);
    EXPECT_EQ(replica->CaptureStall("stall.b").Owner, "") << "an unknown stall reads free";
    EXPECT_EQ(replica->CaptureStall("stall.b").SignText, Shared::BeggingSignText::Default);
    stage->Rollback();
    EXPECT_TRUE(replica->Capture().Stalls.empty());
}

TEST(BeggingReplicaTest, PerformancesCountDownWithThePresentationAndTheQueueIsBounded) {
    auto replica = BeggingReplica::Create();
    auto a = Stall("stall.a", 1);
    a.Performances = {{1, "walker.1", false, 2000, 1500}, {1, "walker.2", true, 3000, 3000}};
    replica->Stage(Payload({1, {a}}))->Commit();
    replica->TickPresentation(1.0);
    // A negative step must not give time back: 1500 ms less the first second leaves the 500
    // expected below.
    replica->TickPresentation(-5.0);
    EXPECT_EQ(replica->CapturePerformance("stall.a", std::string("walker.1"))->RemainingMilliseconds, 500);
    EXPECT_EQ(replica->CapturePerformance("stall.a", std::nullopt)->ActorId, "walker.2") << "the last one";
    // The age is now 1.5 s, which uses up the 1500 ms of walker.1 exactly; zero left reads as no
    // performance.
    replica->TickPresentation(0.5);
    EXPECT_FALSE(replica->CapturePerformance("stall.a", std::string("walker.1")).has_value()) << "nothing remains";
    EXPECT_FALSE(replica->CapturePerformance("stall.x", std::nullopt).has_value());

    // Revisions 2 to 40 queue 39 reactions. With room for 32, the seven oldest (2 to 8) fall out
    // and walker.9 comes first.
    for (std::uint32_t revision = 2; revision <= 40; ++revision) {
        a.Revision = revision;
        a.Reaction = BeggingReaction{"", "walker." + std::to_string(revision), BeggingOutcome::Ignored, 0, 0};
        replica->Apply(Payload({revision, {a}}));
    }
    const auto feedback = replica->DrainFeedback();
    ASSERT_EQ(feedback.size(), BeggingReplica::MaximumFeedback);
    EXPECT_EQ(feedback.front().ActorId, "walker.9") << "the oldest are dropped";
    EXPECT_EQ(feedback.back().ActorId, "walker.40");
    EXPECT_EQ(replica->CapturePerformance("stall.a", std::string("walker.1"))->RemainingMilliseconds, 1500)
        << "a new state resets the age";
}

TEST(BeggingDialogueTest, FortyDistinctLinesInTableOrder) {
    const auto all = BeggingDialogue::AllLines();
    ASSERT_EQ(all.size(), 40u);
    // A set drops duplicates, so a size of 40 proves that no line occurs twice.
    EXPECT_EQ(std::set<std::string_view>(all.begin(), all.end()).size(), 40u);
    EXPECT_EQ(all.front(), "你这项目，投了就得跪吧？");
    EXPECT_EQ(all[19], "不好意思，我的余额也在创业。");
    EXPECT_EQ(all.back(), "节目不错，可惜没空！");
    // None has no lines and variant 4 lies past the last one of Donated; both give an empty text
    // instead of an error.
    EXPECT_EQ(BeggingDialogue::Text({"", "w", BeggingOutcome::None, 0, 0}, false), "");
    EXPECT_EQ(BeggingDialogue::Text({"", "w", BeggingOutcome::Donated, 1, 4}, false), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Begging::Client
