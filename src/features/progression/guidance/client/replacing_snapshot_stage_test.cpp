/*
 * Exercises the stage with a plain string as state: first the commit and rollback sequence, then
 * the lifetime of the owner whose members the stage refers to.
 */
#include "features/progression/guidance/client/replacing_snapshot_stage.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Quorvane::Pellowick::Features::Tutorial::Client {
namespace {

// Stands in for a replica: the stage writes to these two members by reference.
struct Owner {
    std::string State = "old";
    bool Ready = false;
};

TEST(ReplacingSnapshotStage, CommitSwapsInTheStateAndRollbackRestoresStateAndReadiness) {
    auto owner = std::make_shared<Owner>();
    ReplacingSnapshotStage<std::string> stage(owner, owner->State, owner->Ready, "new");

    stage.Rollback();  // nothing committed yet
    EXPECT_EQ(owner->State, "old");
    EXPECT_FALSE(owner->Ready);

    stage.Commit();
    EXPECT_EQ(owner->State, "new");
    EXPECT_TRUE(owner->Ready);

    stage.Rollback();
    EXPECT_EQ(owner->State, "old");
    EXPECT_FALSE(owner->Ready);
    stage.Rollback();  // a second rollback changes nothing
    EXPECT_EQ(owner->State, "old");
}

TEST(ReplacingSnapshotStage, KeepsItsOwnerAliveUntilDisposed) {
    auto owner = std::make_shared<Owner>();
    std::weak_ptr<Owner> watch = owner;
    auto stage = std::make_unique<ReplacingSnapshotStage<std::string>>(owner, owner->State, owner->Ready, "new");
    // Drops the test's own reference, leaving the stage as the sole owner; otherwise the commit
    // below would write into a destroyed object.
    owner.reset();
    ASSERT_FALSE(watch.expired());
    stage->Commit();
    EXPECT_EQ(watch.lock()->State, "new");
    stage.reset();
    // Destroying the stage releases the owner, so the watch shows that no other reference was
    // kept.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
