/*
 * Checks the customer motion rules with plain values, and with them the seasonal look selection
 * and the shopping bag rules. Most cases call a static rule and compare the answer; the pending
 * table and the seasonal selection hold state, so the order of calls inside their tests matters.
 * Limits are tested on or close to the boundary, so changing a constant or a comparison shows up
 * here.
 */
#include "features/customers/scene/rules/customer_motion_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/customers/scene/rules/customer_bag_rules.hpp"
#include "features/customers/scene/rules/customer_seasonal_selection.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Shared::CustomerActivityPhase;
using Shared::CustomerEntityStateDto;

// The defaults describe a customer with no queue place and no station, the one combination in
// which WaitingForCheckout allows walking.
CustomerEntityStateDto InPhase(CustomerActivityPhase phase, std::int32_t queue = -1, std::string station = "") {
    CustomerEntityStateDto state;
    state.Phase = phase;
    state.QueueIndex = queue;
    state.CheckoutStationId = std::move(station);
    return state;
}

TEST(CustomerMotionRulesTest, ThePhaseDecidesWhetherACustomerWalksStandsOrKeepsItsQueueSlot) {
    struct Case {
        CustomerEntityStateDto State;
        bool Walks;
        bool Slot;
        bool Waits;
    };
    // The WaitingForCheckout rows cover both halves of its condition: no place and no station
    // walks, a station without a place stands, and places 0 and 3 both keep a slot.
    const std::vector<Case> cases = {
        {InPhase(CustomerActivityPhase::Entering), true, false, false},
        {InPhase(CustomerActivityPhase::GoingToShelf), true, false, false},
        {InPhase(CustomerActivityPhase::InspectingShelf), true, false, false},
        {InPhase(CustomerActivityPhase::TakingProduct), true, false, false},
        {InPhase(CustomerActivityPhase::GoingToCheckout), true, false, false},
        {InPhase(CustomerActivityPhase::Leaving), true, false, false},
        {InPhase(CustomerActivityPhase::Browsing), false, false, false},
        {InPhase(CustomerActivityPhase::WaitingForCheckout, -1, ""), true, false, true},
        {InPhase(CustomerActivityPhase::WaitingForCheckout, -1, "checkout.initial"), false, false, false},
        {InPhase(CustomerActivityPhase::WaitingForCheckout, 0, "checkout.initial"), false, true, false},
        {InPhase(CustomerActivityPhase::WaitingForCheckout, 3, "checkout.b"), false, true, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto movement = CustomerMotionRules::Movement(cases[i].State);
        EXPECT_EQ(movement.MayWalk, cases[i].Walks);
        EXPECT_EQ(movement.KeepsQueueSlot, cases[i].Slot);
        EXPECT_EQ(movement.WaitsWithoutCheckout, cases[i].Waits);
    }
}

TEST(CustomerMotionRulesTest, PosesAreSentInWholeMillimetresAndHundredthsRoundingHalvesToEven) {
    // 1/16, 3/16 and 5/16 are exact in binary, so the scaled values are true halves: 62.5, 187.5
    // and -312.5. An input such as 0.0005 would not test the tie reliably.
    EXPECT_EQ(CustomerMotionRules::ToMillimeters(0.0625f), 62) << "62.5 mm goes to the even 62";
    EXPECT_EQ(CustomerMotionRules::ToMillimeters(0.1875f), 188);
    EXPECT_EQ(CustomerMotionRules::ToMillimeters(-0.3125f), -312);
    EXPECT_EQ(CustomerMotionRules::ToMillimeters(-2.5f), -2500);
    EXPECT_EQ(CustomerMotionRules::ToMillimeters(1e9f), 10'000'000) << "kept within the wire's bounds";
    EXPECT_EQ(CustomerMotionRules::ToMillimeters(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(CustomerMotionRules::ToYawHundredths(360.0f), 0);
    // -90 wraps to 270 degrees, and 720.5 below loses two full turns and leaves 0.5, which is 50
    // hundredths.
    EXPECT_EQ(CustomerMotionRules::ToYawHundredths(-90.0f), 27000);
    EXPECT_EQ(CustomerMotionRules::ToYawHundredths(720.5f), 50);
    EXPECT_EQ(CustomerMotionRules::ToYawHundredths(0.125f), 12) << "12.5 hundredths go to the even 12";
    // 35999.9 hundredths round up to 36000, which the modulo brings back to 0 so that the result
    // stays within 0 to 35999.
    EXPECT_EQ(CustomerMotionRules::ToYawHundredths(359.999f), 0);
}

TEST(CustomerMotionRulesTest, AGuestCharacterClosesItsGapByTheFrameShareUpToTheCappedSpeed) {
    const float dt = 1.0f / 60.0f;
    // Near: dt / 0.18 of the gap.
    EXPECT_NEAR(CustomerMotionRules::GuestStep(0.1f, 1.0f, dt), 0.1f * dt / 0.18f, 1e-6f);
    // Far behind: 3 x 1.2 m/s.
    EXPECT_NEAR(CustomerMotionRules::GuestStep(5.0f, 1.2f, dt), 3.6f * dt, 1e-6f);
    // A slow walker is still allowed 0.5 m/s.
    EXPECT_NEAR(CustomerMotionRules::GuestStep(5.0f, 0.1f, dt), 0.5f * dt, 1e-6f);
    // A long frame never passes the pose.
    EXPECT_NEAR(CustomerMotionRules::GuestStep(0.2f, 5.0f, 1.0f), 0.2f, 1e-6f);

    EXPECT_FLOAT_EQ(CustomerMotionRules::TurnFraction(90.0f, 9.0f), 0.1f);
    EXPECT_FLOAT_EQ(CustomerMotionRules::TurnFraction(5.0f, 9.0f), 1.0f);
    EXPECT_FLOAT_EQ(CustomerMotionRules::TurnAngle(1.0f), 0.0f);
    // The dot is the cosine of 45 degrees, and doubling that half angle gives 90.
    EXPECT_NEAR(CustomerMotionRules::TurnAngle(0.70710678f), 90.0f, 1e-3f);
}

TEST(CustomerMotionRulesTest, AFullPendingTableEvictsTheLowestRevisionForANewCustomer) {
    CustomerPendingMotion pending;
    std::vector<Shared::CustomerMotionPose> poses;
    for (std::size_t i = 0; i < Shared::CustomerMotionWire::MaximumPending; ++i) {
        poses.push_back({"customer-" + std::to_string(i)});
    }
    // Three batches fill the table exactly to its limit. One entry gets revision 4 among 9s, so
    // the choice of the one to evict is clear and does not rest on the tie rule.
    pending.Receive(9, std::span(poses).subspan(0, 100));
    pending.Receive(4, std::span(poses).subspan(100, 1));  // customer-100 has the lowest revision
    pending.Receive(9, std::span(poses).subspan(101));
    ASSERT_EQ(pending.Count(), Shared::CustomerMotionWire::MaximumPending);

    // The table is full but the id is known, so the entry is overwritten in place; X = 1 shows
    // that the pose changed along with the revision.
    pending.Receive(12, std::vector<Shared::CustomerMotionPose>{{"customer-5", 1}});
    EXPECT_EQ(pending.Count(), Shared::CustomerMotionWire::MaximumPending) << "a known customer evicts nobody";
    EXPECT_EQ(pending.Entries().at("customer-5").Revision, 12u);
    EXPECT_EQ(pending.Entries().at("customer-5").Pose.X, 1);

    pending.Receive(12, std::vector<Shared::CustomerMotionPose>{{"customer-new"}});
    EXPECT_EQ(pending.Count(), Shared::CustomerMotionWire::MaximumPending);
    EXPECT_FALSE(pending.Entries().contains("customer-100"));
    EXPECT_TRUE(pending.Entries().contains("customer-new"));
}

TEST(CustomerMotionRulesTest, ARetiringCharacterIsGivenUpByItsClocksOrAtAConcealedExit) {
    struct Case {
        bool Guest;
        CustomerRetiringClock Clock;
        float ExitDistance;
        bool Concealed;
        bool Dropped;
    };
    // The cases come mostly in pairs: 10.5 s of silence drops a guest's character but not a
    // host's, and 0.2 m from the exit drops only when concealed. Stall and lifetime are given at
    // exactly 30 and 120 s, where they already count, and 0.31 m is just out of reach.
    for (const Case c :
         {Case{true, {10.5f, 11.0f, 1.0f}, 5.0f, false, true}, Case{false, {10.5f, 11.0f, 1.0f}, 5.0f, false, false},
          Case{false, {0.0f, 31.0f, 30.0f}, 5.0f, false, true}, Case{false, {0.0f, 120.0f, 0.0f}, 5.0f, false, true},
          Case{false, {0.0f, 5.0f, 0.0f}, 0.2f, true, true}, Case{false, {0.0f, 5.0f, 0.0f}, 0.2f, false, false},
          Case{false, {0.0f, 5.0f, 0.0f}, 0.31f, true, false}}) {
        EXPECT_EQ(CustomerRetiringRules::ShouldDrop(c.Guest, c.Clock, c.ExitDistance, c.Concealed), c.Dropped);
    }
}

TEST(CustomerSeasonalSelectionTest, LooksShowFromTheStartHourOfARunAndFollowTheSeedsRoll) {
    CustomerSeasonalSelection selection;
    // Only its address is passed, as the identity of a profile; the value plays no part.
    const int profile = 0;
    // The run starts at hour 14 with 10 percent pumpkin heads and 20 percent ghosts, which gives
    // the bounds 10 and 30 used on the roll below.
    selection.SetEvent("halloween-1", 14, 10, 20);
    selection.SetHour(13.5f);
    EXPECT_TRUE(selection.Refresh(&profile, true)) << "a new profile";
    EXPECT_FALSE(selection.Active());
    selection.SetHour(14.0f);
    EXPECT_TRUE(selection.Refresh(&profile, true)) << "the looks switched on";
    EXPECT_TRUE(selection.Active());
    // Nothing has changed since the last call, so Refresh answers false; true reports a change
    // that has to be acted on.
    EXPECT_FALSE(selection.Refresh(&profile, true));

    int pumpkins = 0;
    int ghosts = 0;
    for (std::uint64_t seed = 0; seed < 2000; ++seed) {
        const int roll = CustomerSeasonalLookRule::SeasonalRoll(seed);
        const auto look = selection.Choose(seed, true, true);
        const auto expected = roll < 10   ? CustomerSeasonalLook::PumpkinHead
                              : roll < 30 ? CustomerSeasonalLook::Ghost
                                          : CustomerSeasonalLook::None;
        ASSERT_EQ(look, expected) << seed;
        pumpkins += look == CustomerSeasonalLook::PumpkinHead;
        ghosts += look == CustomerSeasonalLook::Ghost;
        if (roll >= 10 && roll < 30) {
            // A roll in the ghost range gives no look at all when ghosts cannot be drawn; it does
            // not fall back to a pumpkin head.
            ASSERT_EQ(selection.Choose(seed, true, false), CustomerSeasonalLook::None) << "no ghost material";
        }
        ASSERT_EQ(selection.Choose(seed, false, true), CustomerSeasonalLook::None) << "not eligible";
    }
    // With 2000 seeds the shares would be about 200 and 400. The lower bounds leave room for an
    // uneven spread but fail if the roll hardly ever reaches one of the ranges.
    EXPECT_GT(pumpkins, 100);
    EXPECT_GT(ghosts, 250);

    selection.Reset();
    EXPECT_FALSE(selection.Active());
    EXPECT_EQ(selection.Hour(), CustomerSeasonalSelection::DefaultHour);
    EXPECT_EQ(selection.PumpkinPercent(), 10) << "the percentages survive a reset";
    // The same address as before counts as new again, because Reset forgot it. The looks still
    // stay off, since the run was cleared too.
    EXPECT_TRUE(selection.Refresh(&profile, true)) << "the profile was forgotten";
    EXPECT_FALSE(selection.Active()) << "no run";
}

TEST(CustomerBagRulesTest, TheBagLeavesThePocketAfterEnteringAndStaysWithACounterOnlyAtTheHeadOfAQueue) {
    auto state = InPhase(CustomerActivityPhase::Entering);
    EXPECT_FALSE(CustomerBagRules::RevealsFromPocket(state));
    state.Phase = CustomerActivityPhase::GoingToShelf;
    EXPECT_TRUE(CustomerBagRules::RevealsFromPocket(state));
    // A customer who only browses keeps the bag pocketed in the same phase that revealed it a
    // moment before.
    state.BrowsingOnly = true;
    EXPECT_FALSE(CustomerBagRules::RevealsFromPocket(state));

    // Each check below breaks one condition of this state: the interruption, the place at the
    // head, and the waiting phase. Place 0 by itself is not enough once the customer is leaving.
    auto head = InPhase(CustomerActivityPhase::WaitingForCheckout, 0, "checkout.initial");
    EXPECT_TRUE(CustomerBagRules::MayStayWithCounter(head));
    head.IsInterrupted = true;
    EXPECT_FALSE(CustomerBagRules::MayStayWithCounter(head));
    EXPECT_FALSE(CustomerBagRules::MayStayWithCounter(InPhase(CustomerActivityPhase::WaitingForCheckout, 1, "x")));
    EXPECT_FALSE(CustomerBagRules::MayStayWithCounter(InPhase(CustomerActivityPhase::Leaving, 0, "x")));

    EXPECT_TRUE(CustomerBagRules::RenderersForcedOff(false, false));
    EXPECT_FALSE(CustomerBagRules::RenderersForcedOff(true, false)) << "a claimed bag stays drawn";
    const glm::vec3 pocket = CustomerBagRules::PocketPoint({1.0f, 0.0f, 2.0f}, {0, 1, 0}, {1, 0, 0});
    // The pocket lies 0.8 along the second argument and 0.2 against the third: x is 1 - 0.2 and y
    // is 0 + 0.8, with z unchanged.
    EXPECT_EQ(pocket, glm::vec3(0.8f, 0.8f, 2.0f));
    // A progress of 2 stops at the target and does not overshoot it.
    EXPECT_EQ(CustomerBagRules::UnfoldPoint(pocket, pocket + glm::vec3(0, 0, 1), 2.0f), pocket + glm::vec3(0, 0, 1));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
