// The business growth replica: event 731 and clock event 733 checks, undo, and snapshot staging.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"
#include "features/progression/client/business_growth_replica.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

using Shared::BusinessClockChange;
namespace BusinessGrowthJson = Shared::BusinessGrowthJson;
using Shared::BusinessGrowthState;

class BusinessGrowthReplicaTest : public ::testing::Test {
protected:
    // The handler runs for each Changed of the fixture's replica, so tests compare the counter
    // before and after a step.
    BusinessGrowthReplicaTest() { changed = replica->Changed().Subscribe([this] { ++changes; }); }

    // The counters start above zero so that a case can go one step below them and still hold an
    // ordinary value.
    static BusinessGrowthState State(std::uint32_t revision) {
        BusinessGrowthState state;
        state.Revision = revision;
        state.ExperienceGeneration = 2;
        state.ExperienceMilliseconds = 5000;
        state.ClockRevision = 4;
        state.AllowanceDay = 3;
        return state;
    }
    // Commits straight on the replica, without a registry. The commit itself raises Changed, so a
    // baseline of the counter has to be read after this call.
    void Ready(const BusinessGrowthState& state) { replica->Stage(BusinessGrowthJson::Write(state))->Commit(); }

    // Declared before the subscription, so it exists when the constructor subscribes and is
    // destroyed after the subscription handle.
    std::shared_ptr<BusinessGrowthReplica> replica = BusinessGrowthReplica::Create();
    int changes = 0;
    Foundation::Subscription changed;
};

TEST_F(BusinessGrowthReplicaTest, EventsBeforeTheFirstSnapshotAreRefused) {
    EXPECT_FALSE(replica->IsReady());
    EXPECT_THROW((void)replica->Apply(BusinessGrowthJson::Write(State(1))), Foundation::InvalidOperationError);
    // The text "null" is readable but holds no state, which gives a different error type from a
    // refused event.
    EXPECT_THROW((void)replica->Stage("null"), Foundation::ArgumentError) << "Missing business state.";
    auto stage = replica->Stage(BusinessGrowthJson::Write(State(3)));
    // The stage stays usable after this early rollback: the same object is committed next.
    stage->Rollback();
    EXPECT_EQ(changes, 0) << "rolling back an uncommitted stage does nothing";
    stage->Commit();
    EXPECT_TRUE(replica->IsReady());
    EXPECT_EQ(changes, 1);
    // After a commit, a rollback brings back both the default state and the not-ready flag, and it
    // notifies a second time.
    stage->Rollback();
    EXPECT_FALSE(replica->IsReady()) << "a rolled back first join is not ready";
    EXPECT_EQ(replica->Revision(), 0u);
    EXPECT_EQ(changes, 2);
}

TEST_F(BusinessGrowthReplicaTest, AProgressionCommitIsExactlyOneRevisionAheadAndNeverGoesBack) {
    const auto current = State(5);
    Ready(current);
    // Each case pairs an edit with whether the result must be accepted. The first leaves the valid
    // successor alone; the second skips from revision 5 to 7; the next three take one counter a
    // step back; the last two use values that must be refused even at the right revision.
    const std::vector<std::pair<std::function<void(BusinessGrowthState&)>, bool>> cases = {
        {[](auto&) {}, true},
        {[](auto& s) { s.Revision = 7; }, false},
        {[](auto& s) { s.AllowanceDay = 2; }, false},
        {[](auto& s) { s.ClockRevision = 3; }, false},
        {[](auto& s) { s.ExperienceGeneration = 1; }, false},
        {[](auto& s) { s.SuccessfulChallenges = -1, s.Honor = -1; }, false},
        {[](auto& s) { s.ExperienceMilliseconds = 3'600'001; }, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto next = current;
        // Set before the edit runs, so that a case can replace the revision.
        next.Revision = 6;
        cases[i].first(next);
        try {
            const auto undo = replica->Apply(BusinessGrowthJson::Write(next));
            // A failed expectation does not throw, so a wrongly accepted case is reported here and
            // still undone below.
            EXPECT_TRUE(cases[i].second) << "case " << i;
            EXPECT_EQ(replica->Revision(), 6u);
            const int before = changes;
            // The cases share one replica, so this also puts it back at revision 5 for the next
            // case.
            undo();
            EXPECT_EQ(replica->Revision(), 5u) << "the undo puts the previous revision back";
            EXPECT_EQ(changes, before + 1) << "and raises Changed again";
        } catch (const std::exception&) {
            // Refusals may come from decoding, from the state's validation or from the commit
            // check, so the common base class is caught.
            EXPECT_FALSE(cases[i].second) << "case " << i;
            // Compares the whole state, not just the revision, to show that a refused event
            // changed nothing.
            EXPECT_EQ(replica->Capture(), current) << "case " << i;
        }
    }
}

TEST_F(BusinessGrowthReplicaTest, ClockEventsOnlyLowerTheTimeOfTheCurrentBoost) {
    Ready(State(5));
    struct Case {
        BusinessClockChange Change;
        bool Accepted;
    };
    // Measured against clock revision 4, generation 2 and 5000 ms: the second case skips revision
    // 5, the third names another generation, 5001 would raise the time and -1 is below zero.
    // Exactly 0 is accepted.
    const std::vector<Case> cases = {
        {{5, 2, 4000}, true}, {{6, 2, 4000}, false}, {{5, 3, 4000}, false}, {{5, 2, 5001}, false},
        {{5, 2, -1}, false},  {{5, 2, 0}, true},
    };
    for (const auto& c : cases) {
        const int before = changes;
        // Registry and replica are new for each case, since an accepted event moves the clock to
        // revision 5 and the next case would then be refused for its revision alone.
        Pellowick::Client::Replication::ClientReplicaRegistry registry{
                std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog"};
        const auto mirror = BusinessGrowthReplica::Create();
        mirror->Register(registry);
            registry.FreezeRegistrations();
        mirror->Stage(BusinessGrowthJson::Write(State(5)))->Commit();
        auto transaction = registry.BeginTransaction();
        bool accepted = true;
        try {
            // The clock applier is private to the replica, so the event is sent through a registry
            // transaction, which finds it by its type id.
            transaction->Apply({Shared::BusinessGrowthWire::ClockEvent, Shared::BusinessGrowthWire::Schema,
                                BusinessGrowthJson::Write(c.Change)});
            transaction->Commit();
        } catch (const std::exception&) {
            accepted = false;
        }
        // Runs for accepted and refused cases alike. The checks below read the replica after it,
        // so they also show that disposing a committed transaction keeps its changes.
        transaction->Dispose();
        EXPECT_EQ(accepted, c.Accepted) << c.Change.Revision << "/" << c.Change.Generation << "/"
                                        << c.Change.RemainingMilliseconds;
        if (accepted) {
            EXPECT_EQ(mirror->RemainingExperienceMilliseconds(), c.Change.RemainingMilliseconds);
            EXPECT_EQ(mirror->State().ClockRevision, 5u);
        }
        EXPECT_EQ(changes, before);
    }
}

TEST_F(BusinessGrowthReplicaTest, UndoingAClockEventRestoresTheTimeSilently) {
    Pellowick::Client::Replication::ClientReplicaRegistry registry{
                std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog"};
    replica->Register(registry);
    registry.FreezeRegistrations();
    Ready(State(5));
    // Read after Ready, whose commit has already raised Changed.
    const int before = changes;
    auto transaction = registry.BeginTransaction();
    transaction->Apply(
        {Shared::BusinessGrowthWire::ClockEvent, Shared::BusinessGrowthWire::Schema, BusinessGrowthJson::Write(BusinessClockChange{5, 2, 4000})});
    EXPECT_EQ(replica->RemainingExperienceMilliseconds(), 4000);
    transaction->Dispose();  // not committed: undone
    EXPECT_EQ(replica->RemainingExperienceMilliseconds(), 5000);
    // The clock revision must return together with the time; otherwise a repeated event with
    // revision 5 would be refused.
    EXPECT_EQ(replica->State().ClockRevision, 4u);
    EXPECT_EQ(changes, before);
}

TEST_F(BusinessGrowthReplicaTest, BulkFlyersNeedTheCompletedNode) {
    auto state = State(1);
    // The project is present but not completed, so the first check tests the flag and not mere
    // presence in the list.
    state.Projects.push_back({"tree.flyers", 0, 0, 0, 0, {}, false});
    Ready(state);
    EXPECT_FALSE(replica->BulkFlyersUnlocked());
    // The second state arrives as an event, which is accepted only as the direct successor of
    // revision 1.
    state.Revision = 2;
    state.Projects.front().Completed = true;
    (void)replica->Apply(BusinessGrowthJson::Write(state));
    EXPECT_TRUE(replica->BulkFlyersUnlocked());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
