/*
 * Drives the replica with payloads written by the real wire functions and compares whole captured
 * states. Events are applied and undone, refused in each of the ways Apply and Stage can refuse,
 * and staged as snapshots; the last test goes through the client registry and its transaction.
 * Beside the states, the tests watch the version and two event counters, since views depend on
 * those to notice a change.
 */
#include "features/customers/street/client/street_population_replica.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

namespace Wire = Shared::StreetPopulationWire;
using Shared::StreetPedestrianState;

// A state that passes the validity check, with two path points and a speed above zero; tests spoil
// one of these to get an invalid one. Walker(1) stands at (0, 0, 1) with a path to (10, 0, 1).
StreetPedestrianState Walker(int number, std::uint32_t revision = 1) {
    StreetPedestrianState state;
    state.Id = "pedestrian." + std::to_string(number);
    state.Revision = revision;
    state.VisualSeed = 314159u + static_cast<std::uint64_t>(number);
    state.Position = {0.0f, 0.0f, static_cast<float>(number)};
    state.Path = {{0.0f, 0.0f, static_cast<float>(number)}, {10.0f, 0.0f, static_cast<float>(number)}};
    state.NextCorner = 1;
    state.Speed = 1.4f;
    return state;
}

std::string Event(const StreetPedestrianState& state, bool removed = false) {
    return Wire::Write(Shared::StreetPopulationCommit{removed, state});
}

// Counts both events, so a test can tell an applied event, which raises Changed alone, from a
// replacement or an undo, which raises both.
class StreetPopulationReplicaTest : public ::testing::Test {
protected:
    void SetUp() override {
        subscriptions.push_back(replica->Changed().Subscribe([this] { ++changed; }));
        subscriptions.push_back(replica->SnapshotApplied().Subscribe([this] { ++snapshots; }));
    }

    // Empty when the payload was accepted; the change then stays in the replica, since the undo
    // action is dropped. Other exception types pass through and fail the test.
    std::string Refusal(const std::string& payload) {
        try {
            replica->Apply(payload);
        } catch (const Foundation::InvalidOperationError& error) {
            return error.what();
        }
        return "";
    }
    // An accepted stage is dropped uncommitted, so the street does not change either way.
    std::string StageRefusal(const std::string& payload) {
        try {
            replica->Stage(payload);
        } catch (const Foundation::InvalidOperationError& error) {
            return error.what();
        }
        return "";
    }

    // Held by a shared_ptr because Register calls shared_from_this.
    std::shared_ptr<StreetPopulationReplica> replica = std::make_shared<StreetPopulationReplica>();
    std::vector<Foundation::Subscription> subscriptions;
    int changed = 0;
    int snapshots = 0;
};

TEST_F(StreetPopulationReplicaTest, AppliesChangesAndUndoesThemExactly) {
    auto undoAdd = replica->Apply(Event(Walker(1)));
    EXPECT_EQ(replica->Capture(), std::vector{Walker(1)});
    EXPECT_EQ(replica->Version(), 1u);
    EXPECT_EQ(changed, 1);

    auto moved = Walker(1, 2);
    moved.Position = {3.0f, 0.0f, 1.0f};
    auto undoMove = replica->Apply(Event(moved));
    EXPECT_EQ(replica->TryGet("pedestrian.1"), moved);
    // A removal is taken at any revision.
    auto undoRemove = replica->Apply(Event(Walker(1, 40), true));
    EXPECT_EQ(replica->Count(), 0u);

    // Undone last to first: each action puts back the state its own event replaced.
    undoRemove();
    EXPECT_EQ(replica->Capture(), std::vector{moved});
    undoMove();
    EXPECT_EQ(replica->Capture(), std::vector{Walker(1)});
    undoAdd();
    EXPECT_TRUE(replica->Capture().empty());
    // Three events and three undos make 6: an undo raises the version too instead of turning it
    // back.
    EXPECT_EQ(replica->Version(), 6u);
}

// A rolled back commit touches only its own pedestrians, and the views hear of each undo as of a replacement.
TEST_F(StreetPopulationReplicaTest, UndoingACommitPutsBackItsPedestriansAndLeavesTheOthers) {
    replica->Apply(Event(Walker(2)));
    replica->Apply(Event(Walker(3)));
    auto moved = Walker(2, 2);
    moved.Position = {4.0f, 0.0f, 2.0f};
    moved.Path.push_back({12.0f, 0.0f, 2.0f});
    // A braced list is evaluated left to right, so the events apply in the order written: an add,
    // a move and a removal.
    const std::vector<Replication::UndoAction> undo = {replica->Apply(Event(Walker(1))), replica->Apply(Event(moved)),
                                                       replica->Apply(Event(Walker(3, 9), true))};
    EXPECT_EQ(replica->Capture(), (std::vector{Walker(1), moved}));
    ASSERT_NE(replica->Find("pedestrian.2"), nullptr);
    EXPECT_EQ(*replica->Find("pedestrian.2"), moved);
    EXPECT_EQ(replica->Find("pedestrian.3"), nullptr);

    const auto snapshotsBefore = snapshots;
    for (auto action = undo.rbegin(); action != undo.rend(); ++action) {
        (*action)();
    }
    EXPECT_EQ(replica->Capture(), (std::vector{Walker(2), Walker(3)}));
    // One per undo; applying the events had raised none.
    EXPECT_EQ(snapshots, snapshotsBefore + 3);
    // The street is whole again: the next revision of the moved pedestrian applies.
    replica->Apply(Event(moved));
    EXPECT_EQ(replica->TryGet("pedestrian.2"), moved);
}

TEST_F(StreetPopulationReplicaTest, RefusesInvalidAndInconsistentEventsLeavingTheStreet) {
    // Revision 3 leaves room below it for a stale event as well as a gap above.
    replica->Apply(Event(Walker(1, 3)));
    auto invalid = Walker(2);
    invalid.Speed = 0.0f;
    struct Case {
        std::string Payload;
        std::string Error;
    };
    // The cases share one replica and run in order: the refusals for pedestrian 1 come before the
    // accepted revision 4, which shifts what counts as next. A removal must carry a valid state
    // too.
    const std::vector<Case> cases = {
        {"", "Invalid pedestrian event."},
        {"null", "Invalid pedestrian event."},
        {"{\"Removed\":false}", "Invalid pedestrian event."},
        {Event(invalid), "Invalid pedestrian event."},
        {Event(invalid, true), "Invalid pedestrian event."},
        {Event(Walker(1, 5)), "Pedestrian revision gap."},
        {Event(Walker(1, 3)), "Pedestrian revision gap."},
        {Event(Walker(1, 2)), "Pedestrian revision gap."},
        {Event(Walker(1, 4)), ""},
        {Event(Walker(2, 9)), ""},  // a new id at any revision
    };
    for (const auto& c : cases) {
        const auto before = replica->Capture();
        const auto version = replica->Version();
        EXPECT_EQ(Refusal(c.Payload), c.Error) << c.Payload;
        if (!c.Error.empty()) {
            EXPECT_EQ(replica->Capture(), before);
            EXPECT_EQ(replica->Version(), version);
        }
    }
}

TEST_F(StreetPopulationReplicaTest, SeventeenthPedestrianIsRefused) {
    for (int i = 1; i <= 16; ++i) {
        replica->Apply(Event(Walker(i)));
    }
    const auto before = replica->Capture();
    // The refusal has to come before Changed is raised, so this counter must stand still as well.
    const int events = changed;
    EXPECT_EQ(Refusal(Event(Walker(17))), "Too many pedestrians.");
    EXPECT_EQ(replica->Capture(), before);
    EXPECT_EQ(changed, events);
    EXPECT_EQ(Refusal(Event(Walker(16, 2))), "");  // changes of present ones still apply
}

TEST_F(StreetPopulationReplicaTest, SnapshotStagesCommitAndRollBack) {
    replica->Apply(Event(Walker(1)));
    auto stage = replica->Stage(Wire::WriteSnapshot({Walker(2), Walker(3, 7)}));
    EXPECT_EQ(replica->Capture(), std::vector{Walker(1)});  // staging touches nothing
    stage->Commit();
    EXPECT_EQ(replica->Capture(), (std::vector{Walker(2), Walker(3, 7)}));
    EXPECT_EQ(snapshots, 1);
    stage->Rollback();
    EXPECT_EQ(replica->Capture(), std::vector{Walker(1)});
    stage->Dispose();

    // Nothing was committed, so there is nothing to put back, and pedestrian 1 must still be
    // there.
    auto uncommitted = replica->Stage("[]");
    uncommitted->Rollback();
    EXPECT_EQ(replica->Capture(), std::vector{Walker(1)});

    std::vector<StreetPedestrianState> seventeen;
    for (int i = 1; i <= 17; ++i) {
        seventeen.push_back(Walker(i));
    }
    auto invalid = Walker(2);
    invalid.Path.resize(1);
    EXPECT_EQ(StageRefusal("null"), "Invalid street snapshot.");
    EXPECT_EQ(StageRefusal("{}"), "Invalid street snapshot.");
    // Seventeen is refused on the count, before the items are looked at, hence the message for the
    // whole snapshot.
    EXPECT_EQ(StageRefusal(Wire::WriteSnapshot(seventeen)), "Invalid street snapshot.");
    EXPECT_EQ(StageRefusal("[null]"), "Invalid pedestrian.");
    EXPECT_EQ(StageRefusal(Wire::WriteSnapshot({invalid})), "Invalid pedestrian.");
    // The same id twice is refused even when the revisions differ.
    EXPECT_EQ(StageRefusal(Wire::WriteSnapshot({Walker(2), Walker(2, 3)})), "Invalid pedestrian.");
    // Sixteen, the limit itself, is accepted.
    seventeen.pop_back();
    EXPECT_EQ(StageRefusal(Wire::WriteSnapshot(seventeen)), "");
}

TEST_F(StreetPopulationReplicaTest, RegistryRollsBackAnUncommittedTransaction) {
    Replication::ClientReplicaRegistry registry(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    replica->Register(registry);
    EXPECT_NE(registry.TryGetSnapshotConsumer(Wire::Snapshot), nullptr);
    registry.FreezeRegistrations();
    // Applied directly, outside the transaction, so it must survive the rollback.
    replica->Apply(Event(Walker(1)));
    {
        auto transaction = registry.BeginTransaction();
        transaction->Apply({Wire::Event, Wire::Schema, Event(Walker(1, 2))});
        transaction->Apply({Wire::Event, Wire::Schema, Event(Walker(2))});
        EXPECT_EQ(replica->Count(), 2u);
        // Disposing without a commit undoes both events: pedestrian 1 falls back from revision 2
        // to 1 and pedestrian 2 goes.
        transaction->Dispose();
    }
    EXPECT_EQ(replica->Capture(), std::vector{Walker(1)});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
