/*
 * Tests the automatic purchasing replica directly, without a registry, by handing it JSON
 * payloads. A counter subscribed to Changed shows that accepted changes and undos raise it once
 * each and that refused payloads leave both state and counter alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "features/orders/client/auto_purchase_replica.hpp"
#include "features/orders/shared/orders_json.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {
namespace {

using Shared::AutoPurchaseState;
using Shared::AutoPurchaseStatus;

std::string StateJson(std::uint32_t revision, bool unlocked = true) {
    AutoPurchaseState state;
    state.Revision = revision;
    state.Unlocked = unlocked;
    // Status follows the flag so the two do not contradict each other when the payload is
    // validated.
    state.Status = unlocked ? AutoPurchaseStatus::Disabled : AutoPurchaseStatus::Locked;
    state.Products.push_back({"milk", true, false, 24, 36, 0});
    return Shared::OrdersJson::Write(state);
}

class AutoPurchaseReplicaTest : public ::testing::Test {
protected:
    std::shared_ptr<AutoPurchaseReplica> Replica = AutoPurchaseReplica::Create();
    int Changes = 0;
    // Members are initialised in declaration order, so Replica and Changes must stand above the
    // subscription that uses them.
    Foundation::Subscription Counting = Replica->Changed().Subscribe([this] { ++Changes; });
};

TEST_F(AutoPurchaseReplicaTest, EventsMustCarryTheNextRevisionAndTheirUndoRestores) {
    EXPECT_EQ(Replica->Capture(), AutoPurchaseState{});
    EXPECT_EQ(Replica->EventTypeId(), 721);
    EXPECT_EQ(Replica->SectionTypeId(), 722);
    EXPECT_EQ(Replica->SchemaVersion(), 1);
    auto undo = Replica->Apply(StateJson(1));
    EXPECT_EQ(Replica->State().Revision, 1u);
    EXPECT_TRUE(Replica->State().Unlocked);
    EXPECT_EQ(Changes, 1);
    // Revision 1 is installed, so only 2 would be accepted: 3 skips one and 1 repeats.
    EXPECT_THROW(Replica->Apply(StateJson(3)), Foundation::InvalidOperationError);
    EXPECT_THROW(Replica->Apply(StateJson(1)), Foundation::InvalidOperationError);
    EXPECT_EQ(Changes, 1);
    undo();
    EXPECT_EQ(Replica->Capture(), AutoPurchaseState{});
    EXPECT_EQ(Changes, 2);
}

TEST_F(AutoPurchaseReplicaTest, InvalidStatesAreRefusedWithoutAChange) {
    AutoPurchaseState locked;
    locked.Revision = 1;
    locked.Enabled = true;  // enabled while locked
    // Readable but contradictory states fail validation with ArgumentError; the payloads below
    // fail with InvalidOperationError instead.
    EXPECT_THROW(Replica->Apply(Shared::OrdersJson::Write(locked)), Foundation::ArgumentError);
    EXPECT_THROW(Replica->Apply("{\"Revision\":1,\"Products\":null}"), Foundation::InvalidOperationError);
    EXPECT_THROW(Replica->Apply("nonsense"), Foundation::InvalidOperationError);
    EXPECT_THROW(Replica->Stage("null"), Foundation::InvalidOperationError);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Replica->State().Revision, 0u);
}

TEST_F(AutoPurchaseReplicaTest, SnapshotsReplaceTheStateAndRollBackOnlyWhenCommitted) {
    auto untouched = Replica->Stage(StateJson(9));
    untouched->Rollback();
    EXPECT_EQ(Changes, 0);
    auto stage = Replica->Stage(StateJson(7));
    EXPECT_EQ(Replica->State().Revision, 0u);
    stage->Commit();
    EXPECT_EQ(Replica->State().Revision, 7u);
    EXPECT_EQ(Changes, 1);
    Replica->Apply(StateJson(8));  // the next event follows the snapshot
    // The stage restores what its commit replaced, revision 0, so the event that moved 7 to 8 is
    // dropped too. The three changes are the commit, the event and this rollback.
    stage->Rollback();
    EXPECT_EQ(Replica->State().Revision, 0u);
    EXPECT_EQ(Changes, 3);
    stage->Rollback();
    EXPECT_EQ(Changes, 3);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Client
