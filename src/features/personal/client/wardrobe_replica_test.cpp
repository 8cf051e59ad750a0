// The wardrobe mirror: strict revision order, customers never falling, rollback, and the personal wardrobes
// the personal progress replica brings in.

#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/error_message_for_tests.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/personal/client/personal_progress_replica.hpp"
#include "features/personal/client/wardrobe_replica.hpp"
#include "features/personal/server/personal_authority_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {
namespace {

using Client::WardrobeReplica;
using Shared::WardrobeSnapshot;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// A wardrobe with just a revision and a customer count, the two values that Apply compares with
// the held state.
WardrobeSnapshot At(std::uint32_t revision, std::int64_t customers) {
    WardrobeSnapshot snapshot;
    snapshot.Revision = revision;
    snapshot.Customers = customers;
    return snapshot;
}

TEST(WardrobeReplicaTest, EventsApplyInStrictOrderAndUndo) {
    auto replica = std::make_shared<WardrobeReplica>();
    // Revision 1 would follow an empty replica's, but without a snapshot the replica is not ready
    // and refuses it.
    EXPECT_EQ(MessageOf([&] { replica->Apply(RecordJson::Write(At(1, 0))); }), "Invalid wardrobe commit");
    replica->Stage(RecordJson::Write(At(7, 10)))->Commit();
    const struct {
        WardrobeSnapshot Next;
        // The cases are a skipped revision, a customer count that falls from 10 to 9, and a
        // revision already held.
        const char* Message;
    } cases[] = {
        {At(9, 10), "Invalid wardrobe commit"},
        {At(8, 9), "Invalid wardrobe commit"},
        {At(7, 10), "Invalid wardrobe commit"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf([&] { replica->Apply(RecordJson::Write(c.Next)); }), c.Message);
        EXPECT_EQ(replica->Snapshot().Revision, 7u);
    }
    // Revision and customers are acceptable here, so the refusal comes from the look, whose outfit
    // nobody owns.
    auto unowned = At(8, 10);
    unowned.Looks.push_back({.PlayerId = "guest", .OutfitId = "outfit-chef"});
    EXPECT_EQ(MessageOf([&] { replica->Apply(RecordJson::Write(unowned)); }), "Unowned wardrobe look");

    const auto undo = replica->Apply(RecordJson::Write(At(8, 12)));
    EXPECT_EQ(replica->Snapshot().Customers, 12);
    undo();
    EXPECT_EQ(replica->Snapshot().Revision, 7u);

    // A snapshot may jump from revision 7 to 20; the step of one binds events alone.
    auto stage = replica->Stage(RecordJson::Write(At(20, 30)));
    stage->Commit();
    EXPECT_EQ(MessageOf([&] { stage->Commit(); }), "Already committed");
    stage->Rollback();
    EXPECT_EQ(replica->Snapshot(), At(7, 10));
    // The replica was ready before the snapshot was committed, so the rollback leaves it ready.
    EXPECT_TRUE(replica->IsReady());
}

// Runs one replica through a partial change, a removal, a whole state and a refused event, each
// building on the revision the step before left.
TEST(WardrobeReplicaTest, APartialEventKeepsThePlayersItDoesNotNameAndAWholeOneReplacesAll) {
    const auto a = Shared::PersonalWardrobeProfile::New("player-a");
    const auto b = Shared::PersonalWardrobeProfile::New("player-b");
    auto state = At(1, 0);
    state.Profiles = {a, b};
    state.Looks = {*a.Look, *b.Look};
    auto replica = std::make_shared<WardrobeReplica>();
    replica->Stage(RecordJson::Write(state))->Commit();

    // The event names player-a alone, so player-b's entry can come only from the held state.
    auto changed = a;
    changed.Revision = 1;
    changed.ClaimAvailable = false;
    auto partial = At(2, 3);
    partial.Partial = true;
    partial.Profiles = {changed};
    partial.Looks = {*changed.Look};
    const auto undo = replica->Apply(RecordJson::Write(partial));
    EXPECT_EQ(replica->Snapshot().Profiles, (std::vector{changed, b})) << "b is kept as held";
    EXPECT_EQ(replica->Snapshot().Customers, 3);
    // Partial describes the event and not the state, so it must not stay set after the merge.
    EXPECT_FALSE(replica->Snapshot().Partial);
    undo();
    EXPECT_EQ(replica->Snapshot(), state);
    // The undo brought revision 1 back, which makes the same event with revision 2 the next one
    // again.
    replica->Apply(RecordJson::Write(partial));

    auto dropped = At(3, 3);
    dropped.Partial = true;
    // Removing a player takes both the profile and the look; a look left behind would have no
    // owner.
    dropped.Removed = {"player-a"};
    replica->Apply(RecordJson::Write(dropped));
    EXPECT_EQ(replica->Snapshot().Profiles, std::vector{b});
    EXPECT_EQ(replica->Snapshot().Looks, std::vector{*b.Look});

    auto whole = At(4, 3);
    // Names player-a, who was just removed, and leaves out player-b, so both differences show that
    // nothing held survives a whole event.
    whole.Profiles = {a};
    whole.Looks = {*a.Look};
    replica->Apply(RecordJson::Write(whole));
    EXPECT_EQ(replica->Snapshot(), whole) << "an event without Partial is the whole state";

    auto unowned = At(5, 3);
    unowned.Partial = true;
    auto look = *a.Look;
    look.OutfitId = "outfit-chef";
    // The event brings a look without a profile, so what player-a owns has to come from the held
    // state.
    unowned.Looks = {look};
    unowned.Owned.push_back("outfit-chef");  // the store's list allows it, a's own wardrobe does not
    EXPECT_EQ(MessageOf([&] { replica->Apply(RecordJson::Write(unowned)); }), "Unowned wardrobe look");
    EXPECT_EQ(replica->Snapshot(), whole);
}

// Joins the two replicas through the change event: a personal delta arrives, and its handler
// passes the wardrobes on.
TEST(WardrobeReplicaTest, PersonalWardrobesArriveThroughThePersonalReplica) {
    PersonalHost room;
    room.Driver.Ready("guest");
    auto personal = std::make_shared<Client::PersonalProgressReplica>();
    personal->Stage(room.Personal->CaptureSnapshotPayload())->Commit();
    auto wardrobe = std::make_shared<WardrobeReplica>();
    // An empty snapshot at revision 0 makes the wardrobe ready and gives the revision check below
    // its starting point.
    wardrobe->Stage(RecordJson::Write(WardrobeSnapshot{}))->Commit();
    // Subscribed after the personal snapshot was committed, so the handler first runs for the
    // upload's delta.
    auto subscription = personal->Changed().Subscribe([&] {
        std::vector<Shared::PersonalWardrobeProfile> profiles;
        // Binding to a member of the returned copy keeps that copy alive for the whole loop.
        for (const auto& profile : personal->Capture().Profiles) {
            // Wardrobe is optional, so this relies on each profile in the room having one.
            profiles.push_back(*profile.Wardrobe);
        }
        wardrobe->SynchronizePersonalProfiles(profiles, {});
    });
    const auto imported = room.Upload(PersonalHost::ChefProfile("guest"));
    // Here the personal delta is the first event of the upload's first commit; applying it runs
    // the handler before Apply returns, so the wardrobe can be checked straight away.
    personal->Apply(*imported.Commits[0].Events[0]->Payload);
    EXPECT_EQ(wardrobe->Snapshot().Look("guest").OutfitId, "outfit-chef");
    EXPECT_EQ(wardrobe->Snapshot().Revision, 0u);  // a projection, not a wardrobe commit
    EXPECT_TRUE(Shared::WardrobeWire::IsRetiredOutfit("player-zombie"));
    EXPECT_FALSE(Shared::WardrobeWire::IsRetiredOutfit("player-beggar"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Testing
