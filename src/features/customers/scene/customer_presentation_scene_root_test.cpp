/*
 * Drives the customer scene root through a test rig: settings are changed first, then Bind
 * connects the root to a replica and a player, customer states are committed with Enter, Update,
 * Depart or Snapshot, and Frame or Run moves time on. A commit reaches the root at once, so checks
 * placed directly after it see what its handler did, while walking, turning and handovers from the
 * street need frames. The rig's first flag chooses host or guest and the second adds a street.
 * Hosts are steered through the agents of the rig's navigation, guests through motion poses passed
 * to ReceiveMotion or carried in a snapshot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/customers/scene/customer_animator_states.hpp"
#include "features/customers/scene/customer_scene_for_tests.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;
using Shared::CustomerActivityPhase;
using Shared::CustomerEntityStateDto;
using Testing::Customer;
using Testing::CustomerSceneRig;

// Distance on the ground plane: both heights are dropped, so a difference in y between a character
// and its target does not count against the tolerances below.
float Flat(Vec3 a, Vec3 b) { return glm::length(Vec3(a.x - b.x, 0.0f, a.z - b.z)); }

// Each case spoils one setting on a fresh rig, so the message belongs to that gap alone. The spawn
// and entry cases share one message because either missing point is refused by the same check.
TEST(CustomerPresentationBindingTest, BindingRefusesAMissingPartOrConfigurationAndBindsOnce) {
    struct Case {
        const char* Name;
        // Runs before Bind, since Bind is where the settings are checked.
        std::function<void(CustomerSceneRig&)> Break;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"catalog", [](CustomerSceneRig& rig) { rig.Settings.VisualCatalog = nullptr; },
         "Customer presentation requires a visual catalog."},
        {"characters",
         [](CustomerSceneRig& rig) {
             rig.Settings.VisualCatalog = std::make_shared<CustomerVisualCatalog>(
                 std::vector<std::shared_ptr<const Engine::ObjectTemplate>>{}, nullptr, nullptr);
         },
         "Customer visual catalog contains no characters."},
        {"spawn", [](CustomerSceneRig& rig) { rig.Settings.SpawnPoint = nullptr; },
         "Customer presentation requires spawn and entry points."},
        {"entry", [](CustomerSceneRig& rig) { rig.Settings.EntryPoint = nullptr; },
         "Customer presentation requires spawn and entry points."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CustomerSceneRig rig;
        c.Break(rig);
        try {
            rig.Bind();
            // Reached when Bind accepts the broken settings. An exception of another type is not
            // caught here and fails the test by itself.
            ADD_FAILURE() << "bound";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
        // A refused Bind must leave the root unbound, because a half-bound root would turn down
        // the next attempt as already bound.
        EXPECT_FALSE(rig.Root->IsBound());
    }
    CustomerSceneRig rig;
    // Both null arguments are tried on the rig that binds successfully two lines later, which also
    // proves that a refused attempt leaves nothing behind that blocks a good one.
    EXPECT_THROW(rig.Root->Bind(nullptr, &rig.Player, true), Foundation::ArgumentNullError);
    EXPECT_THROW(rig.Root->Bind(rig.Replica, nullptr, true), Foundation::ArgumentNullError);
    rig.Bind();
    EXPECT_THROW(rig.Bind(), Foundation::InvalidOperationError);
    rig.Root->Unbind();
    rig.Root->Unbind();  // harmless
    // Binding again after Unbind has to work on the same root, so Unbind must clear the state that
    // makes a second Bind throw.
    EXPECT_NO_THROW(rig.Bind());
}

TEST(CustomerPresentationTest, AnAdmittedCustomerIsACharacterNamedAfterItsIdWithTheCatalogsLook) {
    CustomerSceneRig rig;
    rig.Bind();
    // The second argument is the visual seed. With six characters, seed 6 gives 6 % 6 = 0 and seed
    // 7 gives 7 % 6 = 1, which the shirt checks at the end rely on.
    const auto entering = Customer(0, 6, CustomerActivityPhase::Entering, {0.0f, 0.0f, -2.0f});
    const auto shopping = Customer(1, 7, CustomerActivityPhase::GoingToShelf, {2.0f, 0.0f, 3.0f});
    rig.Enter(entering);
    rig.Enter(shopping);
    ASSERT_EQ(rig.Root->ActiveViewCount(), 2u);

    Engine::SceneObject* root = nullptr;
    Engine::Animation::Animator* animator = nullptr;
    ASSERT_TRUE(rig.Root->TryGetCharacter(entering.EntityId, root, animator));
    EXPECT_EQ(root->Name(), "Customer[" + entering.EntityId + "]");
    EXPECT_EQ(root->Parent(), rig.RootObject);
    ASSERT_NE(root->FindChild("Visual"), nullptr);
    ASSERT_NE(animator, nullptr);
    // The animator sits on the Visual child while the root object carries the name and the
    // position, so code that needs the animator must not look for it on the root.
    EXPECT_EQ(&animator->Object(), root->FindChild("Visual"));
    EXPECT_EQ(animator->CullingMode(), Engine::Animation::AnimatorCullingMode::CullCompletely);
    EXPECT_EQ(animator->Controller(), CustomerCharacterArt::LocomotionController());
    // No frame has run yet, so the walking parameters are already set at admission and the
    // character does not stand idle in its first drawn frame.
    EXPECT_TRUE(animator->GetBool(Engine::Animation::Animator::Hash("IsMoving")));
    EXPECT_FLOAT_EQ(animator->GetFloat(Engine::Animation::Animator::Hash("MoveY")), 1.0f);
    EXPECT_NE(rig.Root->TryGetRightHand(entering.EntityId), nullptr);
    // Exact equality holds because no frame has moved the character. An Entering customer starts
    // at the spawn point and walks in, unlike the shopping one below.
    EXPECT_EQ(rig.PositionOf(entering.EntityId), rig.Spawn->GetTransform().Position());
    EXPECT_EQ(rig.PositionOf(shopping.EntityId), Vec3(2.0f, 0.0f, 3.0f)) << "a later phase starts at its target";

    // The visual seed picks the character: seeds 6 and 7 of six palettes are the first and second.
    const auto* visual = root->FindChild("Visual");
    EXPECT_EQ(visual->FindChild("Body")->GetComponent<Engine::SkinnedMeshRenderer>()->SharedMaterials()[1]->Name(),
              CustomerCharacterArt::Palettes()[0].Name + " Shirt");
    rig.Root->TryGetCharacter(shopping.EntityId, root, animator);
    EXPECT_EQ(root->FindChild("Visual/Body")->GetComponent<Engine::SkinnedMeshRenderer>()->SharedMaterials()[1]->Name(),
              CustomerCharacterArt::Palettes()[1].Name + " Shirt");
    EXPECT_FALSE(rig.Root->TryGetCharacter("customer-unknown", root, animator));
}

// A handover needs the pedestrian's id and its seed to match. The first customer matches both
// (pedestrian.1, 42), the second names pedestrian.2 with seed 99 although that pedestrian has 43,
// so it gets a figure of its own.
TEST(CustomerPresentationTest, APedestrianTurnedCustomerKeepsItsFigureAndPlaceFromTheNextFrame) {
    CustomerSceneRig rig(true, true);
    rig.Camera->GetTransform().SetPosition({0.0f, 1.6f, -20.0f});  // the street in view
    rig.Bind();
    rig.AddPedestrian("pedestrian.1", 42, {3.0f, 0.0f, -12.0f});
    rig.AddPedestrian("pedestrian.2", 43, {5.0f, 0.0f, -12.0f});
    rig.Frame();
    Engine::SceneObject* figure = nullptr;
    ASSERT_TRUE(rig.Street->TryGetCharacter("pedestrian.1", figure));
    // Copied now, because the figure is renamed, moved to another parent and walked on once the
    // customer owns it.
    const Vec3 where = figure->GetTransform().Position();
    rig.RemovePedestrian("pedestrian.1");
    rig.RemovePedestrian("pedestrian.2");

    auto taken = Customer(0, 42, CustomerActivityPhase::Entering, {0.0f, 0.0f, -2.0f});
    // Origins are in millimetres: 3000, 0, -12000 is the point (3, 0, -12) where the pedestrian
    // was added.
    taken.AdmissionOrigin = Shared::CustomerAdmissionOriginDto{"pedestrian.1", 42, 3000, 0, -12000};
    auto mismatched = Customer(1, 44, CustomerActivityPhase::Entering, {0.0f, 0.0f, -2.0f});
    // The origin (5.5, -11) lies about 1.1 m from the pedestrian's own place (5, -12), so the 0.1
    // m check below can tell a figure placed at the origin from one placed at the pedestrian.
    mismatched.AdmissionOrigin = Shared::CustomerAdmissionOriginDto{"pedestrian.2", 99, 5500, 0, -11000};
    rig.Enter(taken);
    rig.Enter(mismatched);
    EXPECT_TRUE(rig.Root->IsAdmissionPending(taken.EntityId));
    EXPECT_EQ(rig.Root->FindView(taken.EntityId), nullptr) << "shown one frame later";

    rig.Frame();
    Engine::SceneObject* root = nullptr;
    Engine::Animation::Animator* animator = nullptr;
    ASSERT_TRUE(rig.Root->TryGetCharacter(taken.EntityId, root, animator));
    EXPECT_EQ(root, figure) << "the pedestrian's own object";
    EXPECT_EQ(root->Name(), "Customer[" + taken.EntityId + "]");
    EXPECT_EQ(root->Parent(), rig.RootObject);
    // The frame that completes the admission may also move the character a little, hence a
    // tolerance instead of equality.
    EXPECT_LT(Flat(root->GetTransform().Position(), where), 0.1f) << "at the pedestrian's place";
    EXPECT_FALSE(rig.Street->TryGetWalker("pedestrian.1").has_value());

    ASSERT_TRUE(rig.Root->TryGetCharacter(mismatched.EntityId, root, animator));
    EXPECT_NE(root, figure);
    EXPECT_LT(Flat(root->GetTransform().Position(), {5.5f, 0.0f, -11.0f}), 0.1f) << "a new figure at the origin";
    EXPECT_TRUE(rig.Street->TryGetWalker("pedestrian.2").has_value()) << "a seed that differs takes nothing";
}

// Departure moves the view from the active to the retiring list and gives it the street's despawn
// point as target. The character lives on there until it reaches that point, although its customer
// has left the replica.
TEST(CustomerPresentationTest, ADepartedCustomerWalksToTheStreetAndIsGoneWhereNoCameraSeesIt) {
    CustomerSceneRig rig(true, true);
    rig.Bind();
    auto leaving = Customer(0, 8, CustomerActivityPhase::Leaving, {0.0f, 0.0f, -8.0f});
    rig.Enter(leaving);
    rig.Run(0.5f);
    rig.Depart(leaving);
    EXPECT_EQ(rig.Root->ActiveViewCount(), 0u);
    ASSERT_EQ(rig.Root->RetiringViewCount(), 1u);
    const auto* retiring = rig.Root->FindRetiring(leaving.EntityId);
    ASSERT_NE(retiring, nullptr);
    EXPECT_EQ(retiring->Target, rig.StreetDespawn->GetTransform().Position());
    auto* figure = retiring->Transform.Get();
    Engine::SceneObject* root = nullptr;
    Engine::Animation::Animator* animator = nullptr;
    EXPECT_FALSE(rig.Root->TryGetCharacter(leaving.EntityId, root, animator)) << "queries see active characters only";

    // The reference turns empty when the object is destroyed, which ends the loop below. A plain
    // pointer could not be tested for that.
    Engine::ObjectRef<Engine::SceneObject> watched = figure;
    float last = Flat(figure->GetTransform().Position(), rig.StreetDespawn->GetTransform().Position());
    float seconds = 0.0f;
    // The 60 s limit, about 1800 frames of 1/30 s, keeps the test from hanging if the character is
    // not removed.
    while (watched && seconds < 60.0f) {
        // Measured before the frame runs, so after the loop the variable holds the distance at the
        // start of the very frame that destroyed the character, which the 0.35 m check needs.
        const float now = Flat(watched->GetTransform().Position(), rig.StreetDespawn->GetTransform().Position());
        EXPECT_LE(now, last + 1e-3f) << "always toward the exit";
        last = now;
        rig.Frame();
        seconds += 1.0f / 30.0f;
    }
    EXPECT_FALSE(watched.IsAlive());
    EXPECT_LT(last, 0.35f) << "gone at the exit, not before";
    EXPECT_EQ(rig.Root->RetiringViewCount(), 0u);

    // Without a street a departed customer vanishes at once.
    CustomerSceneRig plain;
    plain.Bind();
    plain.Enter(leaving);
    plain.Root->TryGetCharacter(leaving.EntityId, root, animator);
    Engine::ObjectRef<Engine::SceneObject> gone = root;
    plain.Depart(leaving);
    plain.Frame();
    EXPECT_FALSE(gone.IsAlive());
    EXPECT_EQ(plain.Root->RetiringViewCount(), 0u);
}

// The two runs bracket the limit: the character must still exist 29.5 s after departure and be
// gone at 30.5 s. Progress toward the exit restarts no clock here beyond the first half second, as
// the exit cannot be reached.
TEST(CustomerPresentationTest, ARetiringCharacterThatCannotReachTheExitIsGivenUpAfterItsStallLimit) {
    CustomerSceneRig rig(true, true);
    rig.Bind();
    const Vec3 exit = rig.StreetDespawn->GetTransform().Position();
    // Marks the ground within 2 m of the exit as not walkable, so the navigation has no way to
    // bring the agent to its target.
    rig.Navigation.Hole = [exit](Vec3 point) { return Flat(point, exit) < 2.0f; };
    auto leaving = Customer(0, 8, CustomerActivityPhase::Leaving, {0.0f, 0.0f, -8.0f});
    rig.Enter(leaving);
    rig.Depart(leaving);
    // Keeps a reference to the character and not the view pointer, because the root owns the view
    // and frees it when the character is given up.
    Engine::ObjectRef<Engine::SceneObject> watched = rig.Root->FindRetiring(leaving.EntityId)->Transform;
    rig.Run(29.5f, 0.1f);
    EXPECT_TRUE(watched.IsAlive()) << "stalled for less than 30 s";
    rig.Run(1.0f, 0.1f);
    EXPECT_FALSE(watched.IsAlive());
}

// The snapshot must reuse the retiring view. Spawning anew would show the customer twice, once
// walking out and once standing in the shop.
TEST(CustomerPresentationTest, ASnapshotStillListingARetiringCustomerMakesItsCharacterActiveAgain) {
    CustomerSceneRig rig(true, true);
    rig.Bind();
    auto customer = Customer(0, 8, CustomerActivityPhase::Leaving, {0.0f, 0.0f, -8.0f});
    rig.Enter(customer);
    const auto* view = rig.Root->FindView(customer.EntityId);
    Engine::SceneObject* figure = view->Transform.Get();
    rig.Depart(customer);
    ASSERT_EQ(rig.Root->RetiringViewCount(), 1u);
    rig.Snapshot({customer}, 5);
    EXPECT_EQ(rig.Root->RetiringViewCount(), 0u);
    ASSERT_NE(rig.Root->FindView(customer.EntityId), nullptr);
    EXPECT_EQ(rig.Root->FindView(customer.EntityId)->Transform.Get(), figure) << "no second character";
    // Counts bags in the whole scene: a second character would bring its own bag, even if the
    // lookup by id still returned the first figure.
    EXPECT_EQ(rig.Engine.FindComponents<CustomerShoppingBag>().size(), 1u);
}

TEST(CustomerPresentationTest, AResetLetsEveryCharacterWalkOutWithAStreetAndRemovesThemAtOnceWithout) {
    for (const bool street : {true, false}) {
        SCOPED_TRACE(street);
        CustomerSceneRig rig(true, street);
        rig.Bind();
        rig.Enter(Customer(0, 8, CustomerActivityPhase::GoingToShelf, {1.0f, 0.0f, 1.0f}));
        rig.Enter(Customer(1, 9, CustomerActivityPhase::GoingToShelf, {2.0f, 0.0f, 1.0f}));
        // A Reset names no customer, so the commit carries no state and the root has to deal with
        // all the views it holds.
        rig.Commit(Shared::CustomerEntityChangeKind::Reset, std::nullopt);
        EXPECT_EQ(rig.Root->ActiveViewCount(), 0u);
        EXPECT_EQ(rig.Root->RetiringViewCount(), street ? 2u : 0u);
        rig.Frame();
        // No pedestrians were added, so each animator left in the scene belongs to a customer
        // character.
        EXPECT_EQ(rig.Engine.FindComponents<Engine::Animation::Animator>().size(), street ? 2u : 0u);
    }
}

// HasReachedTarget has to combine three things: the character has arrived, the point asked about
// is the one last applied, and no conversation holds the customer. The steps below change one of
// them at a time.
TEST(CustomerPresentationTest, HostCharactersWalkToTheirTargetsAndAnswerTheAuthoritysArrivalQuestion) {
    CustomerSceneRig rig;
    rig.Bind();
    const Vec3 shelf{2.0f, 0.0f, 3.0f};
    auto customer = Customer(0, 8, CustomerActivityPhase::Entering, {0.0f, 0.0f, -2.0f});
    rig.Enter(customer);
    customer.Phase = CustomerActivityPhase::GoingToShelf;
    customer.TargetXMillimeters = 2000;
    customer.TargetZMillimeters = 3000;
    // Sent before any frame has run, so the character sets out for the shelf from the spawn point
    // and not from its first target.
    rig.Update(customer);
    EXPECT_FALSE(rig.Root->HasReachedTarget(customer.EntityId, shelf));
    const auto* view = rig.Root->FindView(customer.EntityId);
    rig.Run(3.0f);
    EXPECT_TRUE(view->Moving) << "halfway";
    EXPECT_GT(Flat(rig.PositionOf(customer.EntityId), shelf), 1.0f);
    rig.Run(10.0f);
    EXPECT_LT(Flat(rig.PositionOf(customer.EntityId), shelf), 0.16f);
    EXPECT_TRUE(view->Arrived);
    EXPECT_FALSE(view->Moving);
    EXPECT_TRUE(rig.Root->HasReachedTarget(customer.EntityId, shelf));
    // 3 mm squared is 0.000009, above SameTargetSquared (0.000004, the square of 2 mm), so this
    // counts as a different target although the customer stands well within arrival distance of
    // it.
    EXPECT_FALSE(rig.Root->HasReachedTarget(customer.EntityId, shelf + Vec3(0.003f, 0.0f, 0.0f)))
        << "another target than the one applied";
    EXPECT_FALSE(rig.Root->HasReachedTarget("customer-unknown", shelf));
    const Vec3 forward = rig.Root->FindView(customer.EntityId)->Transform->GetTransform().Forward();
    // The direction (2, 0, 5) leads from the first target (0, -2) to the shelf (2, 3). The real
    // walk began at the spawn point, so 0.9 leaves room for about 26 degrees.
    EXPECT_GT(glm::dot(forward, glm::normalize(Vec3(2.0f, 0.0f, 5.0f))), 0.9f) << "turned toward its walk";

    // Held in a conversation: no arrival, and the customer turns to its partner.
    const Vec3 partner = shelf + Vec3(-3.0f, 0.0f, 0.0f);
    // The function refers to locals declared after the rig, which are gone before the rig is torn
    // down. It is cleared below once the conversation part is done.
    rig.Root->ConversationLookTarget = [&](std::string_view id) -> std::optional<Vec3> {
        return id == customer.EntityId ? std::optional<Vec3>(partner) : std::nullopt;
    };
    // Asked without a frame in between: the hold takes effect at the question itself, not at the
    // next tick.
    EXPECT_FALSE(rig.Root->HasReachedTarget(customer.EntityId, shelf));
    rig.Run(1.0f);
    // One second is ample, as a half turn at DefaultTurnSpeedDegrees takes 180 / 540 = 0.33 s.
    EXPECT_GT(glm::dot(view->Transform->GetTransform().Forward(), Vec3(-1.0f, 0.0f, 0.0f)), 0.99f);
    rig.Root->ConversationLookTarget = nullptr;
    // True again without a frame, so the conversation only masked the arrival and did not undo it.
    EXPECT_TRUE(rig.Root->HasReachedTarget(customer.EntityId, shelf));

    // Re-applying the same target leaves the customer standing there.
    rig.Update(customer);
    rig.Frame();
    EXPECT_TRUE(view->Arrived);
    EXPECT_FALSE(view->Moving);
    EXPECT_TRUE(rig.Root->HasReachedTarget(customer.EntityId, shelf));
}

TEST(CustomerPresentationTest, ThePhaseDecidesWhereACustomerStandsWalksOrWaits) {
    CustomerSceneRig rig;
    rig.Bind();
    auto browsing = Customer(0, 8, CustomerActivityPhase::Browsing, {3.0f, 0.0f, 3.0f});
    auto waiting = Customer(1, 9, CustomerActivityPhase::WaitingForCheckout, {-3.0f, 0.0f, 3.0f});
    // With no station the customer has no queue slot to hold, and its phase alone must not keep it
    // standing.
    waiting.CheckoutStationId.clear();
    rig.Enter(browsing);
    rig.Enter(waiting);
    // Both start at their targets (a later phase); move the targets to see who walks.
    browsing.TargetXMillimeters = 1000;
    waiting.TargetXMillimeters = -1000;
    rig.Update(browsing);
    rig.Update(waiting);
    rig.Run(4.0f);
    // Exactly zero: a standing customer ignores its changed target altogether, and even a small
    // drift would fail here.
    EXPECT_EQ(Flat(rig.PositionOf(browsing.EntityId), {3.0f, 0.0f, 3.0f}), 0.0f) << "browsing stands";
    EXPECT_TRUE(rig.Root->FindView(browsing.EntityId)->Arrived);
    EXPECT_LT(Flat(rig.PositionOf(waiting.EntityId), {-1.0f, 0.0f, 3.0f}), 0.16f) << "waiting without a station walks";
}

TEST(CustomerPresentationTest, AQueuedCustomerWalksBackToItsSlotWhenPushedAndFacesAhead) {
    CustomerSceneRig rig;
    auto& cashier = rig.Engine.CreateObject("Cashier");
    cashier.GetTransform().SetPosition({0.0f, 0.0f, 6.0f});
    // Belongs to the settings, so it has to be in place before Bind. It serves the station
    // checkout.initial as long as none is registered under that id.
    rig.Settings.CheckoutLookTarget = &cashier;
    rig.Bind();
    auto head = Customer(0, 8, CustomerActivityPhase::GoingToCheckout, {0.0f, 0.0f, 2.0f});
    rig.Enter(head);
    rig.Run(1.0f);
    head.Phase = CustomerActivityPhase::WaitingForCheckout;
    head.QueueIndex = 0;
    rig.Update(head);
    rig.Run(1.0f);
    const auto* view = rig.Root->FindView(head.EntityId);
    ASSERT_TRUE(view->MaintainQueueSlot);
    EXPECT_TRUE(view->Arrived);
    EXPECT_GT(glm::dot(view->Transform->GetTransform().Forward(), Vec3(0.0f, 0.0f, 1.0f)), 0.99f)
        << "the head of checkout.initial faces the root's own look target";

    auto* agent = rig.Navigation.Agents.at(head.EntityId);
    EXPECT_TRUE(agent->Order().KeepQueueSlot) << "the slot is the walking's to keep";
    // Moves the agent 0.5 m sideways, well beyond DefaultArrivalDistance (0.08 m), while its order
    // stays the same. Arrived must therefore be taken back from the agent's position and not only
    // on a new commit.
    agent->Place({0.5f, 0.0f, 2.0f});
    rig.Frame();
    EXPECT_FALSE(view->Arrived) << "pushed out of its slot";
    rig.Run(2.0f);
    EXPECT_TRUE(view->Arrived) << "walked back into the slot";
    EXPECT_LT(Flat(rig.PositionOf(head.EntityId), {0.0f, 0.0f, 2.0f}), 0.16f);

    // The second in the queue faces the registered queue point ahead of it.
    auto& slot0 = rig.Engine.CreateObject("Slot 0");
    slot0.GetTransform().SetPosition({4.0f, 0.0f, 2.0f});
    rig.Root->SetCheckoutLookTarget("checkout.initial", &cashier, {&slot0});
    // Looking from (4, 0) to the slot point (4, 2) gives a forward z of 1, while looking at the
    // cashier at (0, 6) would give 6 / 7.2 = 0.83. The 0.99 limit therefore proves that index 1
    // looks at queue point 0.
    auto second = Customer(1, 9, CustomerActivityPhase::WaitingForCheckout, {4.0f, 0.0f, 0.0f});
    second.QueueIndex = 1;
    rig.Enter(second);
    rig.Run(0.5f);
    EXPECT_GT(
        glm::dot(rig.Root->FindView(second.EntityId)->Transform->GetTransform().Forward(), Vec3(0.0f, 0.0f, 1.0f)),
        0.99f);
}

// On the host the agent owns the position and the character copies it. Any relocation by the
// navigation must show up without a new commit, and a hold must reach the agent through its order.
TEST(CustomerPresentationTest, ACharacterFollowsItsAgentWhereverTheWalkingPutsItAndStandsWhileHeld) {
    CustomerSceneRig rig;
    rig.Bind();
    auto customer = Customer(0, 8, CustomerActivityPhase::GoingToShelf, {0.0f, 0.0f, 0.0f});
    rig.Enter(customer);
    customer.TargetXMillimeters = 4000;
    rig.Update(customer);
    rig.Run(1.0f);
    auto* agent = rig.Navigation.Agents.at(customer.EntityId);
    const auto* view = rig.Root->FindView(customer.EntityId);
    EXPECT_TRUE(view->Moving);

    // Recovered or relocated by the walking: the character is where the agent is from the next frame.
    agent->Place({1.0f, 0.0f, 2.0f});
    rig.Frame();
    // The agent may walk on during the same frame, so the character is allowed 5 cm from the place
    // it was put.
    EXPECT_LT(Flat(rig.PositionOf(customer.EntityId), {1.0f, 0.0f, 2.0f}), 0.05f);

    // Knocked down: the agent is held and the character stands.
    customer.IsInterrupted = true;
    customer.HitSequence = 1;
    rig.Update(customer);
    // Checked before any frame: the handler passes the hold on at once, so the agent takes no
    // further step after the knockdown.
    EXPECT_TRUE(agent->Order().Held);
    const Vec3 down = rig.PositionOf(customer.EntityId);
    rig.Run(1.0f);
    EXPECT_FALSE(view->Moving);
    EXPECT_LT(Flat(rig.PositionOf(customer.EntityId), down), 0.01f);

    customer.IsInterrupted = false;
    rig.Update(customer);
    EXPECT_FALSE(agent->Order().Held);
    // From about (1, 2) to (4, 0) is 3.6 m, walked with the target given before the knockdown.
    // Lifting the hold must resume that order, since no new target is sent.
    rig.Run(5.0f);
    EXPECT_LT(Flat(rig.PositionOf(customer.EntityId), {4.0f, 0.0f, 0.0f}), 0.16f) << "walks on";
    EXPECT_TRUE(rig.Root->HasReachedTarget(customer.EntityId, {4.0f, 0.0f, 0.0f}));
}

TEST(CustomerPresentationTest, AnInspectingCustomerFacesItsShelfLaneOnceArrived) {
    CustomerSceneRig rig;
    auto& laneObject = rig.Engine.CreateObject("Lane");
    laneObject.GetTransform().SetPosition({6.0f, 1.0f, 2.0f});
    laneObject.AddComponent<Inventory::Client::ShelfLanePresentation>();
    auto& lane = laneObject.AddComponent<Inventory::Client::ShelfLaneEntity>();
    std::vector<std::string> asked;
    rig.Root->ShelfResolver = [&](std::string_view shelf, std::string_view laneId) {
        asked.push_back(std::string(shelf) + "/" + std::string(laneId));
        return &lane;
    };
    rig.Bind();
    auto customer = Customer(0, 8, CustomerActivityPhase::GoingToShelf, {2.0f, 0.0f, 0.0f});
    rig.Enter(customer);
    customer.Phase = CustomerActivityPhase::InspectingShelf;
    customer.ShelfEntityId = "shelf.a";
    customer.LaneId = "lane.a";
    rig.Update(customer);
    rig.Run(0.5f);
    // Exactly one request although half a second of frames went by: the lane is looked up when the
    // state is applied and kept in the view, not searched for in each frame.
    EXPECT_EQ(asked, std::vector<std::string>{"shelf.a/lane.a"});
    const auto* view = rig.Root->FindView(customer.EntityId);
    EXPECT_EQ(view->ShelfLookTarget.Get(), &laneObject);
    // The lane is 1 m up, but the height is left out so that the character stays upright. A
    // forward tilted up to the lane would give only 0.976 here and fail.
    EXPECT_GT(glm::dot(view->Transform->GetTransform().Forward(), glm::normalize(Vec3(4.0f, 0.0f, 2.0f))), 0.999f);
}

// The camera may appear after binding and after a customer already has something to say. The
// feedback is not committed again below, so it has to outlast the wait for the camera.
TEST(CustomerPresentationTest, TheBubblesTakeTheLocalPlayersCameraOnceThePlayerExists) {
    CustomerSceneRig rig;
    rig.Player.Camera = nullptr;
    rig.Bind();
    auto customer = Customer(0, 8, CustomerActivityPhase::Browsing, {0.0f, 0.0f, 0.0f});
    customer.Feedback = Shared::CustomerFeedbackReason::PriceRejected;
    rig.Enter(customer);
    rig.Run(0.3f);
    EXPECT_EQ(rig.Root->Bubbles()->ViewOf(customer.EntityId), nullptr) << "no camera yet";
    rig.Player.Camera = rig.Camera;
    rig.Player.Initialized.Raise();
    rig.Run(0.3f);
    ASSERT_NE(rig.Root->Bubbles()->ViewOf(customer.EntityId), nullptr);
    EXPECT_TRUE(rig.Root->Bubbles()->ViewOf(customer.EntityId)->Object().ActiveSelf());
}

// Both customers are checked without a single frame, so the animator states must be set during
// admission or by the call itself. A guest or late joiner would otherwise see the start of an
// action that is long under way.
TEST(CustomerPresentationTest, AnimatorStatesFollowPaymentAndAStoppedThiefsRecovery) {
    CustomerSceneRig rig;
    rig.Bind();
    auto paying = Customer(0, 8, CustomerActivityPhase::WaitingForCheckout, {0.0f, 0.0f, 2.0f});
    paying.QueueIndex = 0;
    paying.CheckoutStage = Shared::CustomerCheckoutStage::AwaitingPayment;
    paying.Items = {Shared::CheckoutItemDto{"shelf.a", "lane.a", false, 0, "product.milk", 900, 400, -1, true}};
    paying.TotalPriceCents = 900;
    rig.Enter(paying);
    const auto* view = rig.Root->FindView(paying.EntityId);
    const auto* states = view->Animator->Object().GetComponent<CustomerAnimatorStates>();
    ASSERT_NE(states, nullptr);
    // Current takes the animator layer: the payment pose is on layer 1, while the escaping state
    // further down is on layer 0.
    EXPECT_EQ(states->Current(1).State, "Payment.Hold") << "admitted while paying: held from its start";
    EXPECT_TRUE(view->Animator->GetBool(Engine::Animation::Animator::Hash("PresentPayment")));
    EXPECT_FALSE(rig.Root->PrepareCombatRecoveryPose(paying.EntityId)) << "not a stopped thief";

    auto thief = Customer(1, 9, CustomerActivityPhase::Leaving, {0.0f, 0.0f, -8.0f});
    thief.VisitKind = Shared::CustomerVisitKind::Thief;
    // Together with the visit kind, this outcome is what lets PrepareCombatRecoveryPose accept the
    // customer. The paying one above is refused.
    thief.Outcome = Shared::CustomerShoppingOutcome::TheftStopped;
    rig.Enter(thief);
    const auto* caught = rig.Root->FindView(thief.EntityId);
    EXPECT_TRUE(caught->Animator->GetBool(Engine::Animation::Animator::Hash("IsEscaping")));
    ASSERT_TRUE(rig.Root->PrepareCombatRecoveryPose(thief.EntityId));
    EXPECT_EQ(caught->Animator->Object().GetComponent<CustomerAnimatorStates>()->Current(0).State,
              "Base Layer.Escaping");
    EXPECT_TRUE(caught->Moving);
}

class CustomerGuestMotionTest : public ::testing::Test {
protected:
    // False means no navigation is simulated, so in these tests positions come from received
    // poses.
    CustomerSceneRig rig{false};
};

// A pose is held back while its page's revision is ahead of the replica and dropped when its hit
// sequence is not the customer's current one. The revision comments keep count of the commits,
// because the page numbers passed to ReceiveMotion depend on them.
TEST_F(CustomerGuestMotionTest, GuestsApplyAPoseOnlyOnceTheirReplicaReachedItsPageAndItsHitSequence) {
    rig.Bind();
    auto customer = Customer(0, 8, CustomerActivityPhase::GoingToShelf, {2.0f, 0.0f, 2.0f});
    rig.Enter(customer);  // revision 1
    const auto id = customer.EntityId;
    const Vec3 start = rig.PositionOf(id);
    EXPECT_EQ(rig.Navigation.Agents.size(), 0u) << "guests run no agents";

    // After the id come x, y and z in millimetres, the yaw in hundredths of a degree and the hit
    // sequence. So 1000, 0, 1000, 9000, 0 is the point (1, 0, 1), turned 90 degrees to face +x,
    // before any hit.
    const std::vector<Shared::CustomerMotionPose> ahead{{id, 1000, 0, 1000, 9000, 0}};
    rig.Root->ReceiveMotion(2, ahead);
    rig.Frame();
    EXPECT_EQ(rig.PositionOf(id), start) << "page of revision 2 waits for the replica";
    EXPECT_EQ(rig.Root->PendingMotionCount(), 1u);
    rig.Update(customer);  // revision 2
    rig.Frame();
    EXPECT_EQ(rig.PositionOf(id), Vec3(1.0f, 0.0f, 1.0f)) << "the first pose snaps the character";
    EXPECT_GT(glm::dot(rig.Root->FindView(id)->Transform->GetTransform().Forward(), Vec3(1.0f, 0.0f, 0.0f)), 0.999f);

    // A hit changes the sequence: a pose of the old sequence is dropped, the next pose snaps again.
    customer.HitSequence = 1;
    customer.IsInterrupted = true;
    customer.Feedback = Shared::CustomerFeedbackReason::Attacked;
    rig.Update(customer);  // revision 3
    customer.IsInterrupted = false;
    rig.Update(customer);  // revision 4
    rig.Root->ReceiveMotion(4, std::vector<Shared::CustomerMotionPose>{{id, 5000, 0, 5000, 0, 0}});
    rig.Frame();
    EXPECT_EQ(rig.PositionOf(id), Vec3(1.0f, 0.0f, 1.0f)) << "an older hit sequence";
    rig.Root->ReceiveMotion(4, std::vector<Shared::CustomerMotionPose>{{id, 3000, 0, 1000, 9000, 1}});
    rig.Frame();
    EXPECT_EQ(rig.PositionOf(id), Vec3(3.0f, 0.0f, 1.0f));

    // Far behind its pose the character moves at the capped speed (3 x 1.2 m/s).
    rig.Root->ReceiveMotion(4, std::vector<Shared::CustomerMotionPose>{{id, 13000, 0, 1000, 9000, 1}});
    const float dt = 1.0f / 30.0f;
    rig.Frame(dt);
    // The pose is 10 m ahead. Closing dt / 0.18 of that gap would jump 1.85 m in this frame, while
    // the cap allows 3.6 / 30 = 0.12 m, giving x = 3.12.
    EXPECT_NEAR(rig.PositionOf(id).x, 3.0f + 3.6f * dt, 1e-4f);
    EXPECT_TRUE(rig.Root->FindView(id)->Moving);
    // Close to it, dt / 0.18 of the gap.
    rig.Root->ReceiveMotion(4, std::vector<Shared::CustomerMotionPose>{{id, 3200, 0, 1000, 9000, 1}});
    const float before = rig.PositionOf(id).x;
    rig.Frame(dt);
    // The gap is now 3.2 - 3.12 = 0.08 m, of which 0.0333 / 0.18 = 18.5 % is closed: about 0.015
    // m, far below the cap of 0.12 m.
    EXPECT_NEAR(rig.PositionOf(id).x, before + (3.2f - before) * dt / 0.18f, 1e-4f);
}

// All six customers share the target (5, 5) but have different poses, so a character placed by its
// target would be caught. Customer 2, for example, belongs at (2, 0, -1).
TEST_F(CustomerGuestMotionTest, AGuestJoiningMidDayPlacesEveryCustomerAtItsSnapshotPose) {
    rig.Bind();
    std::vector<CustomerEntityStateDto> customers;
    std::vector<Shared::CustomerMotionPose> poses;
    for (int i = 0; i < 6; ++i) {
        customers.push_back(
            Customer(i, 100 + static_cast<std::uint64_t>(i), CustomerActivityPhase::GoingToShelf, {5.0f, 0.0f, 5.0f}));
        poses.push_back({customers.back().EntityId, 1000 * i, 0, -500 * i, static_cast<std::uint16_t>(1000 * i), 0});
    }
    // The poses are encoded for revision 40, the same as the snapshot's, so they are valid as soon
    // as it is applied. No frame follows, hence the characters stand right from the start.
    rig.Snapshot(customers, 40, Shared::CustomerMotionWire::EncodeSnapshot(40, poses));
    for (const auto& pose : poses) {
        EXPECT_EQ(rig.PositionOf(pose.Id), Vec3(pose.X / 1000.0f, 0.0f, pose.Z / 1000.0f)) << pose.Id;
    }
    EXPECT_FALSE(rig.Replica->HasMotionBaseline()) << "the snapshot's poses are consumed";
}

TEST(CustomerPresentationMotionTest, TheHostCapturesActiveThenRetiringPosesInWholeMillimetres) {
    CustomerSceneRig rig(true, true);
    rig.Bind();
    // 0.0625 is exact in binary, so 0.0625 * 1000 is exactly 62.5 and really tests the tie. A
    // value such as 0.0615 could fall on either side of the half.
    auto a = Customer(0, 8, CustomerActivityPhase::Browsing, {0.0625f, 0.0f, 1.0f});
    auto b = Customer(1, 9, CustomerActivityPhase::Leaving, {-2.0f, 0.0f, -8.0f});
    rig.Enter(a);
    rig.Enter(b);
    rig.Depart(b);
    auto* character = rig.Root->FindView(a.EntityId)->Transform.Get();
    // Set directly on the character after the last commit and with no frame before the capture, so
    // nothing moves or turns it in between. Unwrapped, 360 degrees would be sent as 36000.
    character->GetTransform().SetPositionAndRotation({0.0625f, 0.0f, 1.0f},
                                                     Engine::AngleAxis(360.0f, Engine::UpAxis()));
    const auto poses = rig.Root->CaptureMotion();
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_EQ(poses[0].Id, a.EntityId);
    EXPECT_EQ(poses[0].X, 62) << "62.5 mm is sent as the even 62";
    EXPECT_EQ(poses[0].Yaw, 0) << "a full turn is sent as 0";
    EXPECT_FALSE(poses[0].Retiring);
    EXPECT_EQ(poses[1].Id, b.EntityId);
    EXPECT_TRUE(poses[1].Retiring);
    ASSERT_TRUE(rig.Root->CaptureSnapshotMotion(a.EntityId).has_value());
    EXPECT_FALSE(rig.Root->CaptureSnapshotMotion(b.EntityId).has_value()) << "retiring: no snapshot pose";
    // Destroys the object behind the root's back. The view keeps a reference that turns empty, so
    // capturing must test it before reading a position.
    character->Destroy();
    rig.Frame();
    EXPECT_EQ(rig.Root->CaptureMotion().size(), 1u) << "a character destroyed elsewhere is skipped";
    EXPECT_EQ(rig.Root->ActiveViewCount(), 1u) << "and stays registered until its customer departs";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
