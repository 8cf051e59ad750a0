/*
 * Drives the counter presentation with customer states pushed through a feed and checks what
 * appears on the counter, in the bag, in the customer's hand and on the receipt screen. A fixture
 * test binds the presentation, registers a bag or hand where it needs one, changes a local
 * customer record and sends it. Enter and Update animate the change, while Snapshot applies it at
 * once. Step then advances the scene so that pours, flights and tips can run. The bag must be
 * registered before the customer is sent, because it is claimed while that event is handled. The
 * last two suites do without the fixture: one starts its own engine, the other checks receipt text
 * alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/physics/rigid_body.hpp"
#include "features/checkout/scene/checkout_product_motion.hpp"
#include "features/checkout/scene/checkout_receipt_screen.hpp"
#include "features/checkout/scene/checkout_scene_for_tests.hpp"
#include "features/checkout/scene/checkout_tip_effect.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using namespace Testing;
using Shared::CheckoutPaymentMethod;
using Shared::CustomerCheckoutStage;

class CheckoutWorldPresentationTest : public CounterSceneTest {
protected:
    // Uses the presentation's own key function, so lookups here cannot drift from the keys it
    // stores.
    std::string Key(const Shared::CustomerEntityStateDto& customer, std::int32_t item) const {
        return CheckoutWorldPresentation::ItemKey(customer.EntityId, item);
    }
    // True as soon as the product object exists, even while it is still waiting to fall out of the
    // bag.
    bool Drawn(const Shared::CustomerEntityStateDto& customer, std::int32_t item) const {
        return presentation->ProductObject(Key(customer, item)) != nullptr;
    }
};

TEST_F(CheckoutWorldPresentationTest, BindingNeedsTheCountersAssets) {
    // A second, separate presentation, so the failed Bind leaves the fixture's own one untouched
    // for the successful case below.
    auto& bare = _engine.CreateObject("Bare").AddComponent<CheckoutWorldPresentation>();
    EXPECT_THROW(bare.Bind(feed.Customers, feed.Stations, &views, products, nullptr, nullptr),
                 Foundation::InvalidOperationError);
    EXPECT_FALSE(bare.IsBound());
    Bind();
    EXPECT_TRUE(presentation->IsBound());
    EXPECT_EQ(presentation->StationId(), "checkout.initial");
}

TEST_F(CheckoutWorldPresentationTest, QueuePointsRunOutAtTheLastOne) {
    Engine::Transform* checkout = presentation->CheckoutPoint();
    EXPECT_EQ(presentation->QueuePoint(0), checkout);
    // Negative indexes count as the front of the queue, and indexes past the end stay at the last
    // point, as 20 does below.
    EXPECT_EQ(presentation->QueuePoint(-3), checkout);
    EXPECT_EQ(presentation->QueuePoint(1)->Object().Name(), "QueuePoint1");
    EXPECT_EQ(presentation->QueuePoint(20)->Object().Name(), "QueuePoint5");
}

TEST_F(CheckoutWorldPresentationTest, TheFrontCustomersItemsFallOutOfTheBagOntoTheirSlots) {
    Bind();
    auto alice = WaitingCustomer(0, 0, CustomerCheckoutStage::Placing, {Cola, Water});
    alice.Items[1].SlotIndex = -1;  // not placed yet
    auto& bag = AddBag(alice.EntityId);
    // Holding the bag back keeps the pour from starting, so the waiting state can be observed.
    bag.IsReady = false;
    feed.Enter(alice);
    EXPECT_EQ(presentation->BagCustomer(), alice.EntityId);
    EXPECT_EQ(bag.Calls, (std::vector<std::string>{"claim"}));  // left where it is while it pours
    EXPECT_TRUE(Drawn(alice, 0));
    EXPECT_FALSE(Drawn(alice, 1));
    // Only the cola waits: the water has slot -1 and gets no object yet.
    EXPECT_EQ(presentation->PendingDropCount(), 1u);
    auto* motion = presentation->ProductMotion(Key(alice, 0));
    ASSERT_NE(motion, nullptr);
    EXPECT_FALSE(motion->Released());

    bag.IsReady = true;
    // The next tick sees a ready bag and asks for the pour. The product itself is released some
    // steps later, once the bag runs the callback.
    Step();
    EXPECT_EQ(presentation->PendingDropCount(), 0u);
    EXPECT_EQ(bag.Calls.back(), "pour");
    Step(30);
    EXPECT_TRUE(motion->Released());
    Step(90);
    Engine::Vec3 slot;
    Engine::Quat rotation;
    ASSERT_TRUE(authoring->TryGetProductSlotPose(0, slot, rotation));
    // The released product moves as a physics body, so it is only expected to settle near the
    // slot, not exactly on it.
    EXPECT_LT(glm::distance(motion->Body()->Position(), slot), 0.05f);

    alice.Items[1].SlotIndex = 1;  // placed: it drops out of the bag too
    // Counted before the update because this time the bag is already ready: the pour is requested
    // during the Update itself, before another Step.
    const auto pours = std::count(bag.Calls.begin(), bag.Calls.end(), "pour");
    feed.Update(alice);
    auto* second = presentation->ProductMotion(Key(alice, 1));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->Released());
    EXPECT_EQ(std::count(bag.Calls.begin(), bag.Calls.end(), "pour"), pours + 1);
    Step(2);
    EXPECT_TRUE(second->Released());
    EXPECT_EQ(presentation->ReceiptScreen()->Shown().Status, "正在收银");
}

TEST_F(CheckoutWorldPresentationTest, ScannedItemsFlyIntoTheBagButASnapshotJustRemovesThem) {
    Bind();
    auto alice = WaitingCustomer(0, 0, CustomerCheckoutStage::Placing, {Cola, Water});
    auto& bag = AddBag(alice.EntityId);
    feed.Snapshot({alice});  // no animation: released at once, bag parked
    EXPECT_EQ(presentation->PendingDropCount(), 0u);
    EXPECT_TRUE(presentation->ProductMotion(Key(alice, 0))->Released());
    EXPECT_EQ(bag.Calls, (std::vector<std::string>{"claim", "park"}));

    // Scan changes only the local record; the presentation learns of it through the Update that
    // follows.
    Scan(alice, 0);
    feed.Update(alice);
    EXPECT_FALSE(Drawn(alice, 0));
    EXPECT_EQ(presentation->FlyingCount(), 1u);  // packed in the same frame's tick
    // Long enough for the whole flight, a 0.3 s arc and a 0.12 s dive. The product then leaves the
    // flying list and the bag pulses once.
    Step(40);
    EXPECT_EQ(presentation->FlyingCount(), 0u);
    EXPECT_EQ(bag.Pulses, 1);
    EXPECT_EQ(presentation->ReceiptScreen()->Shown().Items, "可乐");
    EXPECT_EQ(presentation->ReceiptScreen()->Shown().Count, "已扫 1 件");

    // The same kind of change through a snapshot must leave nothing packing or flying, so the
    // second product disappears without a flight.
    Scan(alice, 1);
    feed.Snapshot({alice});
    EXPECT_FALSE(Drawn(alice, 1));
    EXPECT_EQ(presentation->PackingCount() + presentation->FlyingCount(), 0u);
}

TEST_F(CheckoutWorldPresentationTest, PendingDropsLandOnTheirSlotsWhenTheBagIsLetGo) {
    Bind();
    auto alice = WaitingCustomer(0, 0, CustomerCheckoutStage::Placing, {Cola, Water});
    auto& bag = AddBag(alice.EntityId);
    bag.IsReady = false;  // the bag never becomes ready to pour
    feed.Enter(alice);
    ASSERT_EQ(presentation->PendingDropCount(), 2u);
    // The bag is taken away (the customer's presentation lost it): the counter lets it go.
    bag.Owner = nullptr;
    // The customer is unchanged, so the lost ownership alone has to make EnsureBag clear the bag
    // work, which releases both waiting products onto their slots.
    feed.Update(alice);
    EXPECT_EQ(presentation->PendingDropCount(), 0u);
    for (std::int32_t item : {0, 1}) {
        auto* motion = presentation->ProductMotion(Key(alice, item));
        ASSERT_NE(motion, nullptr);
        EXPECT_TRUE(motion->Released()) << "item " << item << " would stay hidden and unscannable";
    }
}

TEST_F(CheckoutWorldPresentationTest, SlotsFollowTheCountersGrowthAndTheSecondCustomerUsesThePreparationArea) {
    Bind();
    // Ten items against eight slots: items 0 to 7 are drawn, while 8 and 9 have no place until the
    // counter grows to twelve.
    auto alice = WaitingCustomer(0, 0, CustomerCheckoutStage::Placing, {Cola, Water, Cola, Water, Cola, Water, Cola,
                                                                        Water, Cola, Water});
    feed.Snapshot({alice});
    EXPECT_TRUE(Drawn(alice, 7));
    EXPECT_FALSE(Drawn(alice, 8));  // beyond 8 slots
    authoring->ConfigureGrowth(12, false);
    // Growing the counter sends no customer event, so the presentation has to be refreshed by
    // hand.
    presentation->Refresh();
    EXPECT_TRUE(Drawn(alice, 9));

    auto bob = WaitingCustomer(1, 1, CustomerCheckoutStage::Queued, {Cola});
    feed.Enter(bob);
    EXPECT_FALSE(Drawn(bob, 0));
    // The second argument opens the preparation area. Bob stands second in the queue, so his
    // products can only be drawn there.
    authoring->ConfigureGrowth(8, true);
    bob.CheckoutStage = CustomerCheckoutStage::Placing;
    feed.Update(bob);
    ASSERT_TRUE(Drawn(bob, 0));
    Engine::Vec3 slot;
    Engine::Quat rotation;
    // This overload with true asks for the slot in the preparation area, not the one on the main
    // counter.
    ASSERT_TRUE(authoring->TryGetProductSlotPose(0, true, slot, rotation));
    // Compares the target point, not the body, so the tolerance can be tight and no physics steps
    // are needed.
    EXPECT_LT(glm::distance(presentation->ProductMotion(Key(bob, 0))->LandingPoint(), slot), 1e-4f);
    EXPECT_TRUE(presentation->ProductMotion(Key(bob, 0))->Released());  // never from the bag
}

TEST_F(CheckoutWorldPresentationTest, ThePaymentItemIsInTheCustomersHandAndGoesWithTheCustomer) {
    Bind();
    auto& hand = _engine.CreateObject("Hand").GetTransform();
    auto alice = WaitingCustomer(0, 0, CustomerCheckoutStage::Placing, {Cola});
    views.Hands[alice.EntityId] = &hand;
    feed.Enter(alice);
    // Nothing is in the hand while products are still being placed; the item appears only with the
    // open payment below.
    EXPECT_EQ(presentation->PaymentObject(alice.EntityId), nullptr);
    Scan(alice, 0);
    alice.CheckoutStage = CustomerCheckoutStage::AwaitingPayment;
    alice.PaymentMethod = CheckoutPaymentMethod::Cash;
    alice.PaymentOpen = true;
    feed.Update(alice);
    Engine::SceneObject* payment = presentation->PaymentObject(alice.EntityId);
    ASSERT_NE(payment, nullptr);
    EXPECT_EQ(payment->Name(), "PaymentCash");
    EXPECT_EQ(payment->GetTransform().Parent(), &hand);
    EXPECT_TRUE(payment->ActiveSelf());
    EXPECT_EQ(presentation->ReceiptScreen()->Shown().Status, "请付款");
    EXPECT_FALSE(controller->DrawerOpen());  // nobody operates the station

    // With a cash payment open, an operator taking the station is what opens the drawer.
    feed.SetOwner("checkout.initial", "player-a", "0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(controller->DrawerOpen());
    // The payment object is hidden but kept, which is why the same pointer can still be read after
    // the step.
    views.Hands.clear();
    Step();
    EXPECT_FALSE(payment->ActiveSelf());  // no hand: hidden

    // The customer leaves while paying.
    alice.Phase = Shared::CustomerActivityPhase::Leaving;
    alice.QueueIndex = -1;
    alice.PaymentOpen = false;
    alice.Outcome = Shared::CustomerShoppingOutcome::ForcedUnpaidExit;
    Shared::CustomerQualityRules::Finalize(alice, 80, 50, false);
    // The leaving state arrives first and the removal second. After both, the payment item, the
    // products and the open drawer must be gone and the receipt back to its greeting.
    feed.Update(alice);
    feed.Depart(alice);
    EXPECT_EQ(presentation->PaymentObject(alice.EntityId), nullptr);
    EXPECT_TRUE(presentation->ProductKeys().empty());
    EXPECT_EQ(presentation->ReceiptScreen()->Shown().Status, "欢迎光临");
    EXPECT_FALSE(controller->DrawerOpen());
}

// A content gap is reported once and drawn as a placeholder; the replica's commit still applies.
TEST_F(CheckoutWorldPresentationTest, AProductWithoutAModelIsDrawnAsAPlaceholder) {
    // Replaced before Bind, because the presentation receives its catalog there.
    products = BoxProductCatalog({Water});
    Bind();
    auto alice = WaitingCustomer(0, 0, CustomerCheckoutStage::Placing, {Water, Water});
    EXPECT_NO_THROW(feed.Enter(alice));
    // The revision has advanced, so the missing model did not stop the customer commit.
    EXPECT_EQ(feed.Customers->StateRevision(), 1u);
    ASSERT_TRUE(Drawn(alice, 0));
    ASSERT_TRUE(Drawn(alice, 1));
    EXPECT_NE(presentation->ProductObject(Key(alice, 0))->FindChild("Visual/Placeholder"), nullptr);
    // Two items of the same product give one message: the gap is reported per product, not per
    // item drawn.
    EXPECT_EQ(ErrorsContaining("Checkout product visual is missing: product.water"), 1);
}

TEST_F(CheckoutWorldPresentationTest, AtMostFourTipsFloatAtOnce) {
    Bind();
    auto& camera = _engine.CreateObject("Camera").GetTransform();
    // Neither call may add a label: the first has no amount, the second no camera to face.
    presentation->ShowTip(0, &camera);
    presentation->ShowTip(100, nullptr);
    EXPECT_EQ(presentation->TipCount(), 0u);
    // The fifth label pushes out the oldest, so the count stays at four instead of the last tip
    // being refused.
    for (int i = 0; i < 5; ++i) {
        presentation->ShowTip(100 + i, &camera);
    }
    EXPECT_EQ(presentation->TipCount(), 4u);
    // Each label draws its coin as the coin icon's picture.
    Engine::RichTextLabel* label = nullptr;
    for (std::size_t i = 0; i < presentation->Object().ChildCount(); ++i) {
        auto& child = presentation->Object().Child(i);
        // Tip labels are children of the presentation's object. Inactive ones are skipped, and the
        // last match is the one examined.
        if (child.Name() == CheckoutTipEffect::RootName && child.ActiveSelf()) {
            label = child.GetComponentInChildren<Engine::RichTextLabel>();
        }
    }
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->InlineSprites(), nullptr);
    const auto coin = label->InlineSprites()->FindPicture(CheckoutPresentationCatalog::CoinIcon);
    ASSERT_NE(coin, nullptr);
    EXPECT_GT(coin->Width(), 0);
    Step(60, 1.0 / 30.0);  // 2 s: every tip has finished
    EXPECT_EQ(presentation->TipCount(), 0u);
    // Cents are shown in whole units without needless decimals: 1 becomes 0.01, while 300 becomes
    // 3.
    EXPECT_EQ(CheckoutTipEffect::Text(1), "小费 + <sprite name=\"coin\">0.01");
    EXPECT_EQ(CheckoutTipEffect::Text(300), "小费 + <sprite name=\"coin\">3");
}

TEST(CheckoutTipDisplayTest, OnlyAProgramWithADisplayFloatsTipsOverTheCounter) {
    // A headless host draws no coin (nor reads the UI font for it): nobody would see its tips.
    for (const bool display : {true, false}) {
        auto engine = Engine::Testing::StartedEngine(display);
        auto& station = engine->Instantiate(*CheckoutStationTemplate::Create(), engine->Scenes().ActiveScene());
        auto* presentation = station.GetComponent<CheckoutWorldPresentation>();
        ASSERT_NE(presentation, nullptr);
        // The amount and the camera are valid in both rounds, so the display is the only thing
        // that can change the result.
        presentation->ShowTip(100, &engine->CreateObject("Camera").GetTransform());
        EXPECT_EQ(presentation->TipCount(), display ? 1u : 0u) << "display " << display;
    }
}

TEST(ReceiptTextTest, ListsTheLastSixScannedItemsAndTheCount) {
    std::vector<std::string> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back("product.p" + std::to_string(i));
    }
    auto customer = WaitingCustomer(0, 0, CustomerCheckoutStage::Placing, ids);
    for (int i = 0; i < 8; ++i) {
        // Prices run from 100 to 107 cents, a different one for each item, so the amounts column
        // shows which items were kept. Their sum is 828, the total set below.
        customer.Items[static_cast<std::size_t>(i)].PriceCents = 100 + i;
        Scan(customer, i);
    }
    customer.TotalPriceCents = 828;
    // Only the last product has a name; the others must fall back to their id in the list.
    const auto names = [](std::string_view id) -> std::optional<std::string> {
        if (id == "product.p7") {
            return std::string("牛奶");
        }
        return std::nullopt;
    };
    const auto text = ReceiptText::For(&customer, names);
    // Of items 0 to 7 the last six remain, p2 to p7, in scan order. The amounts start at 1.02 to
    // match.
    EXPECT_EQ(text.Items, "product.p2\nproduct.p3\nproduct.p4\nproduct.p5\nproduct.p6\n牛奶");
    EXPECT_EQ(text.Amounts, "1.02\n1.03\n1.04\n1.05\n1.06\n1.07");
    EXPECT_EQ(text.Total, "¥8.28");
    // The count covers all eight scanned items and adds that only the last six are shown.
    EXPECT_EQ(text.Count, "已扫 8 件 · 显示末6件");
    EXPECT_EQ(text.Status, "正在收银");

    // Several stages share one text: Queued reads like Placing above, and Presenting like
    // AwaitingPayment.
    const std::vector<std::pair<CustomerCheckoutStage, std::string>> statuses = {
        {CustomerCheckoutStage::Queued, "正在收银"},
        {CustomerCheckoutStage::Presenting, "请付款"},
        {CustomerCheckoutStage::AwaitingPayment, "请付款"},
        {CustomerCheckoutStage::Completed, "支付成功"},
    };
    for (const auto& [stage, status] : statuses) {
        customer.CheckoutStage = stage;
        EXPECT_EQ(ReceiptText::For(&customer, names).Status, status);
    }
    // Without a customer the receipt shows its idle texts and a zero total, not empty fields,
    // apart from the amounts column.
    const auto idle = ReceiptText::For(nullptr, names);
    EXPECT_EQ(idle, (ReceiptText{"欢迎光临", "等待扫码", "", "¥0.00", "已扫 0 件"}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
