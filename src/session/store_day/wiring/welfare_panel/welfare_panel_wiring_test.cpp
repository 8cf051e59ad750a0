// The welfare panel wiring reads the business tree's side of the page from the tree's mirror: with the tree's rules
// enabled the experience entry is the tree's boost and the procurement discount is not offered.

#include "session/store_day/wiring/welfare_panel/welfare_panel_wiring.hpp"

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "features/progression/client/business_growth_replica.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"
#include "session/store_day/testing/store_host_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using namespace Testing;
using Features::RewardedAds::Shared::CouponBenefit;
namespace BusinessGrowthJson = Features::BusinessGrowth::Shared::BusinessGrowthJson;

// A host's store, configured as a launcher does before the session starts.
struct Host : StoreHost {
    using StoreHost::StoreHost;

    // The tree's mirror as a join leaves it.
    void MirrorTree(const Features::BusinessGrowth::Shared::BusinessGrowthState& state) {
        auto* replica = session.Services().BusinessTreeReplica;
        ASSERT_NE(replica, nullptr);
        replica->Stage(BusinessGrowthJson::Write(state))->Commit();
        ASSERT_TRUE(replica->IsReady());
    }

    WelfareEntries Entries() const { return BuildWelfareEntries(session.WelfarePanel().CaptureFacts()); }
};

std::size_t At(CouponBenefit benefit) { return static_cast<std::size_t>(benefit) - 1; }

TEST(WelfarePanelWiringTest, WithTheTreeEnabledThePageFollowsTheTreesRules) {
    auto balance = StoreBalance();
    ASSERT_TRUE(balance.BusinessGrowth.Enabled) << "the default tables run the business tree";
    Host host(std::move(balance));
    auto& wiring = host.session.WelfarePanel();

    // Before the tree's mirror is ready nothing of the tree is offered, and never the advert's day gate.
    auto facts = wiring.CaptureFacts();
    ASSERT_TRUE(facts.Growth.has_value());
    EXPECT_FALSE(facts.Growth->Ready);
    auto entries = BuildWelfareEntries(facts);
    EXPECT_EQ(entries.Notes[At(CouponBenefit::Experience)], "成交经验 +50% · 持续 10 分钟");
    EXPECT_FALSE(entries.Available[At(CouponBenefit::Experience)]);
    EXPECT_FALSE(entries.Available[At(CouponBenefit::Procurement)]) << "the host refuses 采购九折 with the tree on";
    EXPECT_FALSE(entries.Available[At(CouponBenefit::PromotedOrder)]);

    // Once mirrored, no boost running: the boost is offered on the first day (the advert version opened it only
    // past half of day 1); while one runs its time is shown and it is not offered again.
    Features::BusinessGrowth::Shared::BusinessGrowthState state;
    state.Revision = 1;
    state.AllowanceDay = 1;
    state.PromotedReservations = 1;
    host.MirrorTree(state);
    facts = wiring.CaptureFacts();
    ASSERT_TRUE(facts.Growth.has_value());
    EXPECT_TRUE(facts.Growth->Ready);
    EXPECT_EQ(facts.Growth->AllowanceDay, 1);
    EXPECT_TRUE(facts.Growth->AllowanceHasPromoted);
    EXPECT_TRUE(facts.Growth->CurbsideIdle) << "no car order at the kerb in the curbside mirror";
    entries = BuildWelfareEntries(facts);
    EXPECT_EQ(entries.Notes[At(CouponBenefit::Experience)], "成交经验 +50% · 持续 10 分钟");
    EXPECT_TRUE(entries.Available[At(CouponBenefit::Experience)]);
    EXPECT_FALSE(entries.Available[At(CouponBenefit::Procurement)]);
    EXPECT_EQ(entries.Notes[At(CouponBenefit::PromotedOrder)], "本日已预约");
    EXPECT_FALSE(entries.Available[At(CouponBenefit::PromotedOrder)]);

    state.Revision = 2;
    state.ExperienceMilliseconds = 61'500;
    state.ExperienceGeneration = 1;
    host.MirrorTree(state);
    entries = host.Entries();
    EXPECT_EQ(entries.Notes[At(CouponBenefit::Experience)], "剩余 01:02");
    EXPECT_FALSE(entries.Available[At(CouponBenefit::Experience)]);
}

TEST(WelfarePanelWiringTest, WithoutTheTreeTheAdvertVersionStays) {
    auto balance = StoreBalance();
    balance.BusinessGrowth.Enabled = false;
    Host host(std::move(balance));
    const auto facts = host.session.WelfarePanel().CaptureFacts();
    EXPECT_FALSE(facts.Growth.has_value());
    const auto entries = BuildWelfareEntries(facts);
    EXPECT_EQ(entries.Notes[At(CouponBenefit::Experience)], "首日营业过半开放");
    EXPECT_TRUE(entries.Available[At(CouponBenefit::Procurement)]);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
