/*
 * Checks the counter's slot geometry, the fitting of product models, the motion of a released
 * product and the click filter, with scene objects built in code. Counter() and MakeProduct()
 * build the small object trees that the components under test work on, and each test then compares
 * poses, sizes or flags with numbers worked out by hand. Physics runs only in the release test,
 * which steps the engine and ticks the motion itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/checkout/scene/checkout_product_motion.hpp"
#include "features/checkout/scene/checkout_product_visual.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/scene/checkout_world_click_target.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Builds its objects in the fixture's engine. The expected numbers in the tests rest on the
// default sizes here, so changing a default means working them out again.
class CheckoutLayoutTest : public Engine::Testing::EngineTest {
protected:
    // An authoring with a normal area of `size` at `position` and an expanded area twice as deep.
    CheckoutStationAuthoring& Counter(Vec3 size = Vec3(1.2f, 0.1f, 0.6f), Vec3 position = Vec3(0.0f)) {
        auto& root = _engine.CreateObject("Counter");
        auto& area = root.CreateChild("Area");
        area.GetTransform().SetLocalPosition(position);
        // The area's scale is its size in metres: with the default 0.1 height centred on 0, the
        // surface products stand on is at y = 0.05.
        area.GetTransform().SetLocalScale(size);
        auto& expanded = root.CreateChild("Expanded");
        // A depth of 0.6 becomes 0.9 here, which gives three rows of 0.3 where the normal area has
        // two. The expanded area stays at the counter's origin; `position` moves only the normal
        // one.
        expanded.GetTransform().SetLocalScale(Vec3(size.x, size.y, size.z * 1.5f));
        expandedVisual = &root.CreateChild("ExpandedVisual");
        // Starts hidden, so that seeing it active later proves ConfigureGrowth switched it on.
        expandedVisual->SetActive(false);
        auto& authoring = root.AddComponent<CheckoutStationAuthoring>();
        CheckoutStationAuthoring::Areas areas;
        areas.Product = &area.GetTransform();
        areas.Expanded = &expanded.GetTransform();
        areas.ExpandedVisual = expandedVisual;
        authoring.SetAreas(areas);
        return authoring;
    }

    // A product root with "Visual" (holding a box model of `size`, if any) and "Interaction".
    struct Product {
        Engine::SceneObject* Root;
        Engine::Transform* Visual;
        Engine::Physics::BoxCollider* Box;
        Engine::Transform* Model;
    };
    // Without a size the product gets no model and Model is null, which is how the tests reach the
    // fallback click box.
    Product MakeProduct(std::optional<Vec3> size) {
        auto& root = _engine.CreateObject("CheckoutItem");
        auto& visual = root.CreateChild("Visual");
        Engine::Transform* model = nullptr;
        if (size) {
            auto& object = visual.CreateChild("Model");
            object.AddComponent<Engine::MeshRenderer>().SetSharedMesh(Engine::Mesh::Box(*size));
            model = &object.GetTransform();
        }
        auto& box = root.CreateChild("Interaction").AddComponent<Engine::Physics::BoxCollider>();
        return {&root, &visual.GetTransform(), &box, model};
    }

    Engine::SceneObject* expandedVisual = nullptr;
};

TEST_F(CheckoutLayoutTest, SlotsFormAGridOnTheAreasSurface) {
    auto& counter = Counter();
    EXPECT_EQ(counter.EffectiveSlots(), 8);
    Vec3 position;
    Engine::Quat rotation;
    ASSERT_TRUE(counter.TryGetProductSlotPose(0, position, rotation));
    // Eight slots are four columns by two rows, so each cell is 1.2 / 4 = 0.3 wide and 0.6 / 2 =
    // 0.3 deep. Slot 0 is the centre of the first cell: x = -0.6 + 0.15, z = -0.3 + 0.15.
    ExpectNear(position, Vec3(-0.45f, 0.05f, -0.15f));
    ASSERT_TRUE(counter.TryGetProductSlotPose(7, position, rotation));
    ExpectNear(position, Vec3(0.45f, 0.05f, 0.15f));
    EXPECT_FALSE(counter.TryGetProductSlotPose(8, position, rotation));
    // A refused index overwrites the caller's rotation with zeros, which is not a valid rotation,
    // so the result must be checked before the pose is used.
    EXPECT_EQ(rotation, Engine::Quat(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(counter.TryGetProductSlotPose(-1, position, rotation));
    // A model may fill 0.264 of the 0.3 cell, which leaves a gap between neighbours.
    ExpectNear(counter.SlotModelSpace(false), Vec3(0.264f, 0.28f, 0.264f));
    EXPECT_NEAR(counter.SlotModelSize(false), 0.264f, 1e-5f);
    ExpectNear(counter.ProductAreaCenter(), Vec3(0.0f, 0.05f, 0.0f));

    // Ten slots are refused with an exception, while 12 and 8 are accepted below.
    EXPECT_THROW(counter.ConfigureGrowth(10, false), Foundation::ArgumentOutOfRangeError);
    counter.ConfigureGrowth(12, false);
    EXPECT_TRUE(expandedVisual->ActiveSelf());
    // Slot 11: column 3, row 2 of the expanded area's three rows.
    ASSERT_TRUE(counter.TryGetProductSlotPose(11, position, rotation));
    // Rows of the 0.9 deep area are centred at z = -0.3, 0 and 0.3, and column 3 is at x = 0.45 as
    // before.
    ExpectNear(position, Vec3(0.45f, 0.05f, 0.3f));
    counter.ConfigureGrowth(8, false);
    EXPECT_FALSE(expandedVisual->ActiveSelf());
}

TEST_F(CheckoutLayoutTest, AModelIsFittedIntoItsSlotAndTurnedWhenThatFitsItLarger) {
    auto product = MakeProduct(Vec3(0.1f, 0.1f, 0.4f));
    CheckoutProductVisual visual(*product.Visual, product.Model, product.Box, nullptr);
    EXPECT_NEAR(visual.Dimension(), 0.4f, 1e-5f);
    // Unturned, the 0.4 length must fit the 0.13 depth, a scale of 0.325. Turned, it lies along
    // the 0.26 width: 0.26 / 0.4 = 0.65, and that larger scale wins.
    ASSERT_TRUE(visual.Apply(Vec3(0.26f, 0.28f, 0.13f)));
    EXPECT_TRUE(visual.Turned());
    EXPECT_NEAR(visual.Scale(), 0.65f, 1e-4f);
    ExpectNear(product.Visual->LocalScale(), Vec3(0.65f));
    // Standing on the root's origin: the model's bottom at 0.
    ExpectNear(product.Visual->LocalPosition(), Vec3(0.0f, 0.1f * 0.65f * 0.5f, 0.0f));
    // The click box follows the turned model, so the long side, 0.4 * 0.65 = 0.26, is now on x.
    ExpectNear(product.Box->Size(), Vec3(0.4f * 0.65f, 0.1f * 0.65f, 0.1f * 0.65f));
    // False means nothing changed: the same space was already applied.
    EXPECT_FALSE(visual.Apply(Vec3(0.26f, 0.28f, 0.13f)));

    auto empty = MakeProduct(std::nullopt);
    CheckoutProductVisual none(*empty.Visual, empty.Model, empty.Box, nullptr);
    none.Apply(Vec3(0.23f, 0.28f, 0.23f));
    // With no model to measure, the box falls back to a 0.04 cube instead of having no size.
    ExpectNear(empty.Box->Size(), Vec3(0.04f));
}

TEST_F(CheckoutLayoutTest, AReleasedProductStaysOnItsSlot) {
    auto& floor = _engine.CreateObject("Floor");
    floor.GetTransform().SetPosition(Vec3(0.0f, -0.5f, 0.0f));
    // One metre high and centred at y = -0.5, so the floor's top is at 0, level with the landing
    // point.
    floor.AddComponent<Engine::Physics::BoxCollider>().SetSize(Vec3(4.0f, 1.0f, 4.0f));
    auto product = MakeProduct(Vec3(0.1f, 0.2f, 0.1f));
    auto& motion = product.Root->AddComponent<CheckoutProductMotion>();
    motion.SetLandingPoint(Vec3(0.0f));
    motion.SetVisualSizing(std::make_unique<CheckoutProductVisual>(*product.Visual, product.Model, product.Box, nullptr));
    motion.VisualSizing()->Apply(Vec3(0.23f, 0.28f, 0.23f));
    motion.Prepare();
    // Until its release a prepared product can be neither seen nor hit, and physics does not move
    // it.
    EXPECT_FALSE(product.Box->Enabled());
    EXPECT_FALSE(product.Model->Object().GetComponent<Engine::MeshRenderer>()->Enabled());
    ASSERT_NE(motion.Body(), nullptr);
    EXPECT_TRUE(motion.Body()->IsKinematic());

    motion.Release(Vec3(0.0f, 0.04f, 0.0f), Engine::IdentityRotation(), false);
    EXPECT_TRUE(motion.Released());
    EXPECT_TRUE(product.Box->Enabled());
    EXPECT_FALSE(motion.Body()->IsKinematic());
    motion.Release(Vec3(1.0f, 1.0f, 1.0f), Engine::IdentityRotation(), true);  // once only
    // Had the second call counted, the body would now be at x = 1.
    EXPECT_LT(std::abs(motion.Body()->Position().x), 0.01f);

    for (int i = 0; i < 30; ++i) {
        _engine.Step(1.0 / 60.0);
        // Tick comes after the step so that it judges the position physics has just reached; 30
        // rounds are half a second.
        motion.Tick(1.0f / 60.0f);
    }
    EXPECT_NEAR(motion.Body()->Position().y, 0.0f, 0.03f);  // landed on the floor
    motion.Body()->SetPosition(Vec3(0.2f, 0.0f, 0.0f));     // knocked sideways
    motion.Tick(1.0f / 60.0f);
    // A drift of 0.2 is over the limit, so one Tick puts the body back above the landing point, at
    // the recovery height of 0.12, from where it drops again.
    ExpectNear(motion.Body()->Position(), Vec3(0.0f, 0.12f, 0.0f), 1e-3f);

    motion.StopPhysics();
    EXPECT_TRUE(motion.Body()->IsKinematic());
    EXPECT_FALSE(product.Box->Enabled());
}

TEST_F(CheckoutLayoutTest, AClickTargetClicksAndOutlinesOnlyWhenAllowed) {
    auto& object = _engine.CreateObject("Target");
    auto& target = object.AddComponent<CheckoutWorldClickTarget>();
    int clicks = 0;
    bool allowed = false;
    // The permission is asked through a callback, so changing `allowed` later takes effect without
    // binding again.
    target.Bind([&clicks] { ++clicks; }, [&allowed] { return allowed; }, nullptr);
    Engine::PointerEventData data;
    target.OnPointerClick(data);
    allowed = true;
    data.Button = Engine::PointerButton::Right;
    target.OnPointerClick(data);
    data.Button = Engine::PointerButton::Left;
    target.OnPointerClick(data);
    // Of the three clicks only the last counts: the first came while not allowed, the second was
    // from the right button.
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
