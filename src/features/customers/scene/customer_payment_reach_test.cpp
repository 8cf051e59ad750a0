// A customer at the counter holds its payment out in its right hand where the cashier sees it, above the counter's
// top and clear of its own body, and lets the arm down once served.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/transform.hpp"
#include "features/checkout/scene/checkout_station_template.hpp"
#include "features/customers/scene/customer_payment_reach.hpp"
#include "features/customers/scene/customer_scene_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;
using Shared::CustomerActivityPhase;
using Shared::CustomerCheckoutStage;
using Testing::Customer;
using Testing::CustomerSceneRig;

TEST(CustomerPaymentReachTest, EveryFigureHoldsItsPaymentOutAboveTheCounterAndLetsTheArmDownOnceServed) {
    const auto grip = CheckoutStationTemplate::DefaultCatalog();
    // One customer of each figure (the seed picks it), the shortest and the tallest among them.
    for (std::uint64_t seed = 0; seed < CustomerCharacterArt::Palettes().size(); ++seed) {
        SCOPED_TRACE("figure " + CustomerCharacterArt::Palettes()[seed].Name);
        CustomerSceneRig rig;
        rig.Bind();
        auto paying = Customer(0, seed, CustomerActivityPhase::WaitingForCheckout, {0.0f, 0.0f, 2.0f});
        paying.QueueIndex = 0;
        paying.CheckoutStage = CustomerCheckoutStage::Presenting;
        rig.Enter(paying);
        const auto* view = rig.Root->FindView(paying.EntityId);
        ASSERT_NE(view, nullptr);
        const Engine::Transform& figure = view->Transform->GetTransform();
        Engine::Transform* hand = rig.Root->TryGetRightHand(paying.EntityId);
        ASSERT_NE(hand, nullptr);
        const auto* reach = view->Animator->Object().GetComponent<CustomerPaymentReach>();
        ASSERT_NE(reach, nullptr);
        const Vec3 down = figure.InverseTransformPoint(hand->Position());

        rig.Run(1.0f);
        EXPECT_FLOAT_EQ(reach->Weight(), 1.0f);
        // In the figure's frame: x right, y up, z forward (towards the counter and the cashier).
        const Vec3 wrist = figure.InverseTransformPoint(hand->Position());
        EXPECT_GT(wrist.z, 0.2f) << "held out ahead of the chest";
        EXPECT_GT(wrist.y, down.y + 0.05f) << "raised";
        EXPECT_GT(glm::dot(hand->Rotation() * Vec3(0.0f, -1.0f, 0.0f), figure.Forward()), 0.95f)
            << "the fingers point forward";
        const Vec3 item = figure.InverseTransformPoint(hand->TransformPoint(grip->GripPosition));
        EXPECT_GT(item.z, 0.3f) << "the item stands clear of the body";
        EXPECT_GT(item.y - 0.04f, CheckoutStationTemplate::CounterHeight) << "its lower edge above the counter";
        const Vec3 face = glm::inverse(figure.Rotation()) * hand->Rotation() * grip->GripRotation() *
                          Engine::ForwardAxis();
        EXPECT_GT(face.z, 0.85f) << "its face turned to the cashier";
        EXPECT_GT(face.y, 0.2f) << "and tilted back towards the cashier's eye above it";

        paying.CheckoutStage = CustomerCheckoutStage::Completed;
        rig.Update(paying);
        rig.Run(1.0f);
        EXPECT_FLOAT_EQ(reach->Weight(), 0.0f);
        EXPECT_LT(glm::length(figure.InverseTransformPoint(hand->Position()) - down), 0.01f) << "let down again";
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
