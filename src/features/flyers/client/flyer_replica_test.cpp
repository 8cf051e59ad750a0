/*
 * Exercises the replica through JSON payloads written from small states, covering feedback
 * queuing, refusals, undo, snapshot stages and registration, and checks the two dialogue replies.
 * The tests compare Capture and DrainFeedback before and after each step; since draining empties
 * the queue, a test that needs the entries again has to keep the returned vector.
 */
#include "features/flyers/client/flyer_replica.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "features/flyers/client/flyer_dialogue.hpp"
#include "features/flyers/shared/flyer_json.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Client {
namespace {

using Shared::FlyerState;

// Used equals the revision, so states of different revisions also differ in content. Without a
// target the state is a refresh; with one it is a hand-out by p1, and fromRack adds that target as
// the sole rack recipient.
FlyerState State(std::uint32_t revision, std::string target = {}, bool fromRack = false) {
    FlyerState state;
    state.Revision = revision;
    state.Day = 1;
    state.Used = static_cast<std::int32_t>(revision);
    state.Held = {{"p1", 3}};
    if (!target.empty()) {
        state.Actor = "p1";
        state.Target = target;
        state.FromRack = fromRack;
        if (fromRack) {
            state.RackRecipients = std::vector<std::string>{target};
        }
    }
    return state;
}

std::string Json(const FlyerState& state) { return Shared::FlyerJson::Write(state); }

// Three events go in but only the two with a target come out, in the order applied. The rack
// recipients survive in the feedback while Capture shows none.
TEST(FlyerReplicaTest, HandOutsQueueFeedbackAndRefreshesDoNot) {
    auto replica = FlyerReplica::Create();
    replica->Apply(Json(State(1)));  // a refresh
    EXPECT_TRUE(replica->DrainFeedback().empty());
    replica->Apply(Json(State(2, "ped-1")));
    replica->Apply(Json(State(3, "ped-2", true)));
    EXPECT_EQ(replica->Capture().Revision, 3u);
    EXPECT_EQ(replica->Capture().RackRecipients, std::nullopt);
    const auto feedback = replica->DrainFeedback();
    ASSERT_EQ(feedback.size(), 2u);
    EXPECT_EQ(feedback[0], State(2, "ped-1"));
    EXPECT_EQ(feedback[1].RackRecipients, (std::vector<std::string>{"ped-2"}));
    EXPECT_TRUE(replica->DrainFeedback().empty());
    replica->Apply(Json(State(4, "ped-3")));
    replica->ClearFeedback();
    EXPECT_TRUE(replica->DrainFeedback().empty());
}

TEST(FlyerReplicaTest, RefusedEventsChangeNothingAndUndoRestoresExactly) {
    auto replica = FlyerReplica::Create();
    replica->Apply(Json(State(3)));
    const auto undo = replica->Apply(Json(State(4, "ped-1")));
    // Captures the state around each check, so a refusal that throws the right error but still
    // alters the state fails as well.
    auto expectRefused = [&](const std::string& payload, auto check) {
        const auto before = replica->Capture();
        check(payload);
        EXPECT_EQ(replica->Capture(), before);
    };
    // The replica is already at revision 4, so this covers the equal-revision case and not just a
    // lower one.
    expectRefused(Json(State(4)), [&](const std::string& payload) {
        try {
            replica->Apply(payload);
            ADD_FAILURE();
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), "Stale flyer state.");
        }
    });
    // Revision 5 would be newer than the current 4, so staleness cannot explain these refusals; in
    // this payload Used = 201 is what makes the state invalid.
    auto invalid = State(5);
    invalid.Used = 201;
    for (const auto& payload : {std::string("null"), std::string(R"({"Revision":5})"), Json(invalid)}) {
        expectRefused(payload, [&](const std::string& text) {
            try {
                replica->Apply(text);
                ADD_FAILURE() << text;
            } catch (const Foundation::ArgumentError& error) {
                EXPECT_STREQ(error.what(), "Invalid flyer state.");
            }
        });
    }
    // Broken JSON fails in the reader, before any state is mapped, and so raises a different error
    // type from the payloads above.
    expectRefused("{", [&](const std::string& text) {
        EXPECT_THROW(replica->Apply(text), Foundation::InvalidDataError);
    });
    // Takes the replica from revision 4 back to 3 and removes the ped-1 entry that the undone
    // event had queued.
    undo();
    EXPECT_EQ(replica->Capture(), State(3));
    EXPECT_TRUE(replica->DrainFeedback().empty());
}

// The queue holds one hand-out from revision 2. Committing revision 9 empties it, and the rollback
// brings back both revision 2 and that entry.
TEST(FlyerReplicaTest, ASnapshotCommitEmptiesFeedbackAndItsRollbackRestoresIt) {
    auto replica = FlyerReplica::Create();
    replica->Apply(Json(State(2, "ped-1")));
    auto stage = replica->Stage(Json(State(9)));
    stage->Rollback();  // before a commit: nothing
    EXPECT_EQ(replica->Capture().Revision, 2u);
    stage->Commit();
    EXPECT_EQ(replica->Capture(), State(9));
    stage->Rollback();
    EXPECT_EQ(replica->Capture().Revision, 2u);
    ASSERT_EQ(replica->DrainFeedback().size(), 1u);

    auto committed = replica->Stage(Json(State(7)));
    committed->Commit();
    EXPECT_TRUE(replica->DrainFeedback().empty());
    // The payload is parsed when staged, so a bad snapshot throws here and never yields a stage to
    // commit.
    EXPECT_THROW(replica->Stage("null"), Foundation::ArgumentError);
}

TEST(FlyerReplicaTest, RegistersAsApplierAndConsumer) {
    Pellowick::Client::Replication::ClientReplicaRegistry registry(
        std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    auto replica = FlyerReplica::Create();
    replica->Register(&registry);
    EXPECT_EQ(registry.TryGetSnapshotConsumer(682), replica);
    // A second replica has the same event and section ids, and the registry refuses the duplicate
    // registration.
    EXPECT_THROW(FlyerReplica::Create()->Register(&registry), Foundation::Error);
    EXPECT_THROW(replica->Register(nullptr), Foundation::ArgumentNullError);
}

// Runs two events of revision 3 in one transaction on top of revision 2. The first applies; the
// second throws because 3 is not above 3.
TEST(FlyerReplicaTest, AFailedCommitIsUndoneThroughTheRegistry) {
    Pellowick::Client::Replication::ClientReplicaRegistry registry(
        std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    auto replica = FlyerReplica::Create();
    replica->Register(&registry);
    registry.FreezeRegistrations();
    replica->Apply(Json(State(2, "ped-1")));
    const auto before = replica->Capture();

    auto transaction = registry.BeginTransaction();
    transaction->Apply({Shared::FlyerWire::Event, Shared::FlyerWire::Schema, Json(State(3, "ped-2"))});
    EXPECT_THROW(
        transaction->Apply({Shared::FlyerWire::Event, Shared::FlyerWire::Schema, Json(State(3, "ped-3"))}),
        Foundation::InvalidOperationError);
    // Disposing without a commit undoes the first event as well, so the replica is back at
    // revision 2 and only the ped-1 entry from before the transaction remains queued.
    transaction->Dispose();
    EXPECT_EQ(replica->Capture(), before);
    const auto feedback = replica->DrainFeedback();
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0].Target, "ped-1");
}

// Pins the exact wording of both replies and their order in AllLines, so a change to either text
// must be made here too.
TEST(FlyerDialogueTest, RepliesFollowTheOutcome) {
    EXPECT_EQ(FlyerDialogue::Text(true), "谢谢，我去店里看看。");
    EXPECT_EQ(FlyerDialogue::Text(false), "谢谢，不过我暂时不需要。");
    EXPECT_EQ(FlyerDialogue::AllLines()[0], FlyerDialogue::Accepted);
    EXPECT_EQ(FlyerDialogue::AllLines()[1], FlyerDialogue::Declined);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Flyers::Client
