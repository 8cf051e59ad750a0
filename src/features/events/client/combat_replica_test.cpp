/*
 * Feeds the replica single states and whole lists, and checks which hits survive until draining
 * and what undo and rollback bring back. The first test is one long sequence on one replica, so
 * its later expectations rest on the earlier events. The audio test recomputes the hash by hand to
 * pin the cue choice.
 */
#include "features/events/client/combat_replica.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/events/client/combat_hit_audio.hpp"

namespace Quorvane::Pellowick::Features::Combat::Client {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Shared::KnockdownPhase;
using Shared::KnockdownState;

// The states differ in id, hit, phase and customer flag; the rest is fixed. A hit of 0 makes the
// state invalid, which the failure cases use.
KnockdownState State(std::string id, std::uint32_t hit, KnockdownPhase phase, bool customer = true) {
    return KnockdownState{std::move(id), customer, "p1", hit, phase, {1, 0, 2}, {0, 0, 0}, 1000, std::nullopt};
}

std::string Text(const KnockdownState& state) { return Mapping::RecordJson::Write(state); }

TEST(CombatReplicaTest, EachHitGivesOneFeedbackWhileItsTargetStillLiesDown) {
    auto replica = CombatReplica::Create();
    int changes = 0;
    replica->Changed = [&] { ++changes; };
    replica->Apply(Text(State("c1", 2, KnockdownPhase::Down)));
    replica->Apply(Text(State("c1", 2, KnockdownPhase::Down)));  // the same event again
    replica->Apply(Text(State("c1", 1, KnockdownPhase::Down)));  // older: replaces without feedback
    replica->Apply(Text(State("c2", 1, KnockdownPhase::Down)));
    replica->Apply(Text(State("c3", 1, KnockdownPhase::Down)));
    replica->Apply(Text(State("c2", 1, KnockdownPhase::Removed)));  // gone before draining
    replica->Apply(Text(State("c3", 1, KnockdownPhase::Recovering)));
    // Seven events give seven calls: even the repeated and the older one raise Changed.
    EXPECT_EQ(changes, 7);
    EXPECT_EQ(replica->Find(true, "c1")->Hit, 1u);
    EXPECT_FALSE(replica->Find(true, "c2"));
    // The same id without the customer flag is another key, so nothing is found.
    EXPECT_FALSE(replica->Find(false, "c1"));

    auto undo = replica->Apply(Text(State("c4", 1, KnockdownPhase::Down)));
    // The undo takes back the waiting hit of c4 as well as its state, which the empty drain below
    // relies on.
    undo();
    EXPECT_FALSE(replica->Find(true, "c4"));

    const auto hits = replica->DrainHitFeedback();
    ASSERT_EQ(hits.size(), 0u);  // c1 now holds hit 1, not the pending hit 2
    // The mirror holds hit 1 for c1, so hit 3 is new and its target still lies down when drained.
    replica->Apply(Text(State("c1", 3, KnockdownPhase::Down)));
    const auto next = replica->DrainHitFeedback();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].Hit, 3u);
    EXPECT_TRUE(replica->DrainHitFeedback().empty());

    EXPECT_THROW(replica->Apply("{"), Foundation::InvalidOperationError);
    auto invalid = State("c5", 0, KnockdownPhase::Down);
    EXPECT_THROW(replica->Apply(Text(invalid)), Foundation::InvalidOperationError);
}

TEST(CombatReplicaTest, SnapshotsReplaceTheStatesAndRollBack) {
    auto replica = CombatReplica::Create();
    replica->Apply(Text(State("c1", 1, KnockdownPhase::Down)));
    // The list leaves out c1 and has p2 as a non-customer, which shows that a snapshot replaces
    // the states instead of merging into them.
    const auto snapshot = "[" + Text(State("p2", 4, KnockdownPhase::Standing, false)) + "]";
    auto stage = replica->Stage(snapshot);
    stage->Commit();
    EXPECT_FALSE(replica->Find(true, "c1"));
    EXPECT_EQ(replica->Find(false, "p2")->Hit, 4u);
    // The hit of c1 was never drained; the commit discarded it.
    EXPECT_TRUE(replica->DrainHitFeedback().empty());
    stage->Rollback();
    EXPECT_TRUE(replica->Find(true, "c1"));

    const auto one = Text(State("c1", 1, KnockdownPhase::Down));
    // The first two payloads are no arrays and fail as a whole. The others are arrays with a bad
    // entry: a repeated key, a null and a state with hit 0.
    for (const auto& [payload, text] : std::vector<std::pair<std::string, std::string>>{
             {"null", "Invalid knockdown snapshot."},
             {"{}", "Invalid knockdown snapshot."},
             {"[" + one + "," + one + "]", "Invalid knockdown actor."},
             {"[null]", "Invalid knockdown actor."},
             {"[" + Text(State("c9", 0, KnockdownPhase::Down)) + "]", "Invalid knockdown actor."}}) {
        try {
            replica->Stage(payload);
            // Reached when Stage accepts the payload, so a missing exception fails the test too.
            ADD_FAILURE() << payload;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(error.what(), text) << payload;
        }
    }
}

TEST(CombatHitAudioTest, SuccessiveHitsOnOneTargetRotateThroughTheVoices) {
    CombatHitAudioCatalog catalog;
    catalog.MaleSounds = {"hit.male.1", "hit.male.2", "hit.male.3"};
    const auto first = catalog.CreateRequest(State("c1", 1, KnockdownPhase::Down), false);
    const auto second = catalog.CreateRequest(State("c1", 2, KnockdownPhase::Down), false);
    EXPECT_NE(first.Cue, second.Cue);
    // The actor lies at height 0, so the voice plays at 1.4.
    EXPECT_EQ(first.Position, (std::array<float, 3>{1.0F, 1.4F, 2.0F}));
    EXPECT_FLOAT_EQ(first.Volume, 0.8F);
    // FNV-1a of the key, plus hit - 1, modulo the count.
    std::uint32_t h = 2'166'136'261u;
    // The key is plain ASCII, so each char equals one UTF-16 unit and the simple loop matches the
    // catalog's hash. Hit 1 adds 0, which leaves h % 3.
    for (const char c : std::string("c:c1")) {
        h = (h ^ static_cast<std::uint32_t>(c)) * 16'777'619u;
    }
    EXPECT_EQ(first.Cue, catalog.MaleSounds[h % 3]);
    // The female list was left empty, and the male one does not stand in for it.
    EXPECT_THROW(catalog.CreateRequest(State("c1", 1, KnockdownPhase::Down), true), Foundation::InvalidOperationError);
    // 20 lies above the default maximum distance of 18.
    catalog.MinDistance = 20.0F;
    EXPECT_THROW(catalog.CreateRequest(State("c1", 1, KnockdownPhase::Down), false), Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Combat::Client
