/*
 * Checks the client copy of a store's appearance along its two ways in: single changes through
 * Apply, which must carry the revision directly after the held one, and snapshots through Stage,
 * which wait for Commit. State is read back with Capture and redraws are counted with Version, so
 * a refused or undone step shows in both.
 */
#include "features/social/client/store_appearance_replica.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client {
namespace {

using Shared::StoreAppearanceState;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

std::string Payload(const StoreAppearanceState& state) { return Mapping::RecordJson::Write(state); }

TEST(StoreAppearanceReplica, AppliesOnlyTheNextRevisionAndUndoes) {
    auto replica = StoreAppearanceReplica::Create();
    EXPECT_EQ(replica->Capture(), StoreAppearanceState{});
    try {
        replica->Apply(Payload({"Shop", "red", 2, 5}));
        ADD_FAILURE() << "a skipped revision applied";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Invalid store appearance revision.");
    }
    // Revision 1 is the expected next one, so here the colour is refused, with another error type
    // than the revision check uses.
    EXPECT_THROW(replica->Apply(Payload({"Shop", "teal", 1, 5})), Foundation::ArgumentError);
    EXPECT_EQ(replica->Version(), 0u) << "nothing changed";

    const auto undo = replica->Apply(Payload({"Shop", "red", 1, 5}));
    EXPECT_EQ(replica->Capture(), (StoreAppearanceState{"Shop", "red", 1, 5}));
    undo();
    EXPECT_EQ(replica->Capture(), StoreAppearanceState{});
    EXPECT_EQ(replica->Version(), 2u) << "apply and undo both redraw";
}

TEST(StoreAppearanceReplica, SnapshotStagesCommitAndRollBack) {
    auto replica = StoreAppearanceReplica::Create();
    auto untouched = replica->Stage(Payload({"Shop", "red", 7, 5}));
    untouched->Rollback();
    EXPECT_EQ(replica->Version(), 0u) << "a rollback before commit changes nothing";

    // Revision 7 is taken over revision 0: a snapshot need not be the next revision.
    auto stage = replica->Stage(Payload({"Shop", "red", 7, 5}));
    stage->Commit();
    EXPECT_EQ(replica->Capture().Revision, 7);
    stage->Rollback();
    EXPECT_EQ(replica->Capture(), StoreAppearanceState{});
    EXPECT_EQ(replica->Version(), 2u);
    // JSON null is refused by Stage itself, before there is anything to commit.
    EXPECT_THROW(replica->Stage("null"), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client
