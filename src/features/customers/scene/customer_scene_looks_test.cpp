// Seasonal looks and speech bubbles on the headless scene.

#include <gtest/gtest.h>

#include "engine/physics/collider.hpp"
#include "engine/ui/canvas.hpp"
#include "features/customers/scene/customer_scene_for_tests.hpp"
#include "features/customers/scene/rules/customer_bubble_phrases.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;
using Shared::CustomerActivityPhase;
using Shared::CustomerFeedbackReason;
using Testing::Customer;
using Testing::CustomerSceneRig;

// Without ghosts the ghost material stays null, which is how a profile offers pumpkins alone.
// Resolve answers any reason with the same line, so a test can tell a themed phrase from an
// ordinary one by its text.
std::shared_ptr<CustomerSeasonalProfile> Profile(bool ghosts) {
    auto profile = std::make_shared<CustomerSeasonalProfile>();
    profile->HeadTemplate = CustomerCharacterArt::PumpkinHead();
    if (ghosts) {
        profile->GhostMaterial = std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Ghost"), "Ghost");
        profile->GhostMaterial->SetFloat("_Opacity", 0.4f);
        profile->GhostMaterial->SetColor("_Tint", {0.6f, 0.8f, 1.0f, 1.0f});
        profile->GhostMaterial->SetFloat("_ColorRetention", 0.3f);
        profile->GhostMaterial->SetFloat("_RimStrength", 2.0f);
    }
    profile->Resolve = [](CustomerFeedbackReason, int, bool) -> std::optional<std::vector<std::string>> {
        return std::vector<std::string>{"南瓜头想买东西！"};
    };
    return profile;
}

// Seeds whose look roll lies in [from, to).
std::vector<std::uint64_t> SeedsRolling(int from, int to, std::size_t count) {
    std::vector<std::uint64_t> seeds;
    // Seeds are tried upwards from 1, so a range gives the same distinct seeds on each run. The
    // loop ends once count seeds are found, so the range must be one that seeds do roll into.
    for (std::uint64_t seed = 1; seeds.size() < count; ++seed) {
        const int roll = CustomerPresentationSceneRoot::SeasonalRoll(seed);
        if (roll >= from && roll < to) {
            seeds.push_back(seed);
        }
    }
    return seeds;
}

// The event gives pumpkins a share of 10 and ghosts a share of 20, starting at hour 14. Rolls 0 to
// 9 are therefore pumpkins, 10 to 29 ghosts, and 30 upwards stay plain. The second pass has no
// ghost material, and there the ghost rolls must look plain and not fall back to pumpkins.
TEST(CustomerSeasonalLooksTest, LooksShowFromTheStartHourByEachSeedsRollAndGoWhenTheEventIsUnbound) {
    for (const bool ghosts : {true, false}) {
        SCOPED_TRACE(ghosts);
        CustomerSceneRig rig(true, true);
        rig.Settings.SeasonalProfile = Profile(ghosts);
        rig.Bind();
        const auto pumpkin = SeedsRolling(0, 10, 2);
        const auto ghost = SeedsRolling(10, 30, 2);
        const auto plain = SeedsRolling(30, 100, 2);
        std::vector<Shared::CustomerEntityStateDto> customers;
        int plan = 0;
        // The order fixes the indices used below: customers 0 and 1 roll pumpkin, 2 and 3 ghost, 4
        // and 5 plain.
        for (const auto* seeds : {&pumpkin, &ghost, &plain}) {
            for (const auto seed : *seeds) {
                customers.push_back(Customer(plan++, seed, CustomerActivityPhase::GoingToShelf, {1.0f, 0.0f, 1.0f}));
                rig.Enter(customers.back());
            }
        }
        // The street's passers-by, one of each roll, wear the same looks by the same rule.
        const std::uint64_t passerSeeds[] = {pumpkin[0], ghost[0], plain[0]};
        for (int i = 0; i < 3; ++i) {
            rig.AddPedestrian("pedestrian." + std::to_string(i), passerSeeds[i],
                              {2.0f * static_cast<float>(i), 0.0f, -12.0f});
        }
        const auto looks = [&](const Shared::CustomerEntityStateDto& state) {
            const auto* view = rig.Root->FindView(state.EntityId);
            return std::pair{view->Pumpkin.IsAlive(), view->Ghost.IsAlive()};
        };
        const auto passerLooks = [&](int i) {
            const auto walker = rig.Street->TryGetWalker("pedestrian." + std::to_string(i));
            // A missing walker gives true for both looks, a pair that none of the checks expects,
            // so its absence fails the comparison and cannot pass as a plain look.
            return walker ? std::pair{walker->Pumpkin != nullptr, walker->Ghost != nullptr} : std::pair{true, true};
        };
        rig.Root->SetSeasonalEvent("halloween-1", 14, 10, 20);
        // One hour early: the event is set, but neither customers nor passers-by may show it yet.
        rig.Root->SetSeasonalHour(13.0f);
        rig.Frame();
        for (const auto& state : customers) {
            EXPECT_EQ(looks(state), std::pair(false, false)) << "not before 14:00";
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(passerLooks(i), std::pair(false, false)) << "not on the street either, passer-by " << i;
        }
        rig.Root->SetSeasonalHour(14.0f);
        rig.Frame();
        for (std::size_t i = 0; i < customers.size(); ++i) {
            SCOPED_TRACE(i);
            const bool isPumpkin = i < 2;
            // With shares 10 and 20 a roll of 15 is a ghost, but only in the pass whose profile
            // has a ghost material.
            const bool isGhost = i >= 2 && i < 4 && ghosts;
            EXPECT_EQ(looks(customers[i]), std::pair(isPumpkin, isGhost));
        }
        EXPECT_EQ(passerLooks(0), std::pair(true, false));
        EXPECT_EQ(passerLooks(1), std::pair(false, ghosts));
        EXPECT_EQ(passerLooks(2), std::pair(false, false));
        const auto* head = rig.Root->FindView(customers[0].EntityId)->Pumpkin.Get();
        ASSERT_NE(head, nullptr);
        EXPECT_NE(head->Pumpkin(), nullptr);

        // A retiring customer keeps following the looks.
        rig.Depart(customers[0]);
        // No frame runs after the departure, so the view must already be among the retiring ones
        // once the commits are applied, with its pumpkin still on.
        ASSERT_NE(rig.Root->FindRetiring(customers[0].EntityId), nullptr);
        EXPECT_TRUE(rig.Root->FindRetiring(customers[0].EntityId)->Pumpkin.IsAlive());

        rig.Root->SetSeasonalEvent("", 14, 10, 20);  // seasonal events unbound
        rig.Frame();
        // Starts at 1 because customer 0 is no longer active; its retiring view is checked on its
        // own below.
        for (std::size_t i = 1; i < customers.size(); ++i) {
            EXPECT_EQ(looks(customers[i]), std::pair(false, false)) << i;
        }
        EXPECT_FALSE(rig.Root->FindRetiring(customers[0].EntityId)->Pumpkin.IsAlive());
        // Searches the whole engine, so a look left behind on a street figure or a retiring
        // customer is caught too.
        EXPECT_TRUE(rig.Engine.FindComponents<CustomerPumpkinHead>().empty());
        EXPECT_TRUE(rig.Engine.FindComponents<CustomerGhostAppearance>().empty());
    }
}

// A passer-by whose head is being replaced as it is admitted: the customer takes the head that stays, never the
// one taken off in the same frame, and wears exactly one.
TEST(CustomerSeasonalLooksTest, AnAdmittedPasserByKeepsTheHeadThatStaysNotTheOneTakenOff) {
    CustomerSceneRig rig(true, true);
    rig.Camera->GetTransform().SetPosition({0.0f, 1.6f, -20.0f});  // the street in view
    rig.Settings.SeasonalProfile = Profile(false);
    rig.Bind();
    // Any roll below 10 wears a pumpkin under the shares set below, on the street and as a
    // customer alike.
    const auto seed = SeedsRolling(0, 10, 1).front();
    rig.AddPedestrian("pedestrian.1", seed, {3.0f, 0.0f, -12.0f});
    rig.Root->SetSeasonalEvent("halloween-1", 14, 10, 20);
    rig.Root->SetSeasonalHour(14.0f);
    rig.Frame();
    Engine::SceneObject* figure = nullptr;
    ASSERT_TRUE(rig.Street->TryGetCharacter("pedestrian.1", figure));
    // One head must be on before the swap, or the checks below would not show a replacement.
    ASSERT_EQ(figure->GetComponents<CustomerPumpkinHead>().size(), 1u);

    // Another head template on the street this frame: its head is taken off and a new one put on, and the
    // customers' refresh puts the profile's back before the admission, each old head dying at the frame's end.
    auto other = std::make_shared<CustomerSeasonalProfile>(*rig.Settings.SeasonalProfile);
    other->HeadTemplate = std::make_shared<Engine::ObjectTemplate>(
        "Other Pumpkin", [](Engine::SceneObject& object) { object.CreateChild("Other Pumpkin Mesh"); });
    rig.Street->SetSeasonalAppearance(other, true, 10, 20);
    rig.RemovePedestrian("pedestrian.1");
    auto taken = Customer(0, seed, CustomerActivityPhase::Entering, {0.0f, 0.0f, -2.0f});
    // The origin names the pedestrian and repeats its seed and place in millimetres: (3, 0, -12)
    // metres becomes 3000, 0, -12000. The customer can then take over the passer-by's figure,
    // which is checked by pointer below.
    taken.AdmissionOrigin = Shared::CustomerAdmissionOriginDto{"pedestrian.1", seed, 3000, 0, -12000};
    rig.Enter(taken);
    // The first frame covers the swap and the admission. The later ones show that the customer
    // does not lose its head afterwards, when the heads taken off are gone.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        rig.Frame();
        const auto* view = rig.Root->FindView(taken.EntityId);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->Transform.Get(), figure) << "the passer-by's own figure";
        const auto heads = figure->GetComponents<CustomerPumpkinHead>();
        ASSERT_EQ(heads.size(), 1u) << "one head on the figure";
        // Comparing pointers matters here: a customer holding the removed head would still pass
        // the count of one above.
        EXPECT_EQ(view->Pumpkin.Get(), heads.front()) << "the customer's own head is the living one";
        EXPECT_TRUE(heads.front()->IsVisible());
    }
}

TEST(CustomerSeasonalLooksTest, APumpkinHeadedCustomerUsesTheThemedLinesAndWobblesWhenHit) {
    CustomerSceneRig rig;
    rig.Settings.SeasonalProfile = Profile(false);
    rig.Bind();
    // A pumpkin share of 100 and a ghost share of 0 give the customer a pumpkin whatever its seed
    // rolls.
    rig.Root->SetSeasonalEvent("halloween-1", 14, 100, 0);
    rig.Root->SetSeasonalHour(15.0f);
    auto customer = Customer(0, 3, CustomerActivityPhase::GoingToShelf, {0.0f, 0.0f, 0.0f});
    rig.Enter(customer);
    rig.Run(1.5f);  // the pumpkin grows in 1.2 s
    const auto* view = rig.Root->FindView(customer.EntityId);
    ASSERT_TRUE(view->Pumpkin.IsAlive());
    EXPECT_TRUE(view->Pumpkin->IsVisible());
    const auto lines = rig.Root->SeasonalPhrases(customer.EntityId, CustomerFeedbackReason::OutOfStock, 0, false);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->front(), "南瓜头想买东西！");
    // An id without a customer gets no themed lines, even while the event is on.
    EXPECT_FALSE(rig.Root->SeasonalPhrases("customer-unknown", CustomerFeedbackReason::OutOfStock, 0, false));

    // Asking for the phrases directly is not enough; this sends a complaint through the replica
    // and checks that the bubble picks the themed line.
    customer.Feedback = CustomerFeedbackReason::OutOfStock;
    rig.Update(customer);
    rig.Frame();
    ASSERT_NE(rig.Root->Bubbles()->ViewOf(customer.EntityId), nullptr);
    EXPECT_EQ(rig.Root->Bubbles()->ViewOf(customer.EntityId)->Text(), "南瓜头想买东西！");

    // Taken before the hit, as the rotation that the wobble is measured against.
    const auto rest = view->Pumpkin->Pumpkin()->GetTransform().LocalRotation();
    customer.IsInterrupted = true;
    customer.HitSequence = 1;
    customer.Feedback = CustomerFeedbackReason::Attacked;
    rig.Update(customer);
    float wobble = 0.0f;
    // Fifteen frames are half a second. The largest angle is kept because a swing passes through
    // its rest position, where a single sample could read nearly zero.
    for (int frame = 0; frame < 15; ++frame) {
        rig.Frame();
        wobble = std::max(wobble, Engine::Angle(view->Pumpkin->Pumpkin()->GetTransform().LocalRotation(), rest));
    }
    EXPECT_GT(wobble, 3.0f) << "the pumpkin wobbles";
    // The hit also interrupts the customer, so it must not be walking while the pumpkin swings.
    EXPECT_FALSE(view->Moving);
}

// Each test gets a fresh host rig without a street, already bound, so changes to rig.Settings in a
// test body come too late for Configure.
class CustomerSceneBubblesTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.Camera->GetTransform().SetPosition({0.0f, 1.6f, -6.0f});
        rig.Bind();
    }
    CustomerSceneRig rig;
};

TEST_F(CustomerSceneBubblesTest, ACustomersComplaintShowsOverItsHeadFacingTheCameraAndFadesWithDistance) {
    auto near = Customer(0, 5, CustomerActivityPhase::Browsing, {0.0f, 0.0f, -2.0f});
    near.Feedback = CustomerFeedbackReason::OutOfStock;
    auto far = Customer(1, 10, CustomerActivityPhase::Browsing, {5.0f, 0.0f, 3.6f});
    far.Feedback = CustomerFeedbackReason::PriceRejected;
    rig.Enter(near);
    rig.Enter(far);
    // Nine frames, by which time the bubble must have reached full alpha.
    rig.Run(0.3f);
    auto* bubble = rig.Root->Bubbles()->ViewOf(near.EntityId);
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->Object().ActiveSelf());
    EXPECT_EQ(bubble->Text(), CustomerBubblePhrases::Lines(CustomerFeedbackReason::OutOfStock)[0]);
    EXPECT_EQ(bubble->Label()->ProcessedText(), "想买的商品没货了。 <sprite name=\"sad\" tint=0>");
    EXPECT_EQ(bubble->Object().Parent(), rig.Root->FindView(near.EntityId)->Transform.Get());
    // The bubble hangs 2.05 m above the customer's position, to within a millimetre.
    const Vec3 over = rig.PositionOf(near.EntityId) + Vec3(0.0f, 2.05f, 0.0f);
    EXPECT_LT(glm::length(bubble->Object().GetTransform().Position() - over), 1e-3f);
    // The bubble shares the camera's forward direction and is not aimed at the camera's position.
    // A dot product above 0.9999 allows less than one degree between them.
    EXPECT_GT(glm::dot(bubble->Object().GetTransform().Forward(), rig.Camera->GetTransform().Forward()), 0.9999f);
    EXPECT_FLOAT_EQ(bubble->Alpha(), 1.0f);
    ASSERT_NE(bubble->Object().GetComponent<Engine::Canvas>(), nullptr);

    auto* farBubble = rig.Root->Bubbles()->ViewOf(far.EntityId);
    ASSERT_NE(farBubble, nullptr);
    const float distance = glm::length(rig.PositionOf(far.EntityId) - rig.Camera->GetTransform().Position());
    // Visibility falls in a straight line from 1 at 7 m to 0 at 13 m, measured to the customer's
    // position and not to the bubble. At the target (5, 0, 3.6) the camera is about 10.94 m away,
    // which gives about 0.34.
    EXPECT_NEAR(farBubble->Visibility(), (13.0f - distance) / 6.0f, 1e-3f);
}

TEST_F(CustomerSceneBubblesTest, AShelfBetweenCameraAndBubbleHidesItAfterAMomentAndItComesBackInTime) {
    auto customer = Customer(0, 5, CustomerActivityPhase::Browsing, {0.0f, 0.0f, 0.0f});
    customer.Feedback = CustomerFeedbackReason::DirtyStore;
    rig.Enter(customer);
    rig.Run(0.2f);
    auto* bubble = rig.Root->Bubbles()->ViewOf(customer.EntityId);
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->Object().ActiveSelf());
    auto& shelf = rig.Engine.CreateObject("Shelf");
    // The box spans heights 1 to 4 m at z = -3. A line from the camera at height 1.6 to a bubble
    // at height 2.05 above the origin crosses there at about 1.83 m, so the shelf blocks it.
    shelf.GetTransform().SetPosition({0.0f, 2.5f, -3.0f});
    auto& box = shelf.AddComponent<Engine::Physics::BoxCollider>();
    box.SetSize({3.0f, 3.0f, 0.5f});
    rig.Run(0.1f);
    EXPECT_TRUE(bubble->Object().ActiveSelf()) << "blocked for less than 0.2 s";
    // This brings the blocked time to about 0.3 s, past the 0.2 s limit.
    rig.Run(0.2f);
    EXPECT_FALSE(bubble->Object().ActiveSelf());
    // About 0.5 s have passed since the customer entered, so the bubble still has time left and
    // must return once the view is free.
    shelf.SetActive(false);
    rig.Run(0.1f);
    EXPECT_TRUE(bubble->Object().ActiveSelf()) << "within its 3.4 s";
}

TEST_F(CustomerSceneBubblesTest, CustomersFirstSeenInASnapshotStaySilentAndACulledCustomerShowsNoBubble) {
    auto customer = Customer(0, 5, CustomerActivityPhase::WaitingForCheckout, {0.0f, 0.0f, 0.0f});
    customer.CheckoutStationId.clear();
    customer.Feedback = CustomerFeedbackReason::NoCheckout;
    rig.Snapshot({customer}, 3);
    // Two hundred coarse frames give an old complaint ample time to appear if it were going to.
    rig.Run(20.0f, 0.1f);
    EXPECT_EQ(rig.Root->Bubbles()->ViewOf(customer.EntityId), nullptr) << "its old complaint is not replayed";

    customer.Feedback = CustomerFeedbackReason::Impatient;
    // Set before the update, so the new complaint arrives while its speaker is already culled.
    rig.Player.Near = false;
    rig.Update(customer);
    rig.Run(0.2f);
    const auto* bubble = rig.Root->Bubbles()->ViewOf(customer.EntityId);
    // Both outcomes are accepted: no bubble made at all, or one that is kept inactive.
    EXPECT_TRUE(bubble == nullptr || !bubble->Object().ActiveSelf()) << "a culled speaker shows nothing";
    // No further update is sent, so the bubble that appears now must come from the complaint made
    // while the customer was culled.
    rig.Player.Near = true;
    rig.Run(0.2f);
    bubble = rig.Root->Bubbles()->ViewOf(customer.EntityId);
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->Object().ActiveSelf());

    // Other features' reactions and pedestrians' hits speak through the same bubbles.
    auto& pedestrian = rig.Engine.CreateObject("Pedestrian[pedestrian.7]");
    pedestrian.GetTransform().SetPosition({3.0f, 0.0f, 0.0f});
    auto& recruit = rig.Engine.CreateObject("Pedestrian[pedestrian.8]");
    recruit.GetTransform().SetPosition({-3.0f, 0.0f, 0.0f});
    Shared::StreetPedestrianState hit;
    hit.Id = "pedestrian.7";
    hit.VisualSeed = 2;
    hit.Interrupted = true;
    hit.Hit = 1;
    rig.Root->PresentPedestrianFeedback(hit, &pedestrian, false);
    rig.Root->PresentExternalReaction("pedestrian.8", "谢谢你的传单！", &recruit);
    rig.Run(0.2f);
    ASSERT_NE(rig.Root->Bubbles()->ViewOf("pedestrian.8"), nullptr);
    EXPECT_EQ(rig.Root->Bubbles()->ViewOf("pedestrian.8")->Text(), "谢谢你的传单！");
    ASSERT_NE(rig.Root->Bubbles()->ViewOf("pedestrian.7"), nullptr);
    rig.Root->RemovePedestrianFeedback("pedestrian.7");
    // No frame runs in between, so the removal must take effect at once.
    EXPECT_EQ(rig.Root->Bubbles()->ViewOf("pedestrian.7"), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
