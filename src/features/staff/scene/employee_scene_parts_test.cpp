// The parts of an employee figure: hands on the carried object's grips, the broom's sweep, the name plate, the
// cart's slots and the role icons.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "features/staff/scene/employee_actor_view.hpp"
#include "features/staff/scene/employee_art.hpp"
#include "features/staff/scene/employee_carry_ik.hpp"
#include "features/staff/scene/employee_cleaning_prop.hpp"
#include "features/staff/scene/employee_restock_cart_view.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {
namespace {

using Engine::Vec3;
using Engine::Animation::AvatarIkGoal;
using Engine::Animation::AvatarIkHint;

// The tests instantiate single parts straight from the catalog's templates, with no presenter,
// roster or inventory behind them.
class EmployeeScenePartsTest : public Engine::Testing::EngineTest {
protected:
    std::shared_ptr<EmployeeCatalog> catalog =
        EmployeeArt::CreateCatalog(std::make_shared<Engine::Shader>("Pellowick/Lit"));
};

// The lookup has three steps: the role's own icon, then the Restocker's, then null when that is
// missing too.
TEST_F(EmployeeScenePartsTest, EachRoleHasItsIconAndARoleWithoutOneShowsTheRestockers) {
    using Shared::EmployeeRole;
    const std::pair<EmployeeRole, const char*> roles[] = {{EmployeeRole::Cashier, "employee.icon.cashier"},
                                                          {EmployeeRole::Restocker, "employee.icon.restocker"},
                                                          {EmployeeRole::Cleaner, "employee.icon.cleaner"},
                                                          {EmployeeRole::Security, "employee.icon.security"},
                                                          {EmployeeRole::Picker, "employee.icon.picker"}};
    for (const auto& [role, name] : roles) {
        const auto icon = catalog->Icon(role);
        ASSERT_NE(icon, nullptr) << name;
        EXPECT_EQ(icon->Name(), name);
    }
    // The value 99 matches no role, so it takes the same way out as a role whose icon is missing.
    EXPECT_EQ(catalog->Icon(static_cast<EmployeeRole>(99)), catalog->Icon(EmployeeRole::Restocker));
    EmployeeCatalog partial;
    partial.Icons[EmployeeRole::Restocker] = catalog->Icon(EmployeeRole::Restocker);
    EXPECT_EQ(partial.Icon(EmployeeRole::Security), catalog->Icon(EmployeeRole::Restocker));
    EXPECT_EQ(EmployeeCatalog().Icon(EmployeeRole::Cashier), nullptr) << "no icons at all: none";
}

TEST_F(EmployeeScenePartsTest, HandsTakeTheGripsOfTheCarriedObjectOnTheCarryingLayerOnly) {
    auto& body = _engine.Instantiate(*catalog->Visual(Shared::EmployeeRole::Restocker), _engine.Scenes().ActiveScene());
    auto* animator = body.GetComponent<Engine::Animation::Animator>();
    animator->SetController(catalog->ControllerFor(Shared::EmployeeRole::Restocker));
    auto& ik = body.AddComponent<EmployeeCarryIk>();
    EXPECT_THROW(ik.Initialize(nullptr), Foundation::ArgumentNullError);
    ik.Initialize(animator);
    auto& box = _engine.Instantiate(*catalog->CarryBoxTemplate, Vec3(0.0f, 1.0f, 0.5f), Engine::IdentityRotation());
    ik.SetBox(&box);
    auto& bare = _engine.CreateObject("Bare");
    // The object has no grip anchors. SetBox has to find that out before it replaces the current
    // grip, or the hands would lose the box they hold.
    EXPECT_THROW(ik.SetBox(&bare), Foundation::InvalidOperationError);
    EXPECT_EQ(ik.Pose(), EmployeeCarryIk::GripOf(box)) << "a refused object leaves the grip as it was";

    // The goals are recorded while the animator updates, so each change to the box or body needs
    // an Update before it can be read.
    animator->Update(0.1f);
    const auto& held = animator->RecordedIk(ik.CarryingLayer());
    const auto left = held.Goals[static_cast<int>(AvatarIkGoal::LeftHand)];
    EXPECT_EQ(left.PositionWeight, 1.0f);
    // The box stands unrotated at (0, 1, 0.5), so the grip's offset simply adds to its position: 0
    // - 0.25 = -0.25 across and 1 + 0.2 = 1.2 up.
    EXPECT_NEAR(left.Position.x, -0.25f, 1e-5f);
    EXPECT_NEAR(left.Position.y, 1.2f, 1e-5f);
    EXPECT_EQ(held.Hints[static_cast<int>(AvatarIkHint::RightElbow)].Weight, 1.0f);

    // A hidden box or none releases the hands; a body that is not humanoid gets no IK.
    box.SetActive(false);
    animator->Update(0.1f);
    EXPECT_EQ(animator->RecordedIk(ik.CarryingLayer()).Goals[static_cast<int>(AvatarIkGoal::LeftHand)].PositionWeight,
              0.0f);
    // The box is shown again first, so the zero weight below can only come from the body no longer
    // being humanoid.
    box.SetActive(true);
    animator->SetIsHuman(false);
    animator->Update(0.1f);
    EXPECT_EQ(animator->RecordedIk(ik.CarryingLayer()).Goals[static_cast<int>(AvatarIkGoal::LeftHand)].PositionWeight,
              0.0f);
}

TEST_F(EmployeeScenePartsTest, TheBroomSweepsWhileWorkingAndRestsWhenStopped) {
    auto& broom = _engine.Instantiate(*catalog->BroomTemplate, _engine.Scenes().ActiveScene());
    auto& prop = *broom.GetComponent<EmployeeCleaningProp>();
    prop.Initialize();
    // Read before the first sweep, as the position that the sweep is measured from and must return
    // to.
    const Vec3 rest = broom.GetTransform().LocalPosition();
    prop.SetWorking(true);
    prop.SetWorking(true);  // one sweep
    // One stroke takes 0.3 s: the first step ends at the far side, towards negative x, and the
    // second ends back at rest.
    _engine.Step(0.3);
    EXPECT_NEAR(broom.GetTransform().LocalPosition().x, rest.x - EmployeeCleaningProp::SweepMetres, 1e-4f);
    _engine.Step(0.3);
    EXPECT_NEAR(broom.GetTransform().LocalPosition().x, rest.x, 1e-4f) << "and back";
    // Stops the broom halfway through a stroke, away from its rest position. The exact comparison
    // below then shows that stopping puts it back at once, without finishing the stroke.
    _engine.Step(0.15);
    prop.SetWorking(false);
    EXPECT_FALSE(prop.Working());
    EXPECT_EQ(broom.GetTransform().LocalPosition(), rest);
    // Started again so that the broom is working when it is disabled; otherwise the last check
    // would hold without the disabling.
    prop.SetWorking(true);
    broom.SetActive(false);
    EXPECT_FALSE(prop.Working()) << "disabled brooms stop";
}

// Visibility is decided in TickNameplate from the viewer's position and direction and the name, so
// each case sets all three before the tick.
TEST_F(EmployeeScenePartsTest, TheNamePlateShowsOnlyToANearViewerLookingAtIt) {
    auto& actor = _engine.Instantiate(*catalog->ActorTemplate, _engine.Scenes().ActiveScene());
    auto& view = *actor.GetComponent<EmployeeActorView>();
    auto& viewerObject = _engine.CreateObject("Viewer");
    auto& viewer = viewerObject.GetTransform();
    struct Case {
        const char* Name;
        Vec3 ViewerAt;
        float Yaw;
        const char* DisplayName;
        bool Shown;
    };
    // Each later case changes one thing from the first, which looks along positive z at an actor 5
    // m away. A yaw of 180 turns the viewer's back to it, z = -26 lies just past the 25 m limit,
    // and the last case clears the name.
    for (const Case c : {Case{"in front", Vec3(0.0f, 2.0f, -5.0f), 0.0f, "小美", true},
                         Case{"behind the viewer", Vec3(0.0f, 2.0f, -5.0f), 180.0f, "小美", false},
                         Case{"beyond 25 m", Vec3(0.0f, 2.0f, -26.0f), 0.0f, "小美", false},
                         Case{"no name", Vec3(0.0f, 2.0f, -5.0f), 0.0f, "", false}}) {
        viewer.SetPositionAndRotation(c.ViewerAt, Engine::Euler(0.0f, c.Yaw, 0.0f));
        view.SetDisplayName(c.DisplayName);
        view.TickNameplate(&viewer);
        EXPECT_EQ(view.Nameplate()->ActiveSelf(), c.Shown) << c.Name;
    }
    // A name is set, so only the missing viewer can hide the plate. The name itself is kept while
    // the plate is hidden.
    view.SetDisplayName("阿强");
    view.TickNameplate(nullptr);
    EXPECT_FALSE(view.Nameplate()->ActiveSelf());
    EXPECT_EQ(view.DisplayName(), "阿强");
    view.SetNameplateHeight(2.5f);
    // The actor stands at height 0, so the plate's world height equals the height given.
    EXPECT_NEAR(view.Nameplate()->GetTransform().Position().y, 2.5f, 1e-5f);
}

TEST_F(EmployeeScenePartsTest, TheCartShowsUpToThreeBoxesInItsSlots) {
    auto& cart = _engine.Instantiate(*catalog->CartTemplate, _engine.Scenes().ActiveScene());
    auto& view = *cart.GetComponent<EmployeeRestockCartView>();
    using Inventory::Client::Testing::TestBox;
    auto open = TestBox("box.a", "product.cola", 3);
    open.IsOpen = true;
    // Without a product catalog the contents are not drawn, but the open state still is, which is
    // why the "Open" child can be checked.
    view.Present({open}, *catalog->CarryBoxTemplate, nullptr);
    ASSERT_NE(view.Slot(0), nullptr);
    EXPECT_EQ(view.Slot(1), nullptr);
    EXPECT_TRUE(view.Slot(0)->FindChild("Open")->ActiveSelf());
    // Four boxes for three slots: box.d is left out. Slot 0 already has a carton, which is redrawn
    // rather than replaced.
    view.Present({open, TestBox("box.b", "product.cola", 3), TestBox("box.c", "product.cola", 3),
                  TestBox("box.d", "product.cola", 3)},
                 *catalog->CarryBoxTemplate, nullptr);
    EXPECT_NE(view.Slot(2), nullptr);
    EXPECT_NEAR(view.Slot(2)->GetTransform().Position().y - view.Slot(1)->GetTransform().Position().y, 0.42f, 1e-5f);
    // An empty list clears the slots. Slot(0) is null without an engine step, because Present
    // drops its reference itself.
    view.Present({}, *catalog->CarryBoxTemplate, nullptr);
    EXPECT_EQ(view.Slot(0), nullptr);

    // Replaces the template's anchors with one anchor given twice: the count of two is right, so
    // it is the test for distinct anchors that must refuse it.
    view.SetBoxAnchors({cart.FindChild("BoxAnchor0"), cart.FindChild("BoxAnchor0")});
    EXPECT_THROW(view.CheckAnchors(), Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
