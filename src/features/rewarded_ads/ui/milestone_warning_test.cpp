/*
 * Takes one profile through the states of the warning: not yet due, due, silenced, and no longer
 * needed. The steps share the profile and the store, so their order matters.
 */
#include <gtest/gtest.h>

#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"
#include "features/rewarded_ads/ui/milestone_warning.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {
namespace {

TEST(MilestoneWarning, WarnsOnceTodaysAdvertsStopCountingUntilSilenced) {
    const Shared::AdCouponRules rules(Testing::CouponData(), std::nullopt);
    Engine::MemoryKeyValueStore store;
    auto profile = Testing::Profile("alice");
    profile.Watched = 4;
    profile.VideoDate = 20260601;
    profile.VideosToday = 9;
    EXPECT_FALSE(MilestoneWarningFor(&profile, rules, Testing::Noon, store));  // the tenth still counts
    EXPECT_FALSE(MilestoneWarningFor(nullptr, rules, Testing::Noon, store));

    // Ten adverts reach the fixture's daily limit, while 4 watched in total still leaves a
    // milestone open.
    profile.VideosToday = 10;
    const auto warning = MilestoneWarningFor(&profile, rules, Testing::Noon, store);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->Key.size(), std::string("coupon.milestone.notice.").size() + 32);
    EXPECT_EQ(warning->Date, 20260601);
    EXPECT_EQ(warning->Countdown, "距今日额度重置还剩 12:00:00");
    SilenceMilestoneWarning(*warning, store);
    EXPECT_FALSE(MilestoneWarningFor(&profile, rules, Testing::Noon, store));

    profile.Watched = 6;  // every milestone reached
    // Without the silenced entry, the missing warning can only come from the milestones all being
    // reached.
    store.DeleteKey(warning->Key);
    EXPECT_FALSE(MilestoneWarningFor(&profile, rules, Testing::Noon, store));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
