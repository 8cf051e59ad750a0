// The coupon planner: imports, coupon adverts and their daily counting, recovered tickets, milestones and the
// 631 event's profiles.

#include <gtest/gtest.h>

#include "features/rewarded_ads/testing/ad_host_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds {
namespace {

using namespace Testing;
using Shared::RewardedAdWire;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
constexpr auto Coupon = RewardedAdPlacement::Coupon;

// Reserves and claims one coupon advert; the claim's plan.
Plan Watch(AdHost& host, const std::string& player, const std::string& id) {
    EXPECT_TRUE(host.Run(player, AdHost::Request(RewardedAdAction::Reserve, Coupon, "r-" + id)).Accepted());
    auto claim = AdHost::Request(RewardedAdAction::Claim, Coupon, "c-" + id);
    // The ticket id is random, so it can only be read back once the reservation has been
    // committed.
    claim.TicketId = host.TicketOf(player);
    return host.Run(player, claim);
}

TEST(RewardedAdImport, RepeatsAndOlderCopiesKeepTheStoresProfile) {
    AdHost host;
    host.EnableCoupons({});
    auto stored = Profile("alice", 5);
    stored.Revision = 3;
    auto import = AdHost::Request(RewardedAdAction::ImportCoupons, Coupon, "imp-1");
    import.Profile = stored;
    ASSERT_TRUE(host.Run("alice", import).Accepted());
    EXPECT_TRUE(host.Authority.Imported("alice"));
    // The second import stops at the already-imported shortcut, before any revision is compared.
    EXPECT_TRUE(host.Run("alice", import).IsNoMutation());
    // The profile belongs to alice, so ownership refuses bob although the data itself is valid.
    ExpectRefused(host.Run("bob", import), "不能导入其他玩家的广告券");
    auto broken = import;
    broken.Profile->Balance = -1;
    // Alice is already imported, yet the refusal shows that validation comes before that shortcut.
    ExpectRefused(host.Run("alice", broken), "广告券存档无效，原记录已保留");

    // A fresh store with a saved copy: an older import keeps it, a same-revision conflict is refused.
    AdHost other;
    other.EnableCoupons({});
    // The empty second list leaves alice stored but not imported, which is what sends the next
    // imports into the revision comparison.
    other.Authority.SynchronizePersonalProfiles({stored}, {});
    auto older = import;
    older.Profile->Revision = 2;
    older.Profile->Balance = 1;
    auto clash = import;
    clash.Profile->Balance = 9;
    // Both copies have revision 3 but their balances are 5 and 9, so neither can be preferred.
    ExpectRefused(other.Run("alice", clash), "个人广告券记录冲突，原存档已保留");
    // Revision 2 is older than 3: the import is accepted and marks alice, while the stored balance
    // of 5 wins over the incoming 1.
    ASSERT_TRUE(other.Run("alice", older).Accepted());
    EXPECT_EQ(other.Balance("alice"), 5);
    EXPECT_TRUE(other.Authority.Imported("alice"));
}

TEST(RewardedAdCoupons, AClaimPaysOneCouponOnceAndCountsTheDay) {
    AdHost host;
    host.EnableCoupons({Profile("alice")});
    const auto first = Watch(host, "alice", "1");
    ASSERT_TRUE(first.Accepted()) << first.Detail();
    const auto profile = *host.Authority.Profile("alice");
    EXPECT_EQ(profile.Balance, 1);
    EXPECT_EQ(profile.Watched, 1);
    EXPECT_EQ(profile.VideoDate, 20260601);
    EXPECT_EQ(profile.FirstAdDate, 20260601);
    ASSERT_EQ(profile.RewardClaims.size(), 1u);
    // Offset 33 skips the 32-character id and the colon. The kept time of 604'800'000 ms is seven
    // days.
    EXPECT_EQ(profile.RewardClaims[0].substr(33), std::to_string(Noon + 604'800'000));

    // A new request id rules out the LastOperation check, so it is the ticket id in RewardClaims
    // that stops the second payment.
    auto repeat = AdHost::Request(RewardedAdAction::Claim, Coupon, "c-again");
    repeat.TicketId = profile.RewardClaims[0].substr(0, 32);
    EXPECT_TRUE(host.Run("alice", repeat).IsNoMutation());
    EXPECT_EQ(host.Balance("alice"), 1);

    // Ten more claims make eleven in one day. Each pays a coupon, but Watched stops at 10 because
    // the eleventh is over the daily limit.
    for (int i = 2; i <= 11; ++i) {
        ASSERT_TRUE(Watch(host, "alice", std::to_string(i)).Accepted());
    }
    EXPECT_EQ(host.Authority.Profile("alice")->Balance, 11);
    EXPECT_EQ(host.Authority.Profile("alice")->Watched, 10);
    host.Now += 12LL * 3600 * 1000;  // past midnight in UTC+8
    ASSERT_TRUE(Watch(host, "alice", "next-day").Accepted());
    // The new date resets the count to 0 before this advert is added; Watched moves on from 10 to
    // 11.
    EXPECT_EQ(host.Authority.Profile("alice")->VideosToday, 1);
    EXPECT_EQ(host.Authority.Profile("alice")->Watched, 11);
}

TEST(RewardedAdCoupons, RefusalsOfTheCouponPath) {
    AdHost host;
    auto full = Profile("alice", 999'999);
    full.ClawStage = 2;
    // With no claw attempt open, the paid cost of 1 is set aside, so 999'999 leaves no room for
    // another coupon. The reservation still succeeds, as the balance is checked only at the claim.
    full.ClawPaidCost = 1;
    host.EnableCoupons({full, Profile("bob")});
    ExpectRefused(Watch(host, "alice", "1"), "广告券已达上限");
    ExpectRefused(host.Run("bob", AdHost::Request(RewardedAdAction::Reserve, RewardedAdPlacement::DoubleExperience, "x")),
                  "请使用广告券兑换奖励");
    // Carol has no profile, which is refused before the action is looked at.
    ExpectRefused(host.Run("carol", AdHost::Request(RewardedAdAction::Reserve, Coupon, "y")), "个人广告券正在同步");
    auto unknown = AdHost::Request(RewardedAdAction::Claim, Coupon, "z");
    unknown.TicketId = "0123456789abcdef0123456789abcdef";
    ExpectRefused(host.Run("bob", unknown), "领券凭据已失效");
    auto stale = AdHost::Request(RewardedAdAction::Milestone, Coupon, "m");
    // Bob's profile is still at revision 0. The mismatch is reported before the milestone is
    // looked up, so the request needs no milestone id.
    stale.ExpectedProfileRevision = 7;
    ExpectRefused(host.Run("bob", stale), "广告券已更新，请重试");
    host.Authority.DisableLegacyImport = true;
    ExpectRefused(host.Run("bob", AdHost::Request(RewardedAdAction::ImportCoupons, Coupon, "i")), "请通过统一个人进度同步");
}

TEST(RewardedAdCoupons, AVerifiedRecoveryReceiptClaimsALostTicket) {
    AdHost host;
    host.EnableCoupons({Profile("alice")});
    const std::string lost = "0123456789abcdef0123456789abcdef";
    // Later than the normal retention of 604'800'000 ms, so the stored expiry shows which of the
    // two was chosen.
    const auto verifiedUntil = Noon + 700'000'000;
    host.Authority.ResolveVerifiedRecovery = [&](const std::string& player, const std::string& ticket) {
        return player == "alice" && ticket == lost ? verifiedUntil : 0;
    };
    auto claim = AdHost::Request(RewardedAdAction::Claim, Coupon, "c-lost");
    claim.TicketId = lost;
    const auto plan = host.Run("alice", claim);
    ASSERT_TRUE(plan.Accepted()) << plan.Detail();
    EXPECT_EQ(host.Authority.Profile("alice")->RewardClaims.at(0), lost + ":" + std::to_string(verifiedUntil));
    // The rebuilt ticket is used up within the same claim and leaves nothing behind.
    EXPECT_TRUE(host.Authority.Capture().Tickets.empty());
}

TEST(RewardedAdCoupons, MilestonesPayOnceWhenReached) {
    AdHost host;
    auto profile = Profile("alice");
    profile.Watched = 3;
    host.EnableCoupons({profile});
    auto milestone = AdHost::Request(RewardedAdAction::Milestone, Coupon, "m-1");
    milestone.MilestoneId = "milestone-1";
    ASSERT_TRUE(host.Run("alice", milestone).Accepted());
    EXPECT_EQ(host.Balance("alice"), 2);
    // A fresh request id and the current revision get past the repeat and revision checks, so the
    // refusal can come only from the list of claimed milestones.
    milestone.RequestId = "m-2";
    milestone.ExpectedProfileRevision = 1;
    ExpectRefused(host.Run("alice", milestone), "阶段奖励暂不可领取");
}

TEST(RewardedAdEvent, CarriesOnlyTheChangedProfilesAndFitsTheCommitLimit) {
    AdHost host;
    std::vector<Shared::AdCouponProfile> profiles;
    for (const auto* name : {"alice", "bob", "carol", "dave"}) {
        auto p = Profile(name);
        // Each entry is 32 + 1 + 13 = 46 characters, so 500 of them put about 23'000 characters
        // into each profile: one fits into an event, four together do not.
        for (int i = 0; i < 500; ++i) {
            char id[33];
            std::snprintf(id, sizeof id, "%032x", i + 1);
            // The expiry lies after Noon, so the claim's pruning keeps these entries and the
            // profile stays large.
            p.RewardClaims.push_back(std::string(id) + ":" + std::to_string(Noon + 600'000'000));
        }
        profiles.push_back(p);
    }
    host.EnableCoupons(profiles);
    const auto claim = Watch(host, "alice", "1");
    ASSERT_TRUE(claim.Accepted()) << claim.Detail();
    Shared::RewardedAdState published;
    // The advert event is the last one of the plan; its payload is parsed to see what is really
    // sent, not what the host holds.
    ASSERT_TRUE(RecordJson::TryReadObject(*claim.Events().back().Payload, published));
    ASSERT_EQ(published.Profiles.size(), 1u);
    EXPECT_EQ(published.Profiles[0].PlayerId, "alice");
    EXPECT_EQ(host.Authority.Capture().Profiles.size(), 4u);

    // Every profile changes at once: the event would pass the limit, so nothing is planned.
    host.Authority.ClawPlayerReady = [](const std::string&) { return true; };
    const auto before = host.Authority.Revision();
    const auto day = host.Authority.PlanClawNextBusinessDay(std::vector<std::string>{"alice", "bob", "carol", "dave"});
    EXPECT_FALSE(day.Accepted());
    EXPECT_EQ(day.Rejection(), Server::Host::Commands::AuthorityCommandRejection::CommitPayloadLimitExceeded);
    // The plan was refused as a whole, so not even some of the four profiles moved on.
    EXPECT_EQ(host.Authority.Revision(), before);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds
