/*
 * Feeds JSON payloads to a special event replica and checks what it holds, what its tip queue
 * hands out and which payloads it refuses. State goes in through an event or a staged snapshot,
 * and both ways back are exercised: the undo actions of events and the Rollback of a stage. The
 * last test stands apart and covers the order in which a seasonal profile picks its lines.
 */
#include "features/events/client/event_day_replica.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/events/client/seasonal_atmosphere_profile.hpp"
#include "features/events/testing/event_day_rows_for_tests.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Client {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Shared::SpecialEventPhase;
using Shared::SpecialEventState;
using Shared::SpecialTipFeedback;

// Tips share one checkout id, so the tests tell them apart by Cents alone, and the replica must
// not merge tips by id.
std::string Tip(std::int64_t cents) { return Mapping::RecordJson::Write(SpecialTipFeedback{"checkout-1", cents}); }

SpecialEventState Active() {
    SpecialEventState state;
    state.Phase = SpecialEventPhase::Active;
    state.RunId = "special-1";
    state.EventId = "event.a";
    state.Day = 2;
    state.Rules = Testing::EventRow("event.a", 10, 5);
    return state;
}

TEST(SpecialEventReplicaTest, TheTipQueueKeepsTheNewestSixtyFour) {
    auto replica = SpecialEventReplica::Create();
    // One tip more than the queue holds: the tip of 1 cent drops out and 2 to 65 remain, which
    // makes 64.
    for (std::int64_t cents = 1; cents <= 65; ++cents) {
        replica->ApplyTip(Tip(cents));
    }
    const auto tips = replica->DrainTips();
    ASSERT_EQ(tips.size(), 64u);
    EXPECT_EQ(tips.front().Cents, 2);
    EXPECT_EQ(tips.back().Cents, 65);
    // The first drain emptied the queue instead of only copying it.
    EXPECT_TRUE(replica->DrainTips().empty());
    EXPECT_THROW(replica->ApplyTip("null"), Foundation::ArgumentError);
    EXPECT_THROW(replica->ApplyTip(Tip(0)), Foundation::ArgumentError);
}

TEST(SpecialEventReplicaTest, UndoAndSnapshotRollbackRestoreStateAndTips) {
    auto replica = SpecialEventReplica::Create();
    // This tip is not undone, so it has to outlast both undo actions and come back after the
    // snapshot's rollback.
    replica->ApplyTip(Tip(5));
    const auto undoState = replica->Apply(Mapping::RecordJson::Write(Active()));
    const auto undoTip = replica->ApplyTip(Tip(7));
    EXPECT_EQ(replica->Capture().RunId, "special-1");
    // A later event of the commit failed: the undo actions run in reverse.
    undoTip();
    undoState();
    EXPECT_EQ(replica->Capture(), SpecialEventState{});

    auto stage = replica->Stage(Mapping::RecordJson::Write(Active()));
    stage->Commit();
    EXPECT_EQ(replica->Capture().Phase, SpecialEventPhase::Active);
    EXPECT_TRUE(replica->DrainTips().empty()) << "a snapshot clears the queue";
    replica->ApplyTip(Tip(9));
    // The tip of 9 arrived after the commit. Rollback puts the saved queue back in place of the
    // current one, so 9 is gone and only 5 is left.
    stage->Rollback();
    EXPECT_EQ(replica->Capture(), SpecialEventState{});
    const auto restored = replica->DrainTips();
    ASSERT_EQ(restored.size(), 1u) << "the rollback brings the earlier tips back";
    EXPECT_EQ(restored[0].Cents, 5);

    // Day is the only difference from the default state, so it alone makes the payload
    // unacceptable.
    auto idleOnDayOne = SpecialEventState{};
    idleOnDayOne.Day = 1;
    EXPECT_THROW(replica->Apply(Mapping::RecordJson::Write(idleOnDayOne)), Foundation::ArgumentError);
    EXPECT_THROW(replica->Apply("null"), Foundation::ArgumentError);
    // The two refused payloads left the state as it was.
    EXPECT_EQ(replica->Capture(), SpecialEventState{});
}

TEST(SeasonalAtmosphereProfileTest, ResolvePrefersRecoveryThenRepeatedHitsThenTheReason) {
    using Reason = Customers::Shared::CustomerFeedbackReason;
    SeasonalEvents::Client::SeasonalAtmosphereProfile profile;
    // The missing first entry checks that both Resolve and AllLines step over it.
    profile.DialogueLines = {
        std::nullopt, SeasonalEvents::Client::SeasonalAtmosphereProfile::Dialogue{Reason::Attacked, {"南瓜疼"}},
        SeasonalEvents::Client::SeasonalAtmosphereProfile::Dialogue{Reason::OutOfStock, {"糖果没了"}}};
    profile.RepeatedHit = {"别再敲了"};
    EXPECT_EQ(profile.Resolve(Reason::Attacked, 1, false), (std::vector<std::string>{"南瓜疼"}));
    EXPECT_EQ(profile.Resolve(Reason::Attacked, 2, false), (std::vector<std::string>{"别再敲了"}));
    EXPECT_EQ(profile.Resolve(Reason::Attacked, 2, true), std::nullopt) << "no recovered lines";
    EXPECT_EQ(profile.Resolve(Reason::Impatient, 0, false), std::nullopt);
    EXPECT_EQ(profile.AllLines(), (std::vector<std::string>{"南瓜疼", "糖果没了", "别再敲了"}));
    // The profile does hold a line for OutOfStock, so the empty result comes from the switch
    // alone.
    profile.SetEnabled(false);
    EXPECT_EQ(profile.Resolve(Reason::OutOfStock, 0, false), std::nullopt);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Client
