// The claw's coupon stage as a client reads it, the block reason of a claw coupon, the host's guard of a paid retry
// and the coupon hints (which one is due, and the device key they are remembered under).

#include "session/store_day/wiring/claw/claw_coupon_wiring.hpp"

#include <gtest/gtest.h>

#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Ads = Features::RewardedAds;
using Stage = ClawCouponStage;

// One profile is read before and after it gets an attempt id, with its stored stage unchanged, so
// the second result can only come from the open attempt.
TEST(ClawCouponStage, AClientReadsFinishedWithoutAProfileOrWhileAnAttemptIsOpen) {
    EXPECT_EQ(Stage::Of(std::nullopt), Stage::Finished);
    auto profile = Ads::Testing::Profile("alice");
    profile.ClawStage = Stage::RetryForSale;
    EXPECT_EQ(Stage::Of(profile), Stage::RetryForSale);
    profile.ClawAttemptId = "attempt-1";
    EXPECT_EQ(Stage::Of(profile), Stage::Finished);

    // Stages are written as plain numbers, not through the constants, so renumbering a constant
    // fails here. No row is both playable and in need of a coupon.
    const struct {
        std::int32_t Stage;
        bool Playable, NeedsCoupon;
    } stages[] = {{0, true, false}, {1, false, true}, {2, true, false},
                  {3, false, true}, {4, true, false}, {5, false, false}};
    for (const auto& s : stages) {
        EXPECT_EQ(Stage::Playable(s.Stage), s.Playable) << s.Stage;
        EXPECT_EQ(Stage::NeedsCoupon(s.Stage), s.NeedsCoupon) << s.Stage;
    }
}

TEST(ClawCouponStage, BlockReasonAndTheHostGuardOfAPaidRetry) {
    // The first two rows use stage 1, which is for sale, to prove that missing stock and an open
    // attempt each override a stage that would otherwise pass. Stages 0 and 5 then show that a
    // free attempt and a finished day share one text.
    const struct {
        bool Stock, Open;
        std::int32_t Stage;
        const char* Reason;
    } reasons[] = {{false, false, 1, "娃娃机暂无奖品"},
                   {true, true, 1, "请先结束当前抓取"},
                   {true, false, 1, ""},
                   {true, false, 3, ""},
                   {true, false, 0, "当前没有可兑换的抓取机会"},
                   {true, false, 5, "当前没有可兑换的抓取机会"}};
    for (const auto& r : reasons) {
        EXPECT_EQ(Stage::BlockReason(r.Stock, r.Open, r.Stage), r.Reason) << r.Stage;
    }

    // The first row claims stock without an authority and must still be refused; the second has
    // stock too, so only operating the machine can cause its refusal.
    const struct {
        bool Authority, Operating, Stock;
        bool Accepted;
        const char* Detail;
    } guards[] = {{false, false, true, false, "娃娃机暂无奖品"},
                  {true, true, true, false, "请先离开娃娃机"},
                  {true, false, true, true, ""},
                  {true, false, false, false, "娃娃机暂无奖品"}};
    for (const auto& g : guards) {
        const auto plan = Stage::RetryPlan(g.Authority, g.Operating, g.Stock);
        EXPECT_EQ(plan.Accepted(), g.Accepted) << g.Detail;
        EXPECT_EQ(plan.Detail(), g.Detail);
        if (plan.Accepted()) {
            EXPECT_TRUE(plan.IsNoMutation());  // the authority itself moves the stage and keeps the paid cost
        } else {
            // Each refusal shares the Conflict code, so the detail text is what tells the reasons
            // apart.
            EXPECT_EQ(plan.Rejection(), Pellowick::Server::Commands::AuthorityCommandRejection::Conflict);
        }
    }
}

TEST(CouponHints, ExperienceFirstThenIncomeEachOnce) {
    using W = ClawCouponWiring;
    // Rows one to three walk one player through flags 0, 2 and 6 with everything open. The fourth
    // keeps experience locked and expects income at once. The last two split enabled from unlocked
    // for each benefit, showing that one without the other gives no hint.
    const struct {
        std::int32_t Flags;
        bool ExperienceEnabled, ExperienceUnlocked, IncomeEnabled, IncomeUnlocked;
        std::int32_t Flag;  // 0: none
    } cases[] = {{0, true, true, true, true, W::ExperienceHintFlag},
                 {W::ExperienceHintFlag, true, true, true, true, W::IncomeHintFlag},
                 {W::ExperienceHintFlag | W::IncomeHintFlag, true, true, true, true, 0},
                 {0, true, false, true, true, W::IncomeHintFlag},
                 {0, false, true, true, false, 0},
                 {0, true, false, false, true, 0}};
    for (const auto& c : cases) {
        const auto hint = W::NextHint(c.Flags, c.ExperienceEnabled, c.ExperienceUnlocked, c.IncomeEnabled,
                                      c.IncomeUnlocked);
        // Zero can stand for "no hint" because the real flags are 2 and 4.
        EXPECT_EQ(hint ? hint->Flag : 0, c.Flag) << c.Flags;
        if (hint) {
            EXPECT_EQ(hint->Text, hint->Flag == W::ExperienceHintFlag ? W::ExperienceHintText : W::IncomeHintText);
        }
    }
}

TEST(CouponHints, TheKeyNamesThePlayerOnlySoAHintStaysShownAcrossStores) {
    // The expected digits are the well-known SHA-256 of "abc", which pins the prefix, the upper
    // case and the absence of any store id in the hashed text.
    EXPECT_EQ(ClawCouponWiring::HintKey("abc"),
              "coupon-hints.BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_NE(ClawCouponWiring::HintKey("alice"), ClawCouponWiring::HintKey("bob"));
}

// The host's coupon benefit of a claw retry asks this wiring: a store whose machines hold no prizes refuses it.
TEST(ClawCouponWiring, TheHostRefusesARetryWhileNoMachineHoldsPrizes) {
    Testing::StoreRoom room;
    room.AddHost();
    room.StartHost();
    auto& store = *room.Host().Store;
    // Both features must run, since the request enters through the coupon welfare side and is
    // answered by the claw coupon wiring.
    EXPECT_TRUE(store.IsRunning(StoreDayFeature::ClawCoupons));
    EXPECT_TRUE(store.IsRunning(StoreDayFeature::CouponWelfare));
    const auto plan = store.RewardedAds().PlanCouponBenefit("host", Ads::Shared::CouponBenefit::ClawRetry);
    // Stops the test when no plan comes back, because the lines below dereference it.
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->Accepted());
    // The text is RetryPlan's own, so the refusal reached the caller with its detail unchanged.
    EXPECT_EQ(plan->Detail(), ClawCouponWiring::NoStockText);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
