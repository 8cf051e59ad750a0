// Two-step purchases (debit, saved receipt, confirmation within 30 s), their refunds, both across a restart,
// and the paid-at-once claw retry.

#include <gtest/gtest.h>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/data_tables/rows/store_balance_rows.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/rewarded_ads/testing/ad_host_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds {
namespace {

using namespace Testing;
using Shared::CouponBenefit;
using Server::Host::Commands::AuthorityCommandRejection;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
constexpr auto Coupon = RewardedAdPlacement::Coupon;

// Fixture with alice and bob at 20 coupons each. DebitSaved decides whether the host reports a
// saved debit receipt, and Granted counts benefits that were really handed out.
struct PurchaseHost : AdHost {
    bool DebitSaved = false;
    int Granted = 0;

    PurchaseHost() {
        // The count rises inside the plan's commit callback, not while planning, so a plan that is
        // made but never committed leaves Granted unchanged. The callback captures this, so the
        // fixture must outlive its plans.
        Benefit = [this](const std::string&, CouponBenefit) {
            return std::optional(Plan::Accept([this] { ++Granted; }, {{.TypeId = 900, .SchemaVersion = 1, .Payload = "1"}}));
        };
        Authority.HasPurchaseDebitReceipt = [this](const std::string&, const RewardedAdRequest&) { return DebitSaved; };
        EnableCoupons({Profile("alice", 20), Profile("bob", 20)});
    }

    // Reads the revision from the live profile, so build the request after the last change to that
    // profile. The player must already have one. The request id depends on the player alone: two
    // calls for alice both give "buy-alice", and a test that needs a second, separate purchase has
    // to change it.
    RewardedAdRequest Redeem(const std::string& player, CouponBenefit benefit, std::int32_t cost) const {
        auto request = Request(RewardedAdAction::RedeemCoupons, Coupon, "buy-" + player);
        request.Benefit = benefit;
        request.ExpectedCost = cost;
        request.ExpectedProfileRevision = Authority.Profile(player)->Revision;
        return request;
    }

    // Takes a copy and changes only the action. The request id, benefit, cost and revision stay
    // those of the debit, which is what ties the confirmation to its purchase.
    static RewardedAdRequest Confirm(RewardedAdRequest redeem) {
        redeem.Action = RewardedAdAction::ConfirmPurchase;
        return redeem;
    }
};

// The debit takes 5 of 20 coupons and leaves 15 but grants nothing; the benefit comes with the
// confirmation, and the balance doesn't move a second time.
TEST(RewardedAdPurchase, DebitThenConfirmGrantsTheBenefitOnce) {
    PurchaseHost host;
    const auto redeem = host.Redeem("alice", CouponBenefit::Picker, 5);
    const auto debit = host.Run("alice", redeem);
    ASSERT_TRUE(debit.Accepted()) << debit.Detail();
    EXPECT_EQ(debit.Events().size(), 1u);
    EXPECT_EQ(host.Balance("alice"), 15);
    EXPECT_EQ(host.Granted, 0);
    EXPECT_EQ(host.Authority.PendingPurchaseCount(), 1u);

    // Refused because the receipt isn't saved yet. This must not end the purchase: the identical
    // confirmation is accepted below once DebitSaved is true.
    ExpectRefused(host.Run("alice", PurchaseHost::Confirm(redeem)), "尚未确认本次扣券记录");
    host.DebitSaved = true;
    const auto confirmed = host.Run("alice", PurchaseHost::Confirm(redeem));
    ASSERT_TRUE(confirmed.Accepted()) << confirmed.Detail();
    EXPECT_EQ(confirmed.Events().front().TypeId, 900);
    EXPECT_EQ(host.Granted, 1);
    EXPECT_EQ(host.Balance("alice"), 15);
    // A repeated confirmation, as after a lost reply, changes nothing and doesn't grant again.
    EXPECT_TRUE(host.Run("alice", PurchaseHost::Confirm(redeem)).IsNoMutation());
    EXPECT_EQ(host.Granted, 1);
    // A confirmed purchase must not leave a refund behind, or the player would keep both the
    // benefit and the coupons.
    EXPECT_TRUE(host.Authority.PlanPurchaseRefunds().IsNoMutation());
}

// The debit leaves 14 of 20 coupons, the purchase runs out unconfirmed, and the refund brings the
// balance back to 20 with nothing granted.
TEST(RewardedAdPurchase, ALapsedPurchaseRefundsItsCouponsOnce) {
    PurchaseHost host;
    host.DebitSaved = true;
    const auto redeem = host.Redeem("alice", CouponBenefit::AutoPurchase, 6);
    ASSERT_TRUE(host.Run("alice", redeem).Accepted());
    // Exactly 30,000 ms after the debit is already too late, even though the receipt is saved; the
    // deadline itself is outside the window.
    host.Now += 30'000;
    ExpectRefused(host.Run("alice", PurchaseHost::Confirm(redeem)), "本次购买已结束，请重新选择");
    const auto first = host.Authority.PlanPurchaseRefunds();
    // Both plans are made from the same state, before either is committed. Committing the first
    // makes the second stale, and its commit throws instead of paying the 6 coupons again.
    const auto twin = host.Authority.PlanPurchaseRefunds();  // queued side by side
    ASSERT_TRUE(first.Accepted());
    AdHost::Commit(first);
    EXPECT_THROW(twin.Commit()(), Server::Host::Commands::AuthorityStalePlanError);
    EXPECT_EQ(host.Balance("alice"), 20);
    EXPECT_TRUE(host.Authority.PlanPurchaseRefunds().IsNoMutation());
    EXPECT_EQ(host.Granted, 0);
}

// Request ids are unique only per player. If refunds were told apart by request id alone, one of
// the two would replace the other and that player would lose the coupons.
TEST(RewardedAdPurchase, TwoPlayersLapsingWithOneRequestIdAreBothRefunded) {
    PurchaseHost host;
    auto picker = host.Redeem("alice", CouponBenefit::Picker, 5);
    // A different benefit from alice's, because a target can have only one pending purchase at a
    // time.
    auto customers = host.Redeem("bob", CouponBenefit::Customers, 2);
    picker.RequestId = customers.RequestId = "buy-1";
    ASSERT_TRUE(host.Run("alice", picker).Accepted());
    ASSERT_TRUE(host.Run("bob", customers).Accepted());
    host.Now += 30'000;
    // A single plan pays both players: alice goes from 15 and bob from 18 back to 20.
    AdHost::Commit(host.Authority.PlanPurchaseRefunds());
    EXPECT_EQ(host.Balance("alice"), 20);
    EXPECT_EQ(host.Balance("bob"), 20);
}

// The receipt is saved and the time hasn't run out, but the benefit itself refuses at
// confirmation. The player sees that refusal's own code and text, and the coupons become owed.
TEST(RewardedAdPurchase, ARefusedConfirmationIsRejectedAndRefunded) {
    PurchaseHost host;
    host.DebitSaved = true;
    const auto redeem = host.Redeem("alice", CouponBenefit::Customers, 2);
    ASSERT_TRUE(host.Run("alice", redeem).Accepted());
    // Swapped after the debit was accepted, so the refusal appears only at the confirmation.
    host.Benefit = [](const std::string&, CouponBenefit) {
        return std::optional(Plan::Reject(AuthorityCommandRejection::Conflict, "店铺尚未营业"));
    };
    const auto refused = host.Run("alice", PurchaseHost::Confirm(redeem));
    EXPECT_EQ(refused.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(refused.Detail(), "店铺尚未营业");
    // Asking again repeats the first answer and doesn't create a second refund: one commit below
    // brings 18 to 20 and leaves none owed.
    const auto repeat = host.Run("alice", PurchaseHost::Confirm(redeem));
    EXPECT_FALSE(repeat.Accepted());
    EXPECT_EQ(repeat.Detail(), "店铺尚未营业");
    // Still 18, because the refusal only records the debt; the coupons return when the refund plan
    // is committed.
    EXPECT_EQ(host.Balance("alice"), 18);
    AdHost::Commit(host.Authority.PlanPurchaseRefunds());
    EXPECT_EQ(host.Balance("alice"), 20);
    EXPECT_EQ(host.Authority.OwedRefundCount(), 0u);
}

// Alice's purchase is still pending and bob's has become an owed refund when the save is taken, so
// one save covers both lists.
TEST(RewardedAdPurchase, APendingPurchaseAndAnOwedRefundSurviveARestart) {
    PurchaseHost host;
    host.DebitSaved = true;
    const auto picker = host.Redeem("alice", CouponBenefit::Picker, 5);
    ASSERT_TRUE(host.Run("alice", picker).Accepted());
    const auto customers = host.Redeem("bob", CouponBenefit::Customers, 2);
    ASSERT_TRUE(host.Run("bob", customers).Accepted());
    host.Benefit = [](const std::string&, CouponBenefit) {
        return std::optional(Plan::Reject(AuthorityCommandRejection::Conflict, "店铺尚未营业"));
    };
    ASSERT_FALSE(host.Run("bob", PurchaseHost::Confirm(customers)).Accepted());
    ASSERT_EQ(host.Authority.OwedRefundCount(), 1u);

    // The save goes through its JSON text, as a restarted host reads it.
    std::optional<Shared::RewardedAdSave> save;
    ASSERT_TRUE(RecordJson::TryRead(RecordJson::Write(host.Authority.CaptureSave()), save));
    // The new fixture starts with 20 coupons for each player, so balances of 15 and 18 after the
    // restore can only come from the save.
    PurchaseHost restarted;
    restarted.DebitSaved = true;
    // Ten of the 30 seconds have passed, so alice can still confirm. The restored deadline is the
    // old one, not a new 30 seconds.
    restarted.Now = host.Now + 10'000;
    restarted.Authority.RestoreBeforeActivation(save, false);
    EXPECT_EQ(restarted.Authority.PendingPurchaseCount(), 1u);
    EXPECT_EQ(restarted.Authority.OwedRefundCount(), 1u);
    EXPECT_EQ(restarted.Balance("alice"), 15);
    EXPECT_EQ(restarted.Balance("bob"), 18);

    // Uses the request built before the restart; the restored purchase has to match it without a
    // new debit.
    const auto confirmed = restarted.Run("alice", PurchaseHost::Confirm(picker));
    ASSERT_TRUE(confirmed.Accepted()) << confirmed.Detail();
    EXPECT_EQ(restarted.Granted, 1);
    // The stale-plan guard must hold for restored refunds too, so two plans are again made side by
    // side.
    const auto refund = restarted.Authority.PlanPurchaseRefunds();
    const auto twin = restarted.Authority.PlanPurchaseRefunds();
    AdHost::Commit(refund);
    EXPECT_THROW(twin.Commit()(), Server::Host::Commands::AuthorityStalePlanError);
    EXPECT_TRUE(restarted.Authority.PlanPurchaseRefunds().IsNoMutation());
    EXPECT_EQ(restarted.Balance("bob"), 20);
    EXPECT_EQ(restarted.Balance("alice"), 15);
    // The paid refund must also leave the next save, or another restart would pay bob a second
    // time.
    EXPECT_TRUE(restarted.Authority.CaptureSave().Refunds.empty());
}

// Covers three things: a save without the two lists still loads, a restore replaces earlier
// purchases, and a rejected save leaves the current state as it was.
TEST(RewardedAdPurchase, RestoredPurchasesAreCheckedAndOlderSavesHaveNone) {
    PurchaseHost host;
    ASSERT_TRUE(host.Run("alice", host.Redeem("alice", CouponBenefit::Picker, 5)).Accepted());
    const auto good = host.Authority.CaptureSave();
    ASSERT_EQ(good.Purchases.size(), 1u);

    // A save written before purchases were saved.
    auto text = RecordJson::Write(Shared::RewardedAdSave{});
    // Each piece includes its leading comma, so the text is still valid JSON once it is cut out.
    // The assertion makes the test fail if the writer's layout changes, instead of quietly passing
    // without having removed anything.
    for (const std::string member : {",\"Purchases\":[]", ",\"Refunds\":[]"}) {
        const auto at = text.find(member);
        ASSERT_NE(at, std::string::npos) << text;
        text.erase(at, member.size());
    }
    std::optional<Shared::RewardedAdSave> older;
    ASSERT_TRUE(RecordJson::TryRead(text, older));
    PurchaseHost restored;
    restored.Authority.RestoreBeforeActivation(good, false);
    // Restored over a host that already has a pending purchase. Absent lists mean none, so the
    // count drops from 1 to 0 rather than keeping the old entry.
    restored.Authority.RestoreBeforeActivation(older, false);
    EXPECT_EQ(restored.Authority.PendingPurchaseCount(), 0u);
    EXPECT_EQ(restored.Authority.OwedRefundCount(), 0u);

    // The copy gets another benefit so that the two targets differ. Otherwise the one-per-target
    // rule alone would reject the save and the one-per-player rule would go untested.
    const auto twice = [&] {
        auto save = good;
        save.Purchases.push_back(save.Purchases[0]);
        save.Purchases[1].Request.Benefit = CouponBenefit::Customers;
        return save;
    };
    // Starts each case from a fresh copy of the good save, so a case differs from a valid save by
    // its one change.
    const auto edit = [&](auto change) {
        auto save = good;
        change(save);
        return save;
    };
    const struct {
        const char* Name;
        Shared::RewardedAdSave Save;
    } cases[] = {
        {"free purchase", edit([](auto& s) { s.Purchases[0].Price = 0; })},
        {"not a redemption", edit([](auto& s) { s.Purchases[0].Request.Action = RewardedAdAction::Claim; })},
        {"paid at once", edit([](auto& s) { s.Purchases[0].Request.Benefit = CouponBenefit::ClawRetry; })},
        {"two for one player", twice()},
        {"refund to nobody", edit([](auto& s) { s.Refunds.push_back({" ", "buy-1", 2}); })},
    };
    // Puts one pending purchase in place first. Each failed restore must then still show 1, which
    // proves that a throw neither clears nor partly replaces the book.
    restored.Authority.RestoreBeforeActivation(good, false);
    for (const auto& c : cases) {
        EXPECT_THROW(restored.Authority.RestoreBeforeActivation(c.Save, false), Foundation::ArgumentError) << c.Name;
        EXPECT_EQ(restored.Authority.PendingPurchaseCount(), 1u) << c.Name;
    }
}

// Alice's pending Picker purchase blocks bob from a benefit with the same target. The remaining
// requests each fail for a reason of their own, and the exact text shows which check answered.
TEST(RewardedAdPurchase, OnePendingPurchasePerTarget) {
    PurchaseHost host;
    // Gives the employee trial a price and a benefit, so that bob's request is stopped by alice's
    // purchase and not by a missing trial setup.
    host.Authority.EmployeeTrialCost = [](const RewardedAdRequest&) { return 3; };
    host.Authority.EmployeeTrialBenefit = [](const std::string&, const RewardedAdRequest&, std::int64_t) {
        return Plan::AcceptNoChange();
    };
    ASSERT_TRUE(host.Run("alice", host.Redeem("alice", CouponBenefit::Picker, 5)).Accepted());
    // Picker and EmployeeTrial are different benefits that share one target, so the limit goes by
    // target and not by benefit.
    ExpectRefused(host.Run("bob", host.Redeem("bob", CouponBenefit::EmployeeTrial, 3)), "该购买正在处理中，请稍后重试");
    // Customers costs 2 in these rules; an expected cost of 9 is refused instead of charging a
    // price the player didn't see.
    ExpectRefused(host.Run("bob", host.Redeem("bob", CouponBenefit::Customers, 9)), "兑换价格已更新，请确认后重试");
    ExpectRefused(host.Run("bob", host.Redeem("bob", CouponBenefit::CashierTrial, 4)), "该福利已下架");
    // 15 is not a defined benefit, and the cast lets it through the type system as a bad message
    // could.
    ExpectRefused(host.Run("bob", host.Redeem("bob", static_cast<CouponBenefit>(15), 1)), "兑换项目无效");
    ExpectRefused(host.Run("bob", host.Redeem("bob", CouponBenefit::SecondDrone, 6)),
                  "请先升满第一架无人机，并确认第二架当前等级");
}

// Over the packaged coupon table: the first drone is bought tier by tier up to the table's top level, and only
// then is the second drone offered, unlocked and (once its pad is placed) upgraded; the state survives a restart.
TEST(RewardedAdPurchase, TheSecondDroneIsBoughtOnceTheFirstIsAtThePackagedTablesTopLevel) {
    PurchaseHost host;
    host.DebitSaved = true;
    const auto store = DataTables::Testing::DefaultCatalog().Load<DataTables::StoreBalanceData>("store").at(0);
    const auto rules = std::make_shared<const Shared::AdCouponRules>(store.AdCoupons, store.BusinessGrowth);
    const std::int32_t top = rules->MaximumDroneLevel();
    // With a top level of 0 the loop below would not run and the test would check nothing.
    ASSERT_GE(top, 1);
    host.Authority.ConfigureCoupons(
        rules, [&host](const std::string& player, CouponBenefit b) { return host.Benefit(player, b); },
        [] { return 99; }, {}, {});
    host.Authority.SynchronizePersonalProfiles({Profile("alice", 200)}, {"alice"});
    int sequence = 0;
    // Buys in both steps using the price, level and revision of this moment. A refused debit is
    // returned as it is, so the caller can check its text. Each call takes a new request id; a
    // reused one would count as a repeat of the earlier purchase.
    auto buy = [&](CouponBenefit benefit) {
        const bool second = benefit == CouponBenefit::SecondDrone;
        const auto level = second ? host.Authority.SecondDroneLevel() : host.Authority.DroneLevel();
        auto request = AdHost::Request(RewardedAdAction::RedeemCoupons, Coupon, "drone-" + std::to_string(++sequence));
        request.Benefit = benefit;
        request.ExpectedDroneLevel = level;
        request.ExpectedCost = rules->Cost(benefit, level);
        request.ExpectedProfileRevision = host.Authority.Profile("alice")->Revision;
        const auto debit = host.Run("alice", request);
        return debit.Accepted() ? host.Run("alice", PurchaseHost::Confirm(request)) : debit;
    };
    // At each level below the top, the second drone is tried first and must be refused, then one
    // purchase raises the first drone by exactly one level.
    for (std::int32_t level = 0; level < top; ++level) {
        SCOPED_TRACE("first drone at level " + std::to_string(level));
        ExpectRefused(buy(CouponBenefit::SecondDrone), "请先升满第一架无人机，并确认第二架当前等级");
        const auto upgrade = buy(CouponBenefit::Drone);
        ASSERT_TRUE(upgrade.Accepted()) << upgrade.Detail();
        EXPECT_EQ(host.Authority.DroneLevel(), level + 1);
    }
    ExpectRefused(buy(CouponBenefit::Drone), "无人机已满级");
    // Unlocking counts as the step from level 0 to 1 and works before the drone is placed; only
    // the next level needs SecondDronePlaced to answer true.
    const auto unlocked = buy(CouponBenefit::SecondDrone);
    ASSERT_TRUE(unlocked.Accepted()) << unlocked.Detail();
    EXPECT_EQ(host.Authority.SecondDroneLevel(), 1);
    ExpectRefused(buy(CouponBenefit::SecondDrone), "请先放置第二架无人机");
    host.Authority.SecondDronePlaced = [] { return true; };
    ASSERT_TRUE(buy(CouponBenefit::SecondDrone).Accepted());
    EXPECT_EQ(host.Authority.SecondDroneLevel(), 2);

    // Loads the authority's own save back into it; both drone levels have to come through the
    // save.
    host.Authority.RestoreBeforeActivation(host.Authority.CaptureSave(), false);
    EXPECT_EQ(host.Authority.DroneLevel(), top);
    EXPECT_EQ(host.Authority.SecondDroneLevel(), 2);
}

// Unlike the two-step benefits, the retry is finished by the redemption itself: 20 coupons become
// 19, ClawStage moves from 1 to 2, and no purchase is left waiting for a confirmation.
TEST(RewardedAdPurchase, AClawRetryCostsOneCouponAtOnce) {
    PurchaseHost host;
    auto missed = Profile("alice", 20);
    missed.ClawStage = 1;
    // Enables coupons a second time so that alice's profile from the fixture is replaced by one at
    // ClawStage 1, where a retry can be bought.
    host.EnableCoupons({missed});
    const auto retry = host.Run("alice", host.Redeem("alice", CouponBenefit::ClawRetry, 1));
    ASSERT_TRUE(retry.Accepted()) << retry.Detail();
    EXPECT_EQ(host.Balance("alice"), 19);
    EXPECT_EQ(host.Authority.Profile("alice")->ClawStage, 2);
    EXPECT_EQ(host.Authority.Profile("alice")->ClawPaidCost, 1);
    EXPECT_EQ(host.Authority.PendingPurchaseCount(), 0u);
    auto again = host.Redeem("alice", CouponBenefit::ClawRetry, 1);
    EXPECT_TRUE(host.Run("alice", again).IsNoMutation());  // the same request again
    // With a new id this is a new purchase, not a repeat, and it is refused because the stage is
    // already 2.
    again.RequestId = "buy-again";
    ExpectRefused(host.Run("alice", again), "当前没有可兑换的抓取机会");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds
