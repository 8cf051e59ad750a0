// The presenter over a hand-fed roster, inventory and pose samples: who gets an actor, walking towards the
// samples, carrying the held box, pushing the cart with its boxes, sweeping, the animator's values and states.

#include "features/staff/scene/employee_presenter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "features/staff/scene/employee_art.hpp"
#include "features/staff/scene/employee_scene_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {
namespace {

using Shared::EmployeeActivity;
using Shared::EmployeeRole;
using Shared::EmployeeState;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;
namespace InventoryTesting = Inventory::Client::Testing;

// Each test builds its own presenter over the members below. Stock and Mirror feed the replicas
// through the same Stage and Commit steps a server message would take. The presenter is a local of
// the test, so it goes before the root, replicas and pose source it was given.
class EmployeePresenterTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& object = _engine.CreateObject("Employees");
        root = &object.AddComponent<EmployeeSceneRoot>();
        root->Catalog = EmployeeArt::CreateCatalog(std::make_shared<Engine::Shader>("Pellowick/Lit"));
    }
    // The number becomes the id, so Employee(2, ...) is the "employee.2" that Stock names as the
    // holder of box.7.
    EmployeeState Employee(int number, EmployeeRole role) {
        auto e = Testing::Member(role);
        e.Id = "employee." + std::to_string(number);
        e.DefinitionId = "employee.staff";
        return e;
    }
    // Sends a whole roster, not a change: an employee left out of the list counts as gone. The
    // revision is raised before it is written, so the first roster has revision 1. NextNumber
    // stays above the numbers the tests use.
    void Mirror(std::vector<EmployeeState> employees) {
        Shared::EmployeeSnapshot roster;
        roster.Revision = ++revision;
        roster.NextNumber = 100;
        roster.Employees = std::move(employees);
        replica->Stage(RecordJson::Write(roster))->Commit();
    }
    // The test world with box.7 in employee.2's hands and three boxes on employee.6's cart.
    void Stock() {
        auto world = InventoryTesting::TestWorld();
        auto held = InventoryTesting::TestBox("box.7", InventoryTesting::Cola, 12, 3);
        held.HeldByEmployeeId = "employee.2";
        world.Boxes.push_back(held);
        // The ids are out of order and one more than the cart's three slots, so the presenter has
        // to sort them and leave one off.
        for (const char* id : {"box.c3", "box.c1", "box.c2", "box.c4"}) {
            auto box = InventoryTesting::TestBox(id, InventoryTesting::Milk, 6);
            box.HeldByEmployeeId = "employee.6";
            world.Boxes.push_back(box);
        }
        inventory->Stage(Inventory::Shared::Testing::Encode(world))->Commit();
    }
    // The animator sits on the visual below the actor, hence the search in the children. Without
    // one the result is empty, so a comparison with a state name fails instead of crashing.
    static std::string StateOf(Engine::SceneObject& actor) {
        auto* animator = actor.GetComponentInChildren<Engine::Animation::Animator>();
        return animator != nullptr ? std::string(animator->CurrentState()) : "";
    }

    // Not owned: the component belongs to the "Employees" object that SetUp creates.
    EmployeeSceneRoot* root = nullptr;
    std::shared_ptr<EmployeeReplica> replica = EmployeeReplica::Create();
    std::shared_ptr<Inventory::Client::InventoryReplica> inventory =
        std::make_shared<Inventory::Client::InventoryReplica>();
    Testing::ScriptedPoseSource poses;
    std::uint32_t revision = 0;
};

TEST_F(EmployeePresenterTest, EmployeesWalkToTheirPosesCarryBoxesAndSweep) {
    // Inventory and roster are both filled before the presenter exists, so the figures and boxes
    // checked first come from its construction and not from a change event.
    Stock();
    auto restocker = Employee(2, EmployeeRole::Restocker);
    restocker.BoxId = "box.7";
    auto cleaner = Employee(3, EmployeeRole::Cleaner);
    cleaner.Activity = EmployeeActivity::Cleaning;
    auto resting = Employee(4, EmployeeRole::Cashier);
    resting.Paused = true;
    auto pusher = Employee(6, EmployeeRole::Restocker);
    pusher.UsesCart = true;
    Mirror(
        {Employee(1, EmployeeRole::Cashier), restocker, cleaner, resting, Employee(5, EmployeeRole::Security), pusher});
    EmployeePresenter presenter(*root, replica, inventory, nullptr, &poses);
    // Of the six employees, employee.4 and employee.5 get no figure, which leaves 1, 2, 3 and 6.
    EXPECT_EQ(presenter.Count(), 4u);  // no dog, no paused cashier without a box
    auto* carrier = presenter.Actor("employee.2");
    ASSERT_NE(carrier, nullptr);
    auto* carton = carrier->FindChild("CarryAnchor/Carry Box");
    ASSERT_NE(carton, nullptr) << "the held box hangs on the carry anchor";
    EXPECT_EQ(presenter.Actor("employee.1")->FindChild("CarryAnchor")->ChildCount(), 0u);
    EXPECT_EQ(carrier->GetComponent<EmployeeActorView>()->DisplayName(), "小美");

    // The cart holds three of the four boxes in id order: c1 on the front anchor, c2 and c3 stacked behind.
    auto* cart = presenter.Actor("employee.6")->FindChild("Restock Cart");
    ASSERT_NE(cart, nullptr);
    auto* cartView = cart->GetComponent<EmployeeRestockCartView>();
    ASSERT_NE(cartView->Slot(2), nullptr);
    // Addresses are compared, so the box must hang on this very anchor and not merely at the same
    // place.
    EXPECT_EQ(&cartView->Slot(0)->Parent()->GetTransform(), &cart->FindChild("BoxAnchor0")->GetTransform());
    // Slots 1 and 2 share an anchor, so the height is a local offset: 0 for slot 1 and 0.42 for
    // slot 2.
    EXPECT_FLOAT_EQ(cartView->Slot(2)->GetTransform().LocalPosition().y, 0.42f);

    // Sends employee.2 to x = 1. No employee.9 is in the roster, so its entry must be passed over
    // without an error or a new figure.
    poses.Send({1, std::nullopt, {{"employee.2", 1.0f, 0.0f, 0.0f, 90.0f}, {"employee.9", 0, 0, 0, 0}}});
    _engine.Step(0.05);
    // LookOf reports what the last Tick worked out, while the animator changes state in the engine
    // step. The state is therefore read only after a Tick and a Step.
    presenter.Tick(0.05f, nullptr);
    _engine.Step(0.05);
    EXPECT_TRUE(presenter.LookOf("employee.2").IsMoving);
    EXPECT_TRUE(presenter.LookOf("employee.2").Carrying);
    EXPECT_EQ(StateOf(*carrier), "CarryWalk");
    // Sixty frames of 0.05 s give three more seconds, enough to cover the metre and come to rest.
    // Position is smoothed, so the check below allows 1 cm.
    for (int i = 0; i < 60; ++i) {
        presenter.Tick(0.05f, nullptr);
        _engine.Step(0.05);
    }
    EXPECT_NEAR(carrier->GetTransform().Position().x, 1.0f, 0.01f);
    EXPECT_FALSE(presenter.LookOf("employee.2").IsMoving);
    EXPECT_EQ(StateOf(*carrier), "Carry");
    // No sample was sent for employee.3, so its sweeping follows from the Cleaning activity in the
    // roster alone.
    EXPECT_TRUE(presenter.LookOf("employee.3").Sweeping);
    auto* broom = presenter.Actor("employee.3")->FindChild("Visual/Broom")->GetComponent<EmployeeCleaningProp>();
    EXPECT_TRUE(broom->Working());

    std::vector<Engine::Vec3> positions;
    presenter.AppendPresentedPositions(positions);
    EXPECT_EQ(positions.size(), 4u);

    // The restocker sets its box down; the cleaner leaves.
    restocker.BoxId.clear();
    // Only the roster changes here. The inventory still lists box.7 with employee.2, so the empty
    // BoxId must be enough to take the box away. The carrier pointer is used again below, so an
    // employee who stays has to keep the same actor.
    Mirror({Employee(1, EmployeeRole::Cashier), restocker, pusher});
    EXPECT_EQ(presenter.Count(), 3u);
    EXPECT_EQ(carrier->GetComponentInChildren<EmployeeCarryIk>()->Pose(), nullptr) << "hands released";
    // The grip is released at once, but the carton is looked for only after a step, which gives
    // its destruction time to take effect.
    _engine.Step(0.05);
    EXPECT_EQ(carrier->FindChild("CarryAnchor")->GetComponentInChildren<Player::Client::RemoteCarryPose>(), nullptr);
    EXPECT_EQ(presenter.Actor("employee.3"), nullptr);
    // The destructor calls Dispose again when the test ends, so a second call must do nothing
    // harmful.
    presenter.Dispose();
    EXPECT_EQ(presenter.Count(), 0u);
}

// No roster is mirrored in this test, so there is no employee to build a figure for, and an error
// can only come from the constructor's own checks.
TEST_F(EmployeePresenterTest, BrokenCatalogsFailAtConstructionNotInAReplicaChange) {
    const auto good = root->Catalog;
    // Changes a copy, so the cases don't add up and `good` stays whole. Returns the error text, or
    // an empty string when construction succeeds; an exception of another type escapes and fails
    // the test.
    const auto withCatalog = [&](auto change) {
        auto catalog = std::make_shared<EmployeeCatalog>(*good);
        change(*catalog);
        root->Catalog = catalog;
        try {
            EmployeePresenter presenter(*root, replica, inventory, nullptr, nullptr);
        } catch (const Foundation::InvalidOperationError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    // An empty template serves two cases: a visual without an Animator and a box without grips.
    const auto bare = std::make_shared<Engine::ObjectTemplate>("Bare", [](Engine::SceneObject&) {});
    EXPECT_EQ(withCatalog([](EmployeeCatalog& c) { c.ActorTemplate = nullptr; }),
              "Missing employee presentation assets.");
    EXPECT_EQ(withCatalog([&](EmployeeCatalog& c) { c.Visuals[EmployeeRole::Picker] = bare; }),
              "Employee visual requires Animator.");
    EXPECT_EQ(withCatalog([&](EmployeeCatalog& c) {
                  c.Controllers[EmployeeRole::Cashier] = std::make_shared<Engine::Animation::AnimatorController>();
              }),
              "Employee controller requires a Carrying IK layer.");
    EXPECT_EQ(withCatalog([&](EmployeeCatalog& c) { c.CarryBoxTemplate = bare; }),
              "Employee box requires explicit hand grip anchors.");
    EXPECT_EQ(withCatalog([](EmployeeCatalog& c) { c.CartTemplate = nullptr; }),
              "Missing employee restock cart template.");
    // The control case: an unchanged copy constructs, so the errors above come from the changes.
    EXPECT_EQ(withCatalog([](EmployeeCatalog&) {}), "");
    // Holds for the constructions that threw as well as the one that succeeded.
    EXPECT_EQ(root->Object().ChildCount(), 0u) << "the probes are gone";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
