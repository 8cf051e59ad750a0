// The direct advert path: tickets, claims, payouts over the economy, cooldowns, saving and restoring.

#include <gtest/gtest.h>

#include "features/rewarded_ads/testing/ad_host_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds {
namespace {

using namespace Testing;
using Shared::RewardedAdWire;

constexpr auto Income = RewardedAdPlacement::FiveMinuteIncome;
constexpr auto Experience = RewardedAdPlacement::DoubleExperience;

TEST(RewardedAdDirectPath, ReserveIsIdempotentAndTeammatesWaitForTheTicket) {
    AdHost host;
    const auto reserve = AdHost::Request(RewardedAdAction::Reserve, Income, "req-1");
    ASSERT_TRUE(host.Run("alice", reserve).Accepted());
    // The same request id with a live ticket is answered as done, so a resend does not create a
    // second ticket.
    EXPECT_TRUE(host.Run("alice", reserve).IsNoMutation());
    EXPECT_EQ(host.Authority.Capture().Tickets.size(), 1u);
    // The amount is fixed in the ticket at reservation, and the claim test below pays out this
    // same 1234.
    EXPECT_EQ(host.Authority.Capture().Tickets[0].AmountCents, 1234);

    const auto other = AdHost::Request(RewardedAdAction::Reserve, Income, "req-2");
    ExpectRefused(host.Run("bob", other), "队友正在领取，请稍后再试。");
    // Moves the clock exactly to the ticket's expiry, which already counts as expired, so bob no
    // longer has to wait.
    host.Now += 120'000;
    EXPECT_TRUE(host.Run("bob", other).Accepted());
    // Bob's reservation also cleared away alice's expired ticket.
    EXPECT_EQ(host.TicketOf("alice"), "");
}

TEST(RewardedAdDirectPath, AnIncomeClaimPaysThroughTheEconomyOnce) {
    AdHost host;
    host.Run("alice", AdHost::Request(RewardedAdAction::Reserve, Income, "req-1"));
    auto claim = AdHost::Request(RewardedAdAction::Claim, Income, "req-2");
    claim.TicketId = host.TicketOf("alice");
    const auto paid = host.Run("alice", claim);
    ASSERT_TRUE(paid.Accepted()) << paid.Detail();
    // The economy's event comes first and the advert's own event last, both in one plan, so the
    // money and the used ticket cannot be committed apart.
    ASSERT_EQ(paid.Events().size(), 2u);
    EXPECT_EQ(paid.Events()[0].TypeId, 311);
    EXPECT_EQ(paid.Events()[1].TypeId, RewardedAdWire::Event);
    EXPECT_EQ(host.Cash(), 1234);
    // The ticket is gone by now; its receipt is what turns the repeat into an accepted no-change,
    // and the cash stays at 1234.
    EXPECT_TRUE(host.Run("alice", claim).IsNoMutation());
    EXPECT_EQ(host.Cash(), 1234);
    // A new request id makes this a real second reservation, which the cooldown started by the
    // claim refuses.
    ExpectRefused(host.Run("alice", AdHost::Request(RewardedAdAction::Reserve, Income, "req-3")),
                  "广告冷却中，请稍后再试。");
}

TEST(RewardedAdDirectPath, ReceiptsKeepTheLast32Claims) {
    AdHost host;
    host.Authority.RestoreBeforeActivation(std::nullopt, false);
    std::string first;
    // One claim more than the 32 receipts that are kept, so the last round pushes out the first
    // ticket's receipt.
    for (int i = 0; i < 33; ++i) {
        host.Now += 600'000;  // past the cooldown
        host.Run("alice", AdHost::Request(RewardedAdAction::Reserve, Income, "r" + std::to_string(i)));
        auto claim = AdHost::Request(RewardedAdAction::Claim, Income, "c" + std::to_string(i));
        claim.TicketId = host.TicketOf("alice");
        ASSERT_TRUE(host.Run("alice", claim).Accepted());
        if (i == 0) {
            first = claim.TicketId;
        }
        // After round 31 there are exactly 32 receipts and the first one is still among them, so
        // its repeat is accepted without change.
        if (i == 31) {
            auto repeat = claim;
            repeat.TicketId = first;
            EXPECT_TRUE(host.Run("alice", repeat).IsNoMutation());
        }
    }
    // The 33rd claim has dropped that receipt. The old ticket is now unknown and is refused, but
    // it does not pay again.
    auto repeat = AdHost::Request(RewardedAdAction::Claim, Income, "late");
    repeat.TicketId = first;
    ExpectRefused(host.Run("alice", repeat), "观看凭据不存在或不属于当前玩家。");
}

TEST(RewardedAdDirectPath, ExpiredTicketsCancelButDoNotClaim) {
    AdHost host;
    host.Run("alice", AdHost::Request(RewardedAdAction::Reserve, Experience, "req-1"));
    auto claim = AdHost::Request(RewardedAdAction::Claim, Experience, "req-2");
    claim.TicketId = host.TicketOf("alice");
    // The limit itself is outside the ticket's life: at exactly 120'000 ms the claim is refused.
    host.Now += 120'000;
    ExpectRefused(host.Run("alice", claim), "观看凭据已过期，请重新领取。");
    // The refused claim left the ticket in place, so the same id can still be cancelled after it
    // has expired.
    auto cancel = claim;
    cancel.Action = RewardedAdAction::Cancel;
    EXPECT_TRUE(host.Run("alice", cancel).Accepted());
    EXPECT_TRUE(host.Authority.Capture().Tickets.empty());
}

TEST(RewardedAdDirectPath, DoubleExperienceLastsItsDuration) {
    AdHost host;
    host.Run("alice", AdHost::Request(RewardedAdAction::Reserve, Experience, "req-1"));
    auto claim = AdHost::Request(RewardedAdAction::Claim, Experience, "req-2");
    claim.TicketId = host.TicketOf("alice");
    ASSERT_TRUE(host.Run("alice", claim).Accepted());
    EXPECT_EQ(host.Authority.ExperienceMultiplier(), 2);
    // The effect belongs to the whole shop, so bob is refused while the boost that alice claimed
    // is running.
    ExpectRefused(host.Run("bob", AdHost::Request(RewardedAdAction::Reserve, Experience, "req-3")), "双倍经验生效中。");
    // At exactly 300'000 ms the boost has ended and the multiplier is back to 1.
    host.Now += 300'000;
    EXPECT_EQ(host.Authority.ExperienceMultiplier(), 1);
}

TEST(RewardedAdDirectPath, RefusalsCarryTheirTexts) {
    AdHost host;
    auto badTicket = AdHost::Request(RewardedAdAction::Claim, Income, "req-1");
    auto other = AdHost::Request(RewardedAdAction::Milestone, Income, "req-2");
    auto negative = AdHost::Request(RewardedAdAction::Reserve, Income, "req-3");
    negative.ExpectedAmountCents = -1;
    // The value 4 is outside the accepted placements and is refused with the same text as a
    // negative amount.
    auto badPlacement = AdHost::Request(RewardedAdAction::Reserve, static_cast<RewardedAdPlacement>(4), "req-4");
    ExpectRefused(host.Run("alice", badTicket), "观看凭据无效。");
    ExpectRefused(host.Run("alice", other), "广告操作无效。");
    ExpectRefused(host.Run("alice", negative), "广告请求无效。");
    ExpectRefused(host.Run("alice", badPlacement), "广告请求无效。");
    // Text that is not valid JSON becomes an ordinary refusal, not an exception.
    ExpectRefused(host.Authority.Plan({}, "{"), "广告请求无效。");
    // From here on each condition stays in force when the next is added, so the texts also show
    // the order of the checks: the lock is reported although income is still 0, and the lost
    // session is reported before both.
    host.Income = 0;
    ExpectRefused(host.Run("alice", AdHost::Request(RewardedAdAction::Reserve, Income, "req-5")), "开店产生收入后可领取。");
    host.Unlocked = false;
    ExpectRefused(host.Run("alice", AdHost::Request(RewardedAdAction::Reserve, Income, "req-6")), "该广告奖励尚未解锁。");
    host.Authority.PersonalSessionMatches = [](const std::string&, const std::string&) { return false; };
    ExpectRefused(host.Run("alice", AdHost::Request(RewardedAdAction::Reserve, Income, "req-7")), "个人会话已失效");
}

TEST(RewardedAdDirectPath, RetiringSessionsDropsOnlyTheirTickets) {
    AdHost host;
    ASSERT_TRUE(host.Run("alice", AdHost::Request(RewardedAdAction::Reserve, Income, "req-1")).Accepted());
    // A different placement from alice's, so both tickets can be open at the same time.
    ASSERT_TRUE(host.Run("bob", AdHost::Request(RewardedAdAction::Reserve, Experience, "req-2")).Accepted());
    ASSERT_EQ(host.Authority.Capture().Tickets.size(), 2u);
    EXPECT_TRUE(AdHost::Commit(host.Authority.PlanRetirePersonalSessions()).IsNoMutation()) << "every session lives";

    // Only bob's session is reported as retired; alice's ticket has to survive the same pass.
    host.Authority.PersonalSessionRetired = [](const std::string& player, const std::string&) { return player == "bob"; };
    ASSERT_TRUE(AdHost::Commit(host.Authority.PlanRetirePersonalSessions()).Accepted());
    const auto tickets = host.Authority.Capture().Tickets;
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(tickets[0].Owner, "alice");
    // With bob's ticket gone there is nothing left to drop, so a repeated pass causes no further
    // change.
    EXPECT_TRUE(AdHost::Commit(host.Authority.PlanRetirePersonalSessions()).IsNoMutation()) << "already dropped";
}

TEST(RewardedAdSave, RestoringDropsTicketsAndMigratesOldDrones) {
    AdHost host;
    host.Run("alice", AdHost::Request(RewardedAdAction::Reserve, Income, "req-1"));
    auto claim = AdHost::Request(RewardedAdAction::Claim, Income, "req-2");
    claim.TicketId = host.TicketOf("alice");
    host.Run("alice", claim);
    // Leaves a live ticket open while the save is taken, to show that it is not carried over.
    host.Run("bob", AdHost::Request(RewardedAdAction::Reserve, Experience, "req-3"));
    auto save = host.Authority.CaptureSave();
    EXPECT_TRUE(save.Pending.empty());
    AdHost restored;
    restored.Authority.RestoreBeforeActivation(save, false);
    EXPECT_TRUE(restored.Authority.Capture().Tickets.empty());
    // Receipts and the cooldown do survive, so a reload neither forgets a paid ticket nor shortens
    // the wait for the next one.
    EXPECT_EQ(restored.Authority.Capture().Receipts, host.Authority.Capture().Receipts);
    EXPECT_EQ(restored.Authority.Capture().IncomeCooldownUntilUtc, host.Authority.Capture().IncomeCooldownUntilUtc);

    // Version 2 saves gain a refund that depends on the level: 12 for level 3 and 6 for level 1.
    // Version 3 keeps the refund it stored. The pad flag lifts level 0 to 1 in a version 0 save
    // but leaves a version 3 save at 0.
    const struct {
        std::int32_t version, level, refund;
        bool pad;
        std::int32_t refundAfter, levelAfter;
    } cases[] = {{2, 3, 0, false, 12, 3}, {2, 1, 0, false, 6, 1}, {3, 3, 6, false, 6, 3}, {0, 0, 0, true, 0, 1},
                 {3, 0, 0, true, 0, 0}};
    for (const auto& c : cases) {
        Shared::RewardedAdSave old;
        old.CouponVersion = c.version;
        old.DroneLevel = c.level;
        old.LegacyDroneRefund = c.refund;
        // The same authority is restored for each row, so every restore must overwrite the
        // previous result: the refund goes 12, 6, 6, 0, 0 and does not add up.
        restored.Authority.RestoreBeforeActivation(old, c.pad);
        EXPECT_EQ(restored.Authority.LegacyDroneRefund(), c.refundAfter) << c.version << "/" << c.level;
        EXPECT_EQ(restored.Authority.DroneLevel(), c.levelAfter) << c.version << "/" << c.level;
    }
    Shared::RewardedAdSave broken;
    // A count of 21 is out of range. Decode throws here rather than returning a refusal, so
    // callers have to be ready for the exception.
    broken.PendingCustomers = 21;
    EXPECT_THROW(Server::RewardedAdAuthority::Decode(broken, 4), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds
