/*
 * Checks how a customer's bag moves between pocket, hand and checkout counter in a scene driven
 * through the rig. A test enters a customer state, fetches the bag the scene root holds for it,
 * then changes the phase, claims the bag or lets time run, and reads back the model's parent,
 * scale and open or closed child. Phase changes are fed in with rig.Update, while animations and
 * per-frame placement need rig.Run or rig.Frame, so the order of these calls matters.
 */
#include <gtest/gtest.h>

#include "features/customers/scene/customer_render_visibility.hpp"
#include "features/customers/scene/customer_scene_for_tests.hpp"
#include "features/customers/scene/rules/customer_bag_rules.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;
using Shared::CustomerActivityPhase;
using Testing::Customer;
using Testing::CustomerSceneRig;

// Stands in for a checkout counter presentation that borrows bags.
class Counter final : public Engine::Component {};

// Covers both ways a bag can be invisible: a model that is inactive, as when stowed, and an active
// model whose renderers are all forced off, as when its customer is culled. One renderer still on
// is enough to count as drawn.
bool Drawn(const CustomerShoppingBag& bag) {
    const auto* model = bag.Model();
    if (model == nullptr || !model->ActiveInHierarchy()) {
        return false;
    }
    for (auto* renderer : model->GetComponentsInChildren<Engine::Renderer>(false)) {
        if (!IsRenderingForcedOff(*renderer)) {
            return true;
        }
    }
    return false;
}

class CustomerShoppingBagTest : public ::testing::Test {
protected:
    void SetUp() override { rig.Bind(); }
    CustomerShoppingBag& BagOf(const Shared::CustomerEntityStateDto& state) {
        auto* bag = rig.Root->TryGetShoppingBag(state.EntityId);
        EXPECT_NE(bag, nullptr);
        return *bag;
    }

    // Must stay declared before the counters: members are initialized in declaration order, and
    // both counters are created through rig.Engine.
    CustomerSceneRig rig;
    Counter& counter = rig.Engine.CreateObject("Counter").AddComponent<Counter>();
    Counter& other = rig.Engine.CreateObject("Other Counter").AddComponent<Counter>();
};

// The customer enters with shopping already under way, and the test runs no frame before its
// checks, so the bag has to be in the hand without an unfold animation.
TEST_F(CustomerShoppingBagTest, ACustomerShownInALaterPhaseCarriesItsBagInTheHandAtOnce) {
    const auto shopper = Customer(0, 8, CustomerActivityPhase::GoingToShelf, {1.0f, 0.0f, 1.0f});
    rig.Enter(shopper);
    auto& bag = BagOf(shopper);
    EXPECT_FALSE(bag.IsStowed());
    EXPECT_EQ(bag.UnfoldProgress(), 1.0f);
    ASSERT_NE(bag.Model(), nullptr);
    EXPECT_EQ(bag.Model()->Name(), "ShoppingBagVisual");
    EXPECT_EQ(bag.Model()->Parent(), bag.Grip()) << "hung from the grip";
    EXPECT_EQ(bag.Grip()->Name(), "ShoppingBagGrip");
    EXPECT_TRUE(Drawn(bag));
    EXPECT_TRUE(bag.Model()->FindChild("Closed")->ActiveSelf());
    EXPECT_FALSE(bag.Model()->FindChild("Open")->ActiveSelf());
    // The handle sits in the hand: the model's handle point is the grip point.
    const Vec3 handle = bag.Model()->GetTransform().TransformPoint(CustomerBagRules::HandleGrip());
    EXPECT_LT(glm::length(handle - bag.CarryGripPosition()), 1e-4f);

    // Event visitors carry none.
    auto visitor = Customer(1, 9, CustomerActivityPhase::GoingToShelf, {1.0f, 0.0f, 1.0f});
    // The phase and position match the first customer's, so the missing bag comes from the event
    // id.
    visitor.RandomEventId = "event.mascot";
    rig.Enter(visitor);
    EXPECT_EQ(rig.Root->TryGetShoppingBag(visitor.EntityId), nullptr);
}

TEST_F(CustomerShoppingBagTest, AnEnteringCustomersBagUnfoldsFromThePocketWhenShoppingStarts) {
    auto shopper = Customer(0, 8, CustomerActivityPhase::Entering, {0.0f, 0.0f, -2.0f});
    rig.Enter(shopper);
    auto& bag = BagOf(shopper);
    EXPECT_TRUE(bag.IsStowed());
    EXPECT_FALSE(Drawn(bag));
    rig.Run(1.0f);
    EXPECT_FALSE(Drawn(bag)) << "in the pocket while entering";

    shopper.Phase = CustomerActivityPhase::GoingToShelf;
    rig.Update(shopper);
    EXPECT_FALSE(bag.IsStowed());
    // 0.2 s falls inside the 0.45 s unfold, so scale and progress are both caught part way. The
    // further 0.4 s brings the total to 0.6 s, past the end.
    rig.Run(0.2f);
    const float scale = bag.Model()->GetTransform().LocalScale().x;
    EXPECT_GT(scale, 0.2f);
    EXPECT_LT(scale, 1.0f) << "growing";
    EXPECT_GT(bag.UnfoldProgress(), 0.0f);
    EXPECT_LT(bag.UnfoldProgress(), 1.0f);
    rig.Run(0.4f);
    EXPECT_EQ(bag.UnfoldProgress(), 1.0f);
    EXPECT_FLOAT_EQ(bag.Model()->GetTransform().LocalScale().x, 1.0f);
    // One more frame before the parent is checked, because the per-frame carry is what places the
    // model in the hand.
    rig.Frame();
    EXPECT_EQ(bag.Model()->Parent(), bag.Grip()) << "in the hand once unfolded";

    // Browsing-only customers keep it in the pocket.
    auto browser = Customer(1, 9, CustomerActivityPhase::Entering, {0.0f, 0.0f, -2.0f});
    browser.BrowsingOnly = true;
    rig.Enter(browser);
    // Leaving the Entering phase is not enough to unfold the bag when the customer only browses.
    browser.Phase = CustomerActivityPhase::Browsing;
    rig.Update(browser);
    EXPECT_TRUE(BagOf(browser).IsStowed());
}

TEST_F(CustomerShoppingBagTest, ACounterBorrowsTheBagAtTheHeadOfTheQueueAndItComesBackWhenTheCustomerMovesOn) {
    auto shopper = Customer(0, 8, CustomerActivityPhase::WaitingForCheckout, {0.0f, 0.0f, 2.0f});
    shopper.QueueIndex = 0;
    rig.Enter(shopper);
    auto& bag = BagOf(shopper);
    bag.Claim(counter);
    EXPECT_TRUE(bag.IsOwnedBy(counter));
    EXPECT_EQ(bag.Model()->Parent(), nullptr) << "detached to the scene's top level";
    EXPECT_TRUE(bag.Model()->FindChild("Open")->ActiveSelf());
    bag.Park({1.0f, 1.0f, 2.5f}, Engine::IdentityRotation());
    rig.Update(shopper);
    EXPECT_TRUE(bag.IsOwnedBy(counter)) << "the head of the queue may leave it with the counter";

    // Culled customers hide an unclaimed bag only.
    rig.Player.Near = false;
    // The changed distance is applied by a frame, so the check has to come after it.
    rig.Frame();
    EXPECT_TRUE(Drawn(bag)) << "a claimed bag stays drawn";
    bag.Claim(counter);  // the same owner: nothing restarts
    EXPECT_TRUE(bag.IsOwnedBy(counter));
    bag.Claim(other);
    EXPECT_TRUE(bag.IsOwnedBy(other)) << "a second counter takes it over";
    bag.Release(counter);
    EXPECT_TRUE(bag.IsOwnedBy(other)) << "only the holder can release it";

    // Nobody releases the bag here: the other counter still holds it, and the update to a leaving
    // customer outside the queue takes it back by itself.
    shopper.Phase = CustomerActivityPhase::Leaving;
    shopper.QueueIndex = -1;
    rig.Update(shopper);
    EXPECT_TRUE(bag.IsUnclaimed());
    EXPECT_NE(bag.Model()->Parent(), nullptr);
    EXPECT_TRUE(bag.Model()->FindChild("Closed")->ActiveSelf());
    // The player is still far away, so the bag must turn invisible as soon as it is unclaimed,
    // without waiting for another frame.
    EXPECT_FALSE(Drawn(bag)) << "back with its culled customer";
    rig.Player.Near = true;
    rig.Frame();
    EXPECT_TRUE(Drawn(bag));
}

TEST_F(CustomerShoppingBagTest, APourInterruptedByTheCustomerLeavingLeavesTheBagReadyClosedAndInTheHand) {
    auto shopper = Customer(0, 8, CustomerActivityPhase::WaitingForCheckout, {0.0f, 0.0f, 2.0f});
    shopper.QueueIndex = 0;
    rig.Enter(shopper);
    auto& bag = BagOf(shopper);
    bag.Claim(counter);
    int released = 0;
    bag.Pour([&] { ++released; }, {0.0f, 1.2f, 3.0f}, Engine::IdentityRotation(), {0.5f, 1.0f, 3.0f});
    EXPECT_FALSE(bag.Ready());
    // Stops the pour at 0.2 s, inside the 0.45 s jump and so before the products are due. The 2 s
    // run after the release outlasts a whole pour of 1.29 s, so a tween left running would show up
    // in the count.
    rig.Run(0.2f);
    bag.Release(counter);
    EXPECT_TRUE(bag.Ready());
    rig.Run(2.0f);
    EXPECT_EQ(released, 0) << "the jump had not finished";
    EXPECT_TRUE(bag.IsUnclaimed());
    EXPECT_TRUE(bag.Model()->FindChild("Closed")->ActiveSelf());

    // A whole pour releases the products once, after the jump, and parks the bag upright.
    bag.Claim(counter);
    bag.Pour([&] { ++released; }, {0.0f, 1.2f, 3.0f}, Engine::IdentityRotation(), {0.5f, 1.0f, 3.0f});
    // At 0.5 s the jump is over and the shake, which lasts until 0.67 s, is on. The pose is
    // therefore compared loosely: within 5 cm, and within about 8 degrees of upside down.
    rig.Run(0.5f);
    EXPECT_EQ(released, 1);
    EXPECT_LT(glm::length(bag.Model()->GetTransform().Position() - Vec3(0.0f, 1.2f, 3.0f)), 0.05f)
        << "upside down over the counter";
    EXPECT_LT(glm::dot(bag.Model()->GetTransform().Up(), Engine::UpAxis()), -0.99f);
    // 1.5 s in total, past the 1.29 s of jump, shake, pause and parking (0.45 + 0.22 + 0.3 +
    // 0.32).
    rig.Run(1.0f);
    EXPECT_TRUE(bag.Ready());
    EXPECT_LT(glm::length(bag.Model()->GetTransform().Position() - Vec3(0.5f, 1.0f, 3.0f)), 1e-3f);
    EXPECT_GT(glm::dot(bag.Model()->GetTransform().Up(), Engine::UpAxis()), 0.99f);
    // The bag stands upright at height 1.0, so its mouth, 0.38 m along the up axis, is at 1.38.
    const Vec3 mouth = bag.Mouth();
    EXPECT_NEAR(mouth.y, 1.38f, 1e-3f);
    bag.Pulse();
    rig.Run(0.5f);
    EXPECT_FLOAT_EQ(bag.Model()->GetTransform().LocalScale().y, 1.0f) << "a pulse ends at full size";
}

TEST_F(CustomerShoppingBagTest, DisablingTheCustomerWhileItsBagIsOnACounterHidesItAndEnablingShowsItInTheHand) {
    auto shopper = Customer(0, 8, CustomerActivityPhase::WaitingForCheckout, {0.0f, 0.0f, 2.0f});
    shopper.QueueIndex = 0;
    rig.Enter(shopper);
    auto& bag = BagOf(shopper);
    bag.Claim(counter);
    auto& character = bag.Object();
    character.SetActive(false);
    // A claimed model hangs at the scene's top level, outside the character, so the character's
    // deactivation does not reach it through the hierarchy. The bag has to switch the model off
    // itself, hence the check of the model's own flag.
    EXPECT_FALSE(bag.Model()->ActiveSelf());
    EXPECT_TRUE(bag.IsUnclaimed());
    character.SetActive(true);
    // Called directly because this test runs no frame that would do it.
    bag.TickCarry();
    EXPECT_TRUE(bag.Model()->ActiveSelf());
    EXPECT_TRUE(bag.Model()->FindChild("Closed")->ActiveSelf());
    bag.ReturnToHand();
    EXPECT_EQ(bag.Model()->Parent(), bag.Grip());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
