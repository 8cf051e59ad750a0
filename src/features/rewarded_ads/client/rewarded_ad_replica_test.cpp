/*
 * Feeds the replica states written as JSON and a clock set by hand, so revision order, profile
 * merging and the estimated host time can be checked exactly.
 */
#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Client {
namespace {

namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;
using Shared::RewardedAdState;

struct ReplicaFixture {
    double Now = 10.0;
    // The clock reads Now through `this`, so a test moves time by assigning Now, and the fixture
    // must stay where it was built.
    std::shared_ptr<RewardedAdReplica> Replica = RewardedAdReplica::Create([this] { return Now; });

    void Snapshot(const RewardedAdState& state) { Replica->Stage(RecordJson::Write(state))->Commit(); }
};

RewardedAdState At(std::uint32_t revision, std::vector<Shared::AdCouponProfile> profiles = {}) {
    RewardedAdState state;
    state.Revision = revision;
    state.ServerUtc = 1'000'000;
    state.Profiles = std::move(profiles);
    return state;
}

TEST(RewardedAdReplica, EventsApplyOnlyInRevisionOrderAfterASnapshot) {
    ReplicaFixture f;
    // No snapshot has been committed yet, so the event is refused whatever its revision.
    EXPECT_THROW(f.Replica->Apply(RecordJson::Write(At(1))), Foundation::InvalidOperationError);
    f.Snapshot(At(4));
    // After revision 4 only 5 fits: 4 is a repeat and 6 leaves a gap.
    for (const std::uint32_t wrong : {4u, 6u}) {
        EXPECT_THROW(f.Replica->Apply(RecordJson::Write(At(wrong))), Foundation::InvalidOperationError) << wrong;
    }
    EXPECT_EQ(f.Replica->Capture().Revision, 4u);
    EXPECT_NO_THROW(f.Replica->Apply(RecordJson::Write(At(5))));
    // The missing brace fails in parsing, before the revision is looked at, hence the other error
    // type.
    EXPECT_THROW(f.Replica->Apply("{\"Revision\":6"), Foundation::ArgumentError);
}

TEST(RewardedAdReplica, AnEventReplacesOnlyTheProfilesItNames) {
    ReplicaFixture f;
    f.Snapshot(At(1, {Testing::Profile("alice", 1), Testing::Profile("bob", 2)}));
    f.Replica->Apply(RecordJson::Write(At(2, {Testing::Profile("bob", 7)})));
    const auto state = f.Replica->Capture();
    ASSERT_EQ(state.Profiles.size(), 2u);
    EXPECT_EQ(state.Profiles[0].Balance, 1);
    EXPECT_EQ(state.Profiles[1].Balance, 7);
}

TEST(RewardedAdReplica, UndoAndRollbackRestoreTheClockSample) {
    ReplicaFixture f;
    f.Snapshot(At(1));
    f.Now = 12.0;
    auto next = At(2);
    next.ServerUtc = 5'000'000;
    next.IncomeCooldownUntilUtc = 5'001'500;
    const auto undo = f.Replica->Apply(RecordJson::Write(next));
    // The event arrived at 12.0, so 1500 ms remain and round up to 2. At 14.0, 2000 ms have passed
    // and nothing remains.
    EXPECT_EQ(f.Replica->RemainingCooldownSeconds(Shared::RewardedAdPlacement::Coupon), 2);
    f.Now = 14.0;
    EXPECT_EQ(f.Replica->RemainingCooldownSeconds(Shared::RewardedAdPlacement::Coupon), 0);
    undo();
    // Undo also restores the sample taken at 10.0: 4 s on top of 1,000,000. Keeping the sample
    // from 12.0 would give 1,002,000.
    EXPECT_EQ(f.Replica->ServerUtc(), 1'004'000);

    ReplicaFixture fresh;
    auto stage = fresh.Replica->Stage(RecordJson::Write(At(3)));
    stage->Commit();
    EXPECT_THROW(stage->Commit(), Foundation::InvalidOperationError);
    stage->Rollback();
    // This was the first snapshot, so its rollback takes readiness away as well.
    EXPECT_FALSE(fresh.Replica->IsReady);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Client
