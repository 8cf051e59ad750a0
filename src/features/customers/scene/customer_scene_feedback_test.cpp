// The customers' one-line feedback panel fed by their speech bubbles.

#include <gtest/gtest.h>

#include "engine/ui/text_label.hpp"
#include "features/customers/scene/customer_feedback_view.hpp"
#include "features/customers/scene/customer_scene_for_tests.hpp"
#include "features/customers/scene/rules/customer_bubble_phrases.hpp"
#include "features/customers/scene/rules/customer_bubble_schedule.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Shared::CustomerActivityPhase;
using Shared::CustomerFeedbackReason;
using Testing::Customer;
using Testing::CustomerSceneRig;

// Only the tag itself is cut, so the spaces on both sides of one in mid-line stay and two remain,
// while a space left at the end is trimmed. A line that is just a tag becomes empty, and a tag
// without its closing bracket is kept as text.
TEST(CustomerFeedbackPanel, ALinesIconTagsAreLeftOutAndItsEndsTrimmed) {
    const struct {
        const char* Line;
        const char* Shown;
    } cases[] = {
        {"想买的商品没货了。 <sprite=3>", "想买的商品没货了。"},
        {"这件还没标价。 <sprite=5> 真的", "这件还没标价。  真的"},
        {"<sprite=1>", ""},
        {"谢谢，我去店里看看。", "谢谢，我去店里看看。"},
        {"坏的 <sprite=1", "坏的 <sprite=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CustomerFeedbackView::PanelText(c.Line), c.Shown) << c.Line;
    }
}

TEST(CustomerFeedbackPanel, EachLineABubbleShowsIsOnThePanelForTheBubblesTimeFlyerRepliesToo) {
    CustomerSceneRig rig;
    rig.Camera->GetTransform().SetPosition({0.0f, 1.6f, -6.0f});
    auto& object = rig.Engine.CreateObject("Feedback");
    auto& frame = object.CreateChild("Frame");
    auto& label = frame.AddComponent<Engine::TextLabel>();
    auto& panel = object.AddComponent<CustomerFeedbackView>();
    panel.SetMessageText(&label);
    // The frame is a child of the object that holds the view, so hiding it leaves the view's own
    // object active.
    panel.SetFrame(&frame);
    panel.SetLead("顾客：");
    // The panel is handed over before Bind, and the check after it expects the frame to be hidden
    // already.
    rig.Root->SetFeedbackPanel(&panel);
    rig.Bind();
    EXPECT_FALSE(frame.ActiveSelf()) << "empty and hidden until someone speaks";

    auto customer = Customer(0, 5, CustomerActivityPhase::Browsing, {0.0f, 0.0f, -2.0f});
    customer.Feedback = CustomerFeedbackReason::OutOfStock;
    rig.Enter(customer);
    rig.Run(0.3f);
    ASSERT_NE(rig.Root->Bubbles()->ViewOf(customer.EntityId), nullptr);
    // The lead is put in front after the line has been cleaned. The expected line is the first
    // phrase for this reason.
    EXPECT_EQ(label.Text(), "顾客：" + CustomerFeedbackView::PanelText(
                                          CustomerBubblePhrases::Lines(CustomerFeedbackReason::OutOfStock)[0]));
    EXPECT_TRUE(frame.ActiveSelf());
    // The bubble appeared within the 0.3 already run, so a full duration plus 0.2 surely goes past
    // its end.
    rig.Run(CustomerBubbleSchedule::Duration + 0.2f);
    EXPECT_EQ(label.Text(), "");
    EXPECT_FALSE(frame.ActiveSelf()) << "the line's time is up";

    // The reply a customer gives a flyer, as the flyers' presentation shows it.
    auto* body = rig.Root->FindView(customer.EntityId)->Transform.Get();
    // This line comes without a feedback reason on the customer and still has to reach the panel
    // with the same lead.
    rig.Root->PresentExternalReaction(customer.EntityId, "谢谢，我去店里看看。", body);
    rig.Run(0.2f);
    EXPECT_EQ(label.Text(), "顾客：谢谢，我去店里看看。");
    EXPECT_TRUE(frame.ActiveSelf());

    // The line was still showing just before, and no frame runs after this call, so Unbind itself
    // has to clear the panel.
    rig.Root->Unbind();
    EXPECT_EQ(label.Text(), "");
    EXPECT_FALSE(frame.ActiveSelf()) << "a store left shows no line";
}

TEST(CustomerBubbleCamera, ACameraThePlayerGetsAfterTheBindingIsTakenWithoutAnotherSignal) {
    CustomerSceneRig rig;
    rig.Camera->GetTransform().SetPosition({0.0f, 1.6f, -6.0f});
    // Cleared before Bind, so the binding finds no camera to keep.
    rig.Player.Camera = nullptr;  // the window's player has no view yet
    rig.Bind();
    auto customer = Customer(0, 5, CustomerActivityPhase::Browsing, {0.0f, 0.0f, -2.0f});
    customer.Feedback = CustomerFeedbackReason::OutOfStock;
    rig.Enter(customer);
    rig.Run(0.2f);
    EXPECT_EQ(rig.Root->Bubbles()->ViewOf(customer.EntityId), nullptr) << "nobody to see it";
    rig.Player.Camera = rig.Camera;  // its view comes, with no signal of it
    // The customer is not sent again, so the waiting feedback has to survive and the camera be
    // looked up anew while frames run.
    rig.Run(0.3f);
    auto* bubble = rig.Root->Bubbles()->ViewOf(customer.EntityId);
    ASSERT_NE(bubble, nullptr) << "the bubble shows once the camera is there";
    EXPECT_TRUE(bubble->Object().ActiveSelf());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
