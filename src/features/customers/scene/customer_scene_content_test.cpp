// Gaps in the content and failures inside the presentation never reach the replica: each gap is reported once
// and drawn as a placeholder.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "engine/navigation/navigation_settings.hpp"
#include "features/customers/scene/customer_navigation_areas.hpp"
#include "features/customers/scene/customer_scene_for_tests.hpp"
#include "features/customers/server/random_event_rules.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Shared::CustomerActivityPhase;
using Testing::Customer;
using Testing::CustomerSceneRig;

using Templates = std::vector<std::shared_ptr<const Engine::ObjectTemplate>>;
using EventVisual = CustomerVisualCatalog::EventVisual;

// Reads the name of the second material on the customer's body, the slot these tests tell shirts
// apart by. The root pointer starts null, so a lookup that does not set it, a missing Visual/Body
// child or a missing skinned renderer gives an empty string, and the comparison fails instead of
// crashing. A body that is found must have at least two materials, because index 1 is read
// directly.
std::string ShirtOf(const CustomerSceneRig& rig, const std::string& id) {
    Engine::SceneObject* root = nullptr;
    Engine::Animation::Animator* animator = nullptr;
    rig.Root->TryGetCharacter(id, root, animator);
    const auto* body = root != nullptr ? root->FindChild("Visual/Body") : nullptr;
    const auto* skin = body != nullptr ? body->GetComponent<Engine::SkinnedMeshRenderer>() : nullptr;
    return skin != nullptr ? skin->SharedMaterials()[1]->Name() : std::string();
}

TEST(CustomerVisualCatalogTest, CharactersArePickedBySeedAndEventVisualsByExactId) {
    const auto& palettes = CustomerCharacterArt::Palettes();
    const auto a = CustomerCharacterArt::Character(palettes[0]);
    const auto b = CustomerCharacterArt::Character(palettes[1]);
    const auto c = CustomerCharacterArt::Character(palettes[2]);
    const auto controller = CustomerCharacterArt::LocomotionController();
    const auto mascotController = std::make_shared<Engine::Animation::AnimatorController>("Mascot");
    // The five event entries cover one case each or in pairs: a complete one, an empty slot, two
    // complete ones under the same id, and one without a controller.
    CustomerVisualCatalog catalog(
        Templates{a, b, c}, controller, CustomerCharacterArt::ShoppingBag(),
        {EventVisual{"event.mascot", b, mascotController}, std::nullopt, EventVisual{"event.twice", a, controller},
         EventVisual{"event.twice", b, controller}, EventVisual{"event.bare", a, nullptr}});
    // With three characters the seed wraps around: 3 % 3 is 0, which leads back to the first one.
    EXPECT_EQ(catalog.SelectCharacter(0), a);
    EXPECT_EQ(catalog.SelectCharacter(1), b);
    EXPECT_EQ(catalog.SelectCharacter(2), c);
    EXPECT_EQ(catalog.SelectCharacter(3), a);
    // 2^63 leaves remainder 2 when divided by 3, so c is expected. Read as a signed number the
    // same bits would be negative and the remainder -2, which is no valid index.
    EXPECT_EQ(catalog.SelectCharacter(1ull << 63), catalog.SelectCharacter((1ull << 63) % 3)) << "unsigned modulo";
    // Both lines expect b: 4 % 3 is 1, and the mascot entry holds b as well. The controllers
    // checked next do differ between the two cases.
    EXPECT_EQ(catalog.SelectVisitorCharacter(4, ""), b);
    EXPECT_EQ(catalog.SelectVisitorCharacter(4, "event.mascot"), b);
    EXPECT_EQ(catalog.SelectVisitorController(""), controller);
    EXPECT_EQ(catalog.SelectVisitorController("event.mascot"), mascotController);

    // Turns the outcome of FindEvent into text so that the exact wording of the error can be
    // compared. Another exception type is not caught here and would fail the test.
    const auto message = [&](std::string_view id) {
        try {
            catalog.FindEvent(id);
        } catch (const Foundation::InvalidOperationError& error) {
            return std::string(error.what());
        }
        return std::string("found");
    };
    EXPECT_EQ(message("event.mascot"), "found");
    EXPECT_EQ(message("event.twice"), "Duplicate event visual: event.twice") << "even when both are complete";
    EXPECT_EQ(message("event.bare"), "Missing event visual: event.bare") << "no controller counts as missing";
    // Ids are compared with their case, so a different spelling finds nothing.
    EXPECT_EQ(message("event.MASCOT"), "Missing event visual: event.MASCOT");
    // The Try variants return null where FindEvent throws. A broken event does not fall back to
    // the seed's character, which for seed 1 would be b.
    EXPECT_EQ(catalog.TrySelectVisitorCharacter(1, "event.twice"), nullptr);
    EXPECT_EQ(catalog.TrySelectVisitorController("event.bare"), nullptr);

    // The whole list is compared, so order and number matter: the duplicate id gives one line
    // although two entries carry it, and the empty event slot gives none.
    const auto gaps = catalog.Audit();
    EXPECT_EQ(gaps, (std::vector<std::string>{"Event visual event.twice is listed twice.",
                                              "Event visual event.bare lacks its character or controller."}));

    // Two slots with the second one null: seed 1 lands on it, since 1 % 2 is 1. The catalog also
    // has no shopping bag, and the audit line expected below names just the character slot.
    CustomerVisualCatalog holes(Templates{a, nullptr}, controller, nullptr);
    EXPECT_THROW(holes.SelectCharacter(1), Foundation::InvalidOperationError);
    EXPECT_EQ(holes.TrySelectVisitorCharacter(1, ""), nullptr);
    EXPECT_EQ(holes.Audit(), std::vector<std::string>{"Character slot 1 is empty."});
    // With no characters there is nothing to take the seed modulo of, so the pick has to throw
    // before dividing by zero.
    EXPECT_THROW(CustomerVisualCatalog().SelectCharacter(0), Foundation::InvalidOperationError);
}

TEST(CustomerNavigationAreasTest, CustomersWalkEveryAreaButTheStaffOnlyOne) {
    Engine::Navigation::NavigationAreas areas;
    EXPECT_EQ(CustomerNavigationAreas::PublicMask(areas), Engine::Navigation::AllAreas) << "without a StaffOnly area";
    // A second named area shows that adding areas does not by itself narrow the mask; just the
    // StaffOnly bit may go.
    areas.Add("Checkout");
    const int staff = areas.Add("StaffOnly");
    EXPECT_EQ(CustomerNavigationAreas::PublicMask(areas),
              Engine::Navigation::AllAreas & ~Engine::Navigation::AreaBit(staff));
}

TEST(CustomerSceneContentTest, AnEmptyCharacterSlotIsReportedOnceAtBindingAndDrawnAsAPlaceholder) {
    CustomerSceneRig rig;
    const auto& palettes = CustomerCharacterArt::Palettes();
    // The catalog must be in the settings before Bind, because the empty slot is expected in the
    // reports straight after it.
    rig.Settings.VisualCatalog = std::make_shared<CustomerVisualCatalog>(
        Templates{CustomerCharacterArt::Character(palettes[0]), nullptr}, CustomerCharacterArt::LocomotionController(),
        CustomerCharacterArt::ShoppingBag());
    rig.Bind();
    ASSERT_EQ(rig.Root->ContentReports(), std::vector<std::string>{"Character slot 1 is empty."});
    // Taken after binding, so the comparison further down counts only warnings caused by the
    // customers entering.
    const auto warnings = rig.Log->Count(Engine::LogLevel::Warning);

    // Three customers on the empty slot, one on the full one: every commit applies, nothing raises.
    for (int i = 0; i < 4; ++i) {
        // The second argument becomes 2, 3, 5 and 7. With two character slots the even number
        // falls on slot 0 and the odd ones on the empty slot 1.
        EXPECT_NO_THROW(
            rig.Enter(Customer(i, i == 0 ? 2u : 2u * i + 1u, CustomerActivityPhase::GoingToShelf, {1.0f, 0.0f, 1.0f})));
    }
    EXPECT_EQ(rig.Replica->ActiveCount(), 4);
    EXPECT_EQ(rig.Root->ActiveViewCount(), 4u);
    // The id is rebuilt from the numbers given to Customer, in reverse order: Customer(1, 3, ...)
    // is found under ExpandId(3, 1).
    EXPECT_EQ(ShirtOf(rig, Shared::CustomerMotionWire::ExpandId(2, 0)), palettes[0].Name + " Shirt");
    EXPECT_EQ(ShirtOf(rig, Shared::CustomerMotionWire::ExpandId(3, 1)), "Placeholder Shirt");
    EXPECT_NE(rig.Root->TryGetShoppingBag(Shared::CustomerMotionWire::ExpandId(3, 1)), nullptr)
        << "the placeholder is a whole customer";
    EXPECT_EQ(rig.Root->ContentReports().size(), 1u) << "reported once";
    EXPECT_EQ(rig.Log->Count(Engine::LogLevel::Warning), warnings);
    // A failure in the presentation is logged rather than thrown, as the last test here shows, so
    // EXPECT_NO_THROW alone would not reveal one.
    EXPECT_EQ(rig.Log->Count(Engine::LogLevel::Exception), 0u);

    // An unknown event visual is reported the first time it is met, once.
    auto visitor = Customer(9, 8, CustomerActivityPhase::GoingToShelf, {1.0f, 0.0f, 1.0f});
    // The number 8 is even and would fall on the filled slot, so the placeholder shirt below comes
    // from the unknown event and not from the empty slot.
    visitor.RandomEventId = "event.unknown";
    rig.Enter(visitor);
    auto second = Customer(10, 8, CustomerActivityPhase::GoingToShelf, {1.0f, 0.0f, 1.0f});
    second.RandomEventId = "event.unknown";
    rig.Enter(second);
    EXPECT_EQ(ShirtOf(rig, visitor.EntityId), "Placeholder Shirt");
    // Counts the exact line instead of the list's size, since the report about the empty slot is
    // in the same list.
    EXPECT_EQ(std::count(rig.Root->ContentReports().begin(), rig.Root->ContentReports().end(),
                         "Event visual event.unknown is missing."),
              1);
}

TEST(CustomerSceneContentTest, ThePackagedCatalogDrawsTheThiefEventsVisitorAsTheThief) {
    CustomerSceneRig rig;
    rig.Settings.VisualCatalog = CustomerCharacterArt::Catalog();
    rig.Bind();
    EXPECT_TRUE(rig.Root->ContentReports().empty());
    auto thief = Customer(1, 3, CustomerActivityPhase::GoingToShelf, {1.0f, 0.0f, 1.0f});
    // Uses the server's own constant, which ties the packaged catalog to the id the server sends.
    // If the two drift apart, the visitor becomes a placeholder.
    thief.RandomEventId = Server::ThiefEventId;
    rig.Enter(thief);
    EXPECT_EQ(ShirtOf(rig, thief.EntityId), "Thief Shirt");
    // Checked again after the entry because an unknown event is reported when a visitor first
    // brings it, not at binding.
    EXPECT_TRUE(rig.Root->ContentReports().empty()) << "no gap reported for the thief";
}

TEST(CustomerSceneContentTest, AFailureInsideThePresentationIsLoggedAndTheReplicaKeepsItsChange) {
    CustomerSceneRig rig;
    rig.Bind();
    auto customer = Customer(0, 8, CustomerActivityPhase::GoingToShelf, {1.0f, 0.0f, 1.0f});
    rig.Enter(customer);
    rig.Root->ShelfResolver = [](std::string_view, std::string_view) -> CustomerPresentationSceneRoot::ShelfLane* {
        throw Foundation::InvalidOperationError("the shelf scene is broken");
    };
    // The phase, shelf and lane together lead the presentation to the throwing resolver; the log
    // check below proves that it was reached.
    customer.Phase = CustomerActivityPhase::InspectingShelf;
    customer.ShelfEntityId = "shelf.a";
    customer.LaneId = "lane.a";
    EXPECT_NO_THROW(rig.Update(customer));
    // Two changes were made, the entry and this update, and the failed drawing undid neither.
    EXPECT_EQ(rig.Replica->StateRevision(), 2u) << "the change stands";
    EXPECT_TRUE(rig.Log->Contains("the shelf scene is broken"));

    // The presentation goes on: the next change and the frames still work.
    rig.Root->ShelfResolver = nullptr;
    customer.Phase = CustomerActivityPhase::GoingToCheckout;
    // 3000 millimetres are the 3.0 expected on x below, while z keeps the 1.0 of the entry.
    customer.TargetXMillimeters = 3000;
    EXPECT_NO_THROW(rig.Update(customer));
    rig.Run(3.0f);
    EXPECT_LT(glm::length(rig.PositionOf(customer.EntityId) - Engine::Vec3(3.0f, 0.0f, 1.0f)), 0.16f);

    // A snapshot with motion pages the presentation cannot read is still taken by the replica.
    CustomerSceneRig guest(false);
    guest.Bind();
    EXPECT_NO_THROW(guest.Snapshot({customer}, 4));
    EXPECT_EQ(guest.Root->ActiveViewCount(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
