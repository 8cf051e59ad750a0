#include "features/inventory/view/layout/product_unit_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/view/inventory_view_fixture_for_tests.hpp"
#include "features/inventory/view/layout/product_display_visual.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Engine::Quat;
using Engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// A 0.1 m cube standing on the origin, measured as corners.
ProductUnitShape Cube(Vec3 size = Vec3(0.1f), Vec3 center = Vec3(0.0f, 0.05f, 0.0f)) {
    ProductUnitShape shape;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 sign{(corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                        (corner & 4) != 0 ? 1.0f : -1.0f};
        shape.Corners.push_back(center + sign * size * 0.5f);
    }
    return shape;
}

ProductLayoutKey Key(std::int32_t capacity, std::int32_t columns, std::int32_t layers, Vec3 center, Vec3 size,
                     float maxDimension = 0.0f, bool produce = false, Quat rotation = Engine::IdentityRotation()) {
    return ProductLayoutKey(nullptr, capacity, columns, layers, center, size, rotation, maxDimension, produce);
}

struct SlotExpectation {
    std::size_t Slot;
    Vec3 Position;
};

struct LayoutCase {
    std::string Name;
    ProductLayoutKey LayoutKey;
    ProductUnitShape Shape;
    std::size_t PoseCount;
    float Scale;
    std::vector<SlotExpectation> Slots;
};

TEST(ProductUnitLayoutTest, PlacesUnitsInTheVolumeAsTheCasesSay) {
    const Vec3 box{0.4f, 0.3f, 0.3f};
    const Vec3 boxCenter{0.0f, 0.15f, 0.0f};
    const std::vector<LayoutCase> cases = {
        // Two layers of 2 x 2 at scale 1.41: slot 4 starts the second layer one scaled unit / 0.94 higher.
        {"worked example",
         Key(8, 2, 8, boxCenter, box),
         Cube(),
         8,
         1.41f,
         {{0, {-0.1f, 0.0f, -0.075f}},
          {1, {0.1f, 0.0f, -0.075f}},
          {2, {-0.1f, 0.0f, 0.075f}},
          {3, {0.1f, 0.0f, 0.075f}},
          {4, {-0.1f, 0.15f, -0.075f}},
          {7, {0.1f, 0.15f, 0.075f}}}},
        // One layer allowed: 8 units in one flat layer, 4 columns x 2 rows fits best (0.94).
        {"one layer",
         Key(8, 2, 1, boxCenter, box),
         Cube(),
         8,
         0.94f,
         {{0, {-0.15f, 0.0f, -0.075f}}, {3, {0.15f, 0.0f, -0.075f}}, {4, {-0.15f, 0.0f, 0.075f}}}},
        // A capacity below 1 lays out exactly one slot, centred on the floor.
        {"capacity zero", Key(0, 4, 4, boxCenter, box), Cube(), 1, 2.82f, {{0, {0.0f, 0.0f, 0.0f}}}},
        {"capacity negative", Key(-5, 4, 4, boxCenter, box), Cube(), 1, 2.82f, {{0, {0.0f, 0.0f, 0.0f}}}},
        // The cap limits the largest scaled dimension to 0.05 m.
        {"max dimension caps", Key(1, 1, 1, boxCenter, box, 0.05f), Cube(), 1, 0.5f, {{0, {0.0f, 0.0f, 0.0f}}}},
        {"max dimension zero", Key(1, 1, 1, boxCenter, box, 0.0f), Cube(), 1, 2.82f, {{0, {0.0f, 0.0f, 0.0f}}}},
        // No renderers: a 0.1 m cube centred on the origin, so the unit sinks by half its scaled height less.
        {"no renderers", Key(1, 1, 1, boxCenter, box), ProductUnitShape{}, 1, 2.82f, {{0, {0.0f, 0.141f, 0.0f}}}},
        // A flat unit (no height): the y ratio is 1, the others limit.
        {"flat unit",
         Key(1, 1, 1, boxCenter, box),
         Cube(Vec3(0.1f, 0.0f, 0.1f), Vec3(0.0f)),
         1,
         1.0f,
         {{0, {0.0f, 0.0f, 0.0f}}}},
        // One row of three, two layers or a stack of three all reach 0.94: more layers win.
        {"more layers win ties",
         Key(3, 1, 3, Vec3(0.0f, 0.15f, 0.0f), Vec3(0.1f, 0.3f, 0.3f)),
         Cube(),
         3,
         0.94f,
         {{0, {0.0f, 0.0f, 0.0f}}, {1, {0.0f, 0.1f, 0.0f}}, {2, {0.0f, 0.2f, 0.0f}}}},
    };
    for (const LayoutCase& test : cases) {
        const ProductLayout layout = ProductUnitLayout::BuildLayout(test.LayoutKey, test.Shape);
        ASSERT_EQ(layout->size(), test.PoseCount) << test.Name;
        EXPECT_NEAR((*layout)[0].LocalScale.x, test.Scale, 1e-4f) << test.Name;
        for (const SlotExpectation& slot : test.Slots) {
            ExpectNear((*layout)[slot.Slot].LocalPosition, slot.Position,
                       test.Name + " slot " + std::to_string(slot.Slot));
        }
    }
}

TEST(ProductUnitLayoutTest, EqualScalesWithEqualLayersPreferMoreColumnsOnlyWithoutMoreSlots) {
    // 4 units, one layer, a square volume: 2 x 2 and 4 x 1 / 1 x 4 are not equal; use a volume where 1 x 4 and
    // 2 x 2 tie: width 0.2, depth 0.4 (1 column: sz = 0.094/0.1; 2 columns: sx = 0.094/0.1, sz = 0.188/0.1).
    const ProductLayout square =
        ProductUnitLayout::BuildLayout(Key(4, 1, 1, Vec3(0.0f, 0.5f, 0.0f), Vec3(0.2f, 1.0f, 0.4f)), Cube());
    EXPECT_NEAR((*square)[0].LocalScale.x, 0.94f, 1e-4f);
    // 2 columns won the tie: slot 1 sits beside slot 0, not behind it.
    EXPECT_NEAR((*square)[1].LocalPosition.z, (*square)[0].LocalPosition.z, 1e-5f);
    EXPECT_GT((*square)[1].LocalPosition.x, (*square)[0].LocalPosition.x);

    // 3 units: 2 columns x 2 rows ties 1 column x 3 rows but would use 4 slots, so one column stays.
    const ProductLayout three =
        ProductUnitLayout::BuildLayout(Key(3, 1, 1, Vec3(0.0f, 0.5f, 0.0f), Vec3(0.2f, 1.0f, 0.3f)), Cube());
    EXPECT_NEAR((*three)[0].LocalScale.x, 0.94f, 1e-4f);
    EXPECT_NEAR((*three)[1].LocalPosition.x, (*three)[0].LocalPosition.x, 1e-5f) << "one column";
    EXPECT_GT((*three)[2].LocalPosition.z, (*three)[1].LocalPosition.z);
}

TEST(ProductUnitLayoutTest, ProduceRowsAreStaggeredCentredAndTurnEveryOtherUnit) {
    const ProductLayoutKey key = Key(4, 2, 1, Vec3(0.0f, 0.15f, 0.0f), Vec3(0.4f, 0.3f, 0.4f), 0.0f, true);
    const ProductLayout layout = ProductUnitLayout::BuildLayout(key, Cube());
    ASSERT_EQ(layout->size(), 4u);
    const ProductUnitPose& first = (*layout)[0];
    const ProductUnitPose& second = (*layout)[1];
    const ProductUnitPose& third = (*layout)[2];
    // Row 0 lies at the high-z side and shifts left, row 1 shifts right.
    EXPECT_GT(first.LocalPosition.z, third.LocalPosition.z);
    EXPECT_LT(first.LocalPosition.x + second.LocalPosition.x, 0.0f);
    EXPECT_GT(third.LocalPosition.x + (*layout)[3].LocalPosition.x, 0.0f);
    // Even (row + column) keeps the rotation, odd turns by 8 degrees about up.
    EXPECT_EQ(first.LocalRotation, Engine::IdentityRotation());
    EXPECT_NEAR(Engine::Angle(second.LocalRotation, Engine::IdentityRotation()), 8.0f, 1e-3f);
    EXPECT_NEAR(Engine::Angle(third.LocalRotation, Engine::IdentityRotation()), 8.0f, 1e-3f);
    // The cap applies to the final scale only.
    const ProductLayout capped = ProductUnitLayout::BuildLayout(
        Key(4, 2, 1, Vec3(0.0f, 0.15f, 0.0f), Vec3(0.4f, 0.3f, 0.4f), 0.05f, true), Cube());
    EXPECT_LT((*capped)[0].LocalScale.x, first.LocalScale.x);
    const Vec3 unit = Cube().BoundsAfter(glm::angleAxis(0.13962634f, Engine::UpAxis())).Size();
    EXPECT_NEAR((*capped)[0].LocalScale.x, 0.05f / std::max(unit.x, unit.z), 1e-4f);
}

TEST(ProductUnitLayoutTest, KeysCompareEveryFieldAndStoreOneForSmallCapacities) {
    const ProductLayoutKey a = Key(8, 2, 8, Vec3(0.0f), Vec3(1.0f));
    EXPECT_EQ(a, Key(8, 2, 8, Vec3(0.0f), Vec3(1.0f)));
    EXPECT_EQ(a.Hash(), Key(8, 2, 8, Vec3(0.0f), Vec3(1.0f)).Hash());
    EXPECT_NE(a, Key(8, 2, 8, Vec3(0.0f), Vec3(1.0f), 0.0f, true));
    EXPECT_NE(a, Key(8, 2, 8, Vec3(0.0f), Vec3(1.0f, 1.0f, 1.0001f)));
    EXPECT_NE(a, Key(8, 2, 8, Vec3(0.0f), Vec3(1.0f), 0.0f, false, Engine::Euler(0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(Key(-3, 1, 1, Vec3(0.0f), Vec3(1.0f)).Capacity, 1);
    EXPECT_EQ(Key(1, 1, 1, Vec3(0.0f), Vec3(1.0f)), Key(0, 1, 1, Vec3(0.0f), Vec3(1.0f)));
    EXPECT_FLOAT_EQ(ProductUnitLayout::SafeRatio(2.0f, 0.0001f), 1.0f);
    EXPECT_FLOAT_EQ(ProductUnitLayout::SafeRatio(2.0f, 0.5f), 4.0f);
}

class ProductUnitPoseTest : public Testing::StartedEngineTest {};

TEST_F(ProductUnitPoseTest, CalculatePoseMeasuresTheTemplateAndChecksItsArguments) {
    auto prefab = CubeTemplate();
    auto& parent = _engine.CreateObject("Shelf");
    Engine::SceneObject& visual = ProductUnitLayout::CreateVisual(prefab, &parent);
    const Vec3 center{0.0f, 0.15f, 0.0f};
    const Vec3 size{0.4f, 0.3f, 0.3f};
    const ProductUnitPose pose =
        ProductUnitLayout::CalculatePose(&visual, 4, 8, 2, 8, false, center, size, Engine::IdentityRotation(), 0.0f);
    ExpectNear(pose.LocalPosition, {-0.1f, 0.15f, -0.075f}, "slot 4");
    EXPECT_NEAR(pose.LocalScale.y, 1.41f, 1e-4f);
    // The bounds of the template root's renderers, turned.
    const Engine::Bounds turned =
        ProductUnitLayout::CalculateBoundsRelativeTo(visual, Engine::Euler(90.0f, 0.0f, 0.0f));
    ExpectNear(turned.Center, {0.0f, 0.0f, 0.05f}, "turned centre");

    // A plain object is laid out from its own renderers.
    auto& plain = _engine.CreateObject("Plain");
    const ProductUnitPose plainPose =
        ProductUnitLayout::CalculatePose(&plain, 0, 1, 1, 1, false, center, size, Engine::IdentityRotation(), 0.0f);
    EXPECT_NEAR(plainPose.LocalScale.x, 2.82f, 1e-4f);

    try {
        ProductUnitLayout::CalculatePose(nullptr, 0, 1, 1, 1, false, center, size, Engine::IdentityRotation(), 0.0f);
        FAIL() << "no visual";
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "visual");
    }
    for (int index : {8, -1}) {
        try {
            ProductUnitLayout::CalculatePose(&visual, index, 8, 2, 8, false, center, size, Engine::IdentityRotation(),
                                             0.0f);
            FAIL() << "index " << index;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "index");
        }
    }
}

TEST_F(ProductUnitPoseTest, AVisualRemembersItsLastLayout) {
    auto prefab = CubeTemplate();
    auto& parent = _engine.CreateObject("Shelf");
    auto* visual = ProductUnitLayout::CreateVisual(prefab, &parent).GetComponent<ProductDisplayVisual>();
    ASSERT_NE(visual, nullptr);
    const ProductLayoutKey key(prefab, 4, 2, 1, Vec3(0.0f), Vec3(1.0f), Engine::IdentityRotation(), 0.0f, false);
    const ProductLayout first = visual->GetLayout(key);
    EXPECT_EQ(visual->GetLayout(key), first) << "the same shared array";
    ProductLayoutKey other = key;
    other.Columns = 3;
    EXPECT_NE(visual->GetLayout(other), first);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
