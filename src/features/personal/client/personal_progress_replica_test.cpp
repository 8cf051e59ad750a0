// The replica follows the host's deltas exactly, ancestors included, and refuses what breaks the order.

#include <gtest/gtest.h>

#include "core/foundation/error_message_for_tests.hpp"
#include "features/personal/client/personal_progress_replica.hpp"
#include "features/personal/server/personal_authority_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {
namespace {

using Client::PersonalProgressReplica;
using Labor::CareerActionKind;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// Pairs a host room with a replica that starts from the host's snapshot, so that the tests can
// feed it the host's own deltas and compare both sides.
class PersonalReplicaTest : public ::testing::Test {
protected:
    // Both players are made ready before the snapshot is captured. The subscription comes after
    // Commit, so changes starts at 0 and leaves out the snapshot itself.
    void SetUp() override {
        room.Driver.Ready("host");
        room.Driver.Ready("guest");
        auto stage = replica->Stage(room.Personal->CaptureSnapshotPayload());
        stage->Commit();
        subscription = replica->Changed().Subscribe([this] { ++changes; });
    }

    // Applies every delta the outcome published.
    void Follow(const Authority::Testing::AuthorityCommandOutcome& outcome) {
        for (const auto& commit : outcome.Commits) {
            for (const auto& event : commit.Events) {
                // A commit can carry events of other types, which this replica would refuse as
                // malformed or out of order.
                if (event->TypeId == PersonalProgressWire::Event) {
                    replica->Apply(*event->Payload);
                }
            }
        }
    }

    static std::string DeltaText(const Shared::PersonalProgressDelta& delta) { return RecordJson::Write(delta); }

    PersonalHost room;
    std::shared_ptr<PersonalProgressReplica> replica = std::make_shared<PersonalProgressReplica>();
    int changes = 0;
    Foundation::Subscription subscription;
};

TEST_F(PersonalReplicaTest, HostAndReplicaProfilesStayIdentical) {
    Follow(room.Upload(PersonalHost::ChefProfile("guest")));
    Follow(room.Work("guest", CareerActionKind::Restock, 4));
    Follow(room.Work("guest", CareerActionKind::Checkout, 1));
    // Work on a later day takes the replica through a day change as well.
    room.Day = 2;
    Follow(room.Work("guest", CareerActionKind::Restock, 2));
    ASSERT_EQ(replica->Revision(), room.Personal->Revision());
    EXPECT_EQ(Shared::ProfileJson(*replica->Profile("guest")), Shared::ProfileJson(*room.Personal->Profile("guest")));
    // The three jobs add 8 for four restocks, 1 for one checkout and 4 for two restocks, 13 in
    // all.
    EXPECT_EQ(replica->Experience("guest", "outfit-chef"), 8 + 1 + 4);
    EXPECT_EQ(replica->Outfit("guest"), "outfit-chef");
    Shared::PersonalProgressFact fact;
    ASSERT_TRUE(replica->TryDequeueFact(fact));
    EXPECT_EQ(fact.Kind, "career_experience");
    // One change for the upload and one for each of the three jobs; taking a fact from the queue
    // adds none.
    EXPECT_EQ(changes, 4);
}

TEST_F(PersonalReplicaTest, OutOfOrderAndMalformedDeltasFailWithoutChange) {
    Follow(room.Upload(PersonalHost::ChefProfile("guest")));
    const auto before = replica->Capture();
    Shared::PersonalProgressDelta gap;
    // Skips one revision, as if a delta had been lost.
    gap.Revision = before.Revision + 2;
    Shared::PersonalProgressPatch receiptOnly;
    receiptOnly.PlayerId = "guest";
    // The session and the next revision are right, so the patch passes those checks and fails on
    // its receipt, which comes without an operation sequence.
    receiptOnly.SessionId = "session-guest";
    receiptOnly.Revision = before.Profiles[0].Revision + 1;
    receiptOnly.Receipt = Shared::PersonalOperationReceipt{1, "r", HashOf("f")};
    Shared::PersonalProgressDelta receipt;
    receipt.Revision = before.Revision + 1;
    receipt.Patches = {receiptOnly};
    auto stalePatch = receiptOnly;
    // Without the receipt, the old session is the one thing left to refuse.
    stalePatch.Receipt.reset();
    stalePatch.SessionId = "session-old";
    Shared::PersonalProgressDelta stale;
    stale.Revision = before.Revision + 1;
    stale.Patches = {stalePatch};
    Shared::PersonalProgressDelta unknown;
    unknown.Revision = before.Revision + 1;
    unknown.Removed = {"nobody"};
    const struct {
        std::string Payload;
        const char* Message;
    } cases[] = {
        {DeltaText(gap), "Invalid personal progress commit."},
        {"{", "Invalid personal progress commit."},
        {DeltaText(receipt), "Receipt without personal operation."},
        {DeltaText(stale), "Stale personal session patch."},
        {DeltaText(unknown), "Cannot remove an unknown personal profile."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf([&] { replica->Apply(c.Payload); }), c.Message);
        // Comparing the whole capture shows that a delta refused halfway, after its own revision
        // was accepted, leaves nothing behind.
        EXPECT_EQ(replica->Capture(), before);
    }
    // A new replica has had no snapshot, so it refuses the delta before looking at its patches;
    // the message is the general one and not the receipt's.
    EXPECT_EQ(MessageOf([&] { std::make_shared<PersonalProgressReplica>()->Apply(DeltaText(receipt)); }),
              "Invalid personal progress commit.");
}

TEST_F(PersonalReplicaTest, UndoAndSnapshotRollbackRestoreWhatWasThere) {
    Follow(room.Upload(PersonalHost::ChefProfile("guest")));
    const auto before = replica->Capture();
    const auto work = room.Work("guest", CareerActionKind::Restock, 1);
    // The personal delta is the last event of the work's first commit.
    const auto undo = replica->Apply(*work.Commits[0].Events.back()->Payload);
    EXPECT_NE(replica->Capture(), before);
    const auto changed = changes;
    undo();
    EXPECT_EQ(replica->Capture(), before);
    // An undo goes through Install too, so listeners hear of it once, like any other change.
    EXPECT_EQ(changes, changed + 1);

    // The host still has the work that was undone here, so its snapshot differs from before and
    // the rollback has something to take back.
    auto stage = replica->Stage(room.Personal->CaptureSnapshotPayload());
    stage->Commit();
    // The refused second Commit must leave the saved state alone, or the Rollback below would
    // restore the snapshot instead of before.
    EXPECT_EQ(MessageOf([&] { stage->Commit(); }), "Snapshot already committed.");
    stage->Rollback();
    EXPECT_EQ(replica->Capture(), before);
}

TEST_F(PersonalReplicaTest, TheFactQueueKeepsTheNewest256) {
    Follow(room.Upload(PersonalHost::ChefProfile("guest")));
    Shared::PersonalProgressFact fact;
    // Empties the queue of the upload's facts, so that the count below covers just the notes.
    while (replica->TryDequeueFact(fact)) {
    }
    for (int i = 0; i < 5; ++i) {
        Shared::PersonalProgressDelta delta;
        delta.Revision = replica->Revision() + 1;
        // 60 facts stay under the limit of 64 for one delta, so it takes five deltas, 300 facts,
        // to overflow the queue.
        for (int f = 0; f < 60; ++f) {
            Shared::PersonalProgressFact item;
            item.ActorPlayerId = "guest";
            item.Kind = "note";
            // Numbers the facts from 0 to 299 across the deltas, so an amount tells a fact's place
            // in the order.
            item.Amount = i * 60 + f;
            delta.Facts.push_back(item);
        }
        replica->Apply(DeltaText(delta));
    }
    int count = 0;
    // Amounts are not negative, so -1 marks that no fact has been read yet.
    std::int64_t first = -1;
    while (replica->TryDequeueFact(fact)) {
        first = first < 0 ? fact.Amount : first;
        ++count;
    }
    EXPECT_EQ(count, 256);
    // The 44 oldest, 0 to 43, were pushed out, so the first one left is 44.
    EXPECT_EQ(first, 300 - 256);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Testing
