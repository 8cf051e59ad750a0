// Daily claw chances: begin, outcome, abort refunds, other stores and the next business day.

#include <gtest/gtest.h>

#include "features/rewarded_ads/testing/ad_host_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds {
namespace {

using namespace Testing;

// Test host with one coupon profile and a store the test can change.
struct ClawHost : AdHost {
    std::string Store = std::string(64, 'a');

    explicit ClawHost(Shared::AdCouponProfile profile) {
        EnableCoupons({std::move(profile)});
        // Reads Store at each call, so assigning host.Store moves the authority to another store
        // in the middle of a test.
        Authority.ClawStoreKey = [this] { return std::optional(Store); };
        Authority.ClawPlayerReady = [](const std::string&) { return true; };
    }

    // Always presents the current token; tests of outdated tokens call PlanClawBegin directly.
    Plan Begin(const std::string& attempt) {
        return Commit(Authority.PlanClawBegin("alice", attempt, Authority.ClawOpportunityToken("alice")));
    }
    // Returns a copy, so each call shows the state at that moment and must be repeated after a
    // commit.
    const Shared::AdCouponProfile P() const { return *Authority.Profile("alice"); }
};

TEST(RewardedAdClaw, AttemptsMoveThroughTheDaysStages) {
    ClawHost host(Profile("alice", 5));
    const auto token = host.Authority.ClawOpportunityToken("alice");
    ASSERT_TRUE(host.Begin("attempt-1").Accepted());
    // The old token still passes here because the matching attempt id is recognised before the
    // token is compared.
    EXPECT_TRUE(host.Authority.PlanClawBegin("alice", "attempt-1", token).IsNoMutation());
    EXPECT_FALSE(host.Authority.CanClaw("alice"));
    ASSERT_TRUE(AdHost::Commit(host.Authority.PlanClawOutcome("alice", "attempt-1", false, Plan::AcceptNoChange(), false))
                    .Accepted());
    EXPECT_EQ(host.P().ClawStage, 1);
    EXPECT_EQ(host.P().LastClawEvent, "claw_attempt_missed");
    // A late success for a closed attempt must not turn the recorded miss into a win.
    EXPECT_TRUE(host.Authority.PlanClawOutcome("alice", "attempt-1", true, Plan::AcceptNoChange(), false).IsNoMutation());
    ExpectRefused(host.Authority.PlanClawBegin("alice", "attempt-2", token), "抓取机会已更新，请重新进入");
    // The missing reward does not matter: the id mismatch is found first, so its message is the
    // one returned.
    ExpectRefused(host.Authority.PlanClawOutcome("alice", "attempt-9", true, std::nullopt, false), "抓取记录不匹配，请同步原店铺");
}

TEST(RewardedAdClaw, APrizeOnThePaidExtraEndsTheDay) {
    auto profile = Profile("alice", 5);
    // Starts at the bought extra, as though its coupon had already been taken from the balance.
    profile.ClawStage = 4;
    profile.ClawPaidCost = 1;
    ClawHost host(profile);
    ASSERT_TRUE(host.Begin("attempt-1").Accepted());
    ASSERT_TRUE(AdHost::Commit(host.Authority.PlanClawOutcome("alice", "attempt-1", true, Plan::AcceptNoChange(), false))
                    .Accepted());
    EXPECT_EQ(host.P().ClawStage, 5);
    EXPECT_EQ(host.P().LastClawSource, "paid_extra");
    // Still 5: a finished attempt keeps the coupon, and only an abort returns it.
    EXPECT_EQ(host.P().Balance, 5);
}

TEST(RewardedAdClaw, AnAbortedPaidAttemptGivesItsCouponBack) {
    auto profile = Profile("alice", 5);
    profile.ClawStage = 2;
    profile.ClawPaidCost = 1;
    ClawHost host(profile);
    ASSERT_TRUE(host.Begin("attempt-1").Accepted());
    // From another store the abort is refused and the attempt stays open, which lets the recovery
    // below still find it.
    host.Store = std::string(64, 'b');
    ExpectRefused(host.Authority.PlanClawAbort("alice", "attempt-1"), "请返回原店铺确认未完成的抓取");
    host.Store = std::string(64, 'a');
    ASSERT_TRUE(AdHost::Commit(host.Authority.PlanClawOrphanRecovery(
                                   [](const std::string&, const std::string&) { return false; }))
                    .Accepted());
    EXPECT_EQ(host.P().LastClawEvent, "claw_attempt_aborted");
    // The starting 5 plus the returned coupon. Stage 2 falls back to 1, from which the retry can
    // be bought again.
    EXPECT_EQ(host.P().Balance, 6);
    EXPECT_EQ(host.P().ClawPaidCost, 0);
    EXPECT_EQ(host.P().ClawStage, 1);
}

TEST(RewardedAdClaw, AnAbortedAttemptGivesBackWhatItTook) {
    const struct {
        std::int32_t Stage, Paid, Balance, StageAfter;
    } cases[] = {{0, 0, 5, 0}, {2, 1, 6, 1}, {4, 1, 6, 3}};
    for (const auto& c : cases) {
        auto profile = Profile("alice", 5);
        profile.ClawStage = c.Stage;
        profile.ClawPaidCost = c.Paid;
        ClawHost host(profile);
        ASSERT_TRUE(host.Begin("attempt-1").Accepted());
        ASSERT_TRUE(AdHost::Commit(host.Authority.PlanClawAbort("alice", "attempt-1")).Accepted());
        EXPECT_EQ(host.P().LastClawEvent, "claw_attempt_aborted") << c.Stage;
        EXPECT_EQ(host.P().Balance, c.Balance) << c.Stage;
        EXPECT_EQ(host.P().ClawStage, c.StageAfter) << c.Stage;
        // Only the free chance can be played again at once; stages 1 and 3 need a new purchase.
        EXPECT_EQ(host.Authority.CanClaw("alice"), c.Stage == 0) << c.Stage;
    }
}

TEST(RewardedAdClaw, TheNextBusinessDayRefundsAnUnusedRetry) {
    auto profile = Profile("alice", 5);
    profile.ClawDate = 3;
    profile.ClawStage = 2;
    profile.ClawPaidCost = 1;
    // A sequence other than zero shows that the refund id uses the value from before the event is
    // counted.
    profile.ClawEventSequence = 7;
    ClawHost host(profile);
    ASSERT_TRUE(AdHost::Commit(host.Authority.PlanClawNextBusinessDay(std::vector<std::string>{"alice"})).Accepted());
    EXPECT_EQ(host.P().Balance, 6);
    EXPECT_EQ(host.P().LastClawEventId, "refund-3-7");
    EXPECT_EQ(host.P().ClawDate, 4);
    EXPECT_EQ(host.P().ClawStage, 0);

    ASSERT_TRUE(host.Begin("attempt-1").Accepted());
    // The day changes while the free attempt is open. Nothing was paid for it, so the balance
    // stays at 6.
    ASSERT_TRUE(AdHost::Commit(host.Authority.PlanClawNextBusinessDay(std::vector<std::string>{"alice"})).Accepted());
    EXPECT_EQ(host.P().ClawStage, 0);
    EXPECT_EQ(host.P().Balance, 6);
    // An empty list is accepted without change, while a blank id is refused.
    EXPECT_TRUE(host.Authority.PlanClawNextBusinessDay(std::vector<std::string>{}).IsNoMutation());
    ExpectRefused(host.Authority.PlanClawNextBusinessDay(std::vector<std::string>{" "}), "无效次日抓取玩家");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds
