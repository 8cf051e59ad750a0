/*
 * Checks the panel as plain values, without an engine or a scene. Both tests share one constant
 * rules object and start from Input, which makes every benefit available, so each case states only
 * what differs.
 */
#include <gtest/gtest.h>

#include "features/rewarded_ads/client/coupon_welfare_model.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Client {
namespace {

const Shared::AdCouponRules Rules(Testing::CouponData(), std::nullopt);

CouponWelfareInput Input(const Shared::AdCouponProfile* profile) {
    CouponWelfareInput input;
    input.Profile = profile;
    input.Titles = std::vector<std::string>(14, "福利");
    input.Costs = std::vector<std::int32_t>(14, 3);
    // A cost of 0 at index 2 gives the third card the maximum level text while its neighbours cost
    // 3.
    input.Costs[2] = 0;
    input.Available = std::vector<bool>(14, true);
    // One entry for each of the two milestone rows in the test data.
    input.OutfitRarities = {0, 2};
    input.ServerUtc = Testing::Noon;
    input.PendingLabel = "处理中…";
    return input;
}

TEST(CouponWelfarePanel, SynchronisingShowsPlaceholders) {
    const auto panel = PresentCouponWelfare(Rules, Input(nullptr));
    EXPECT_EQ(panel.Balance, "—");
    EXPECT_EQ(panel.Progress, "同步中…");
    EXPECT_EQ(panel.EarnLabel, "同步中…");
    EXPECT_FALSE(panel.EarnUsable);
    EXPECT_FALSE(panel.Benefits[0].Usable);
}

TEST(CouponWelfarePanel, ProgressMilestonesAndBenefitCards) {
    auto profile = Testing::Profile("alice", 1234);
    profile.Watched = 4;
    profile.VideoDate = 20260601;
    profile.VideosToday = 10;
    profile.ClaimedMilestoneIds = {"milestone-1"};
    const auto panel = PresentCouponWelfare(Rules, Input(&profile));
    EXPECT_EQ(panel.Balance, "1,234");
    EXPECT_EQ(panel.Progress, "看满6次 · 再看 2 次");
    EXPECT_EQ(panel.HeroNote, "今日累计已满 · 12:00:00 后恢复");
    // The milestones sit at 3 and 6 views, so 4 watched is (4 - 3) / 3 of the only segment.
    EXPECT_FLOAT_EQ(panel.Fill, 1.0f / 3.0f);
    EXPECT_EQ(panel.EarnLabel, "看广告");
    // The day's milestone progress is full, yet the button works: it depends on the remaining
    // videos, not on that progress.
    EXPECT_TRUE(panel.EarnUsable);
    EXPECT_EQ(panel.Benefits[2].CostText, "满级");
    EXPECT_FALSE(panel.Benefits[2].CostIcon);
    EXPECT_FALSE(panel.Benefits[4].Visible);  // the cashier trial is never offered
    EXPECT_TRUE(panel.Benefits[0].Affordable);
    ASSERT_EQ(panel.Milestones.size(), 2u);
    EXPECT_EQ(panel.Milestones[0].Label, "2张券\n<size=80%>3次</size>");
    EXPECT_EQ(panel.Milestones[0].Rarity, "赠券");
    EXPECT_TRUE(panel.Milestones[0].Claimed);
    EXPECT_FALSE(panel.Milestones[0].Usable);
    // A ticket prize below quality 4 gets the neutral ticket colour.
    EXPECT_EQ(panel.Milestones[0].RarityRgb, 0x8d8265);
    EXPECT_EQ(panel.Milestones[1].Rarity, "史诗");
    EXPECT_EQ(panel.Milestones[1].RarityRgb, 0x7e4da2);
    EXPECT_EQ(panel.Milestones[1].Quality, 2);
    EXPECT_FALSE(panel.Milestones[1].Reached);

    auto input = Input(&profile);
    input.Pending = true;
    EXPECT_EQ(PresentCouponWelfare(Rules, input).EarnLabel, "处理中…");
    // Pending has to be cleared first, because its label takes precedence over the video reason.
    input.Pending = false;
    input.VideoReason = "ad.error.gated";
    EXPECT_EQ(PresentCouponWelfare(Rules, input).EarnLabel, "广告暂不可用");
    // 27 * 3600 + 46 * 60 + 40 = 100000, which shows that hours run past 24.
    EXPECT_EQ(CouponCountdown(100'000), "27:46:40");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Client
