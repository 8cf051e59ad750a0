/*
 * Checks how an opened or closed carton shows a product's units, and how the unit visuals travel
 * between the box and the scene's cache. Each test builds its own box, drives it through calls
 * such as RenderContent and SetOpen, and then reads both the box's unit list and the cache's
 * IdleCount. A unit is either shown by the box, handed to a caller, or idle in the cache, so the
 * two counts together show where the visuals went. Objects destroyed during a test leave the tree
 * only after the engine steps, which is why some checks follow a Step call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/view/boxes/product_box_fixture_for_tests.hpp"
#include "features/inventory/view/layout/product_unit_layout.hpp"
#include "features/inventory/view/layout/product_visual_cache.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Engine::SceneObject;
using Engine::Vec3;

class ProductBoxPresentationTest : public Testing::ProductBoxTest {
protected:
    std::shared_ptr<Shared::ProductDefinition> _soap = MakeProduct("product.soap");
    std::shared_ptr<Shared::ProductDefinition> _milk = MakeProduct("product.milk");
    // The cache has to be open before a box asks for units: CreateVisual looks it up by the
    // parent's scene and makes unpooled copies when there is none, which would leave IdleCount at
    // zero.
    std::shared_ptr<ProductVisualCache> _cache = ProductUnitLayout::OpenSceneCache(_engine.Scenes().ActiveScene());
};

TEST_F(ProductBoxPresentationTest, OpeningLaysTheUnitsOutAndClosingReleasesThem) {
    Carton carton = MakeCarton(false);
    ProductBoxPresentation& box = *carton.Presentation;
    // The request is made while the carton is closed and is not repeated after SetOpen(true), so
    // the six units seen later prove that the box remembers it.
    box.RenderContent(_soap, 6, 24);
    EXPECT_EQ(box.VisibleUnitCount(), 0u) << "a closed carton holds no unit visuals";
    EXPECT_TRUE(carton.Parts.ClosedVisual->ActiveSelf());
    EXPECT_TRUE(carton.Parts.TopContentLabel->ActiveSelf());
    EXPECT_FALSE(carton.Parts.OpenVisual->ActiveSelf());
    EXPECT_FALSE(carton.Parts.ContentRoot->ActiveSelf());
    EXPECT_EQ(carton.Parts.FrontFlap->GetTransform().LocalRotation(), Engine::IdentityRotation());

    box.SetOpen(true);
    EXPECT_TRUE(box.IsOpen());
    ASSERT_EQ(box.VisibleUnitCount(), 6u);
    EXPECT_EQ(box.RenderedProductId(), "product.soap");
    EXPECT_FALSE(carton.Parts.ClosedVisual->ActiveSelf());
    EXPECT_FALSE(carton.Parts.TopContentLabel->ActiveSelf());
    EXPECT_TRUE(carton.Parts.OpenVisual->ActiveSelf());
    EXPECT_TRUE(carton.Parts.ContentRoot->ActiveSelf());
    EXPECT_LT(Engine::Angle(carton.Parts.FrontFlap->GetTransform().LocalRotation(), Engine::Euler(-110.0f, 0.0f, 0.0f)),
              0.01f);
    EXPECT_LT(Engine::Angle(carton.Parts.RightFlap->GetTransform().LocalRotation(), Engine::Euler(0.0f, 0.0f, -110.0f)),
              0.01f);
    // Every unit stands at its layout slot under the content root.
    for (std::size_t i = 0; i < box.VisibleUnitCount(); ++i) {
        SceneObject* unit = box.ContentUnits()[i].Get();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetTransform().Parent(), &carton.Parts.ContentRoot->GetTransform());
        // The comparison below is exact, so these arguments must describe the same volume and
        // capacity the box was set up with. Capacity is 24 although six units show, because slots
        // are computed for a full carton and do not move as it empties.
        const ProductUnitPose pose = ProductUnitLayout::CalculatePose(
            unit, static_cast<std::int32_t>(i), 24, 4, 24, false, Vec3(0.0f, 0.78f, 0.0f), Vec3(1.2f, 0.58f, 0.86f),
            Engine::IdentityRotation(), 0.0f);
        EXPECT_EQ(unit->GetTransform().LocalPosition(), pose.LocalPosition);
        EXPECT_EQ(unit->GetTransform().LocalScale(), pose.LocalScale);
    }
    EXPECT_TRUE(box.Batch().IsPrepared());
    EXPECT_EQ(box.Batch().MergedObjectCount(), 1u) << "six cubes of one material merge";

    box.ToggleOpen();
    EXPECT_FALSE(box.IsOpen());
    EXPECT_EQ(box.VisibleUnitCount(), 0u);
    EXPECT_EQ(_cache->IdleCount(), 6) << "released units go back to the scene's cache";
    EXPECT_EQ(box.Batch().MergedObjectCount(), 0u);
    box.SetOpen(true);
    EXPECT_EQ(box.VisibleUnitCount(), 6u);
    EXPECT_EQ(_cache->IdleCount(), 0) << "reopening rents the same visuals";
}

// Expects the shown count to be held between zero and the capacity, with a capacity of 0 treated
// as 1: 5 units of 0 show one, while 0 units of 0 show none.
TEST_F(ProductBoxPresentationTest, TheShownUnitsAreClampedToTheCapacity) {
    struct Case {
        std::int32_t Units;
        std::int32_t Capacity;
        std::size_t Shown;
    };
    const std::vector<Case> cases = {{30, 24, 24}, {-1, 24, 0}, {5, 0, 1}, {0, 0, 0}, {3, 1, 1}, {12, 12, 12}};
    // One carton serves all cases in turn, so the list also covers growing and shrinking between
    // requests.
    Carton carton = MakeCarton(true);
    for (const Case& test : cases) {
        carton.Presentation->RenderContent(_soap, test.Units, test.Capacity);
        EXPECT_EQ(carton.Presentation->VisibleUnitCount(), test.Shown) << test.Units << " of " << test.Capacity;
    }
    carton.Presentation->RenderContent(nullptr, 3, 24);
    EXPECT_EQ(carton.Presentation->VisibleUnitCount(), 0u) << "no product, no units";
}

TEST_F(ProductBoxPresentationTest, AnotherProductReplacesEveryUnitAndOneMoreUnitPosesOnlyTheNewOne) {
    Carton carton = MakeCarton(true);
    ProductBoxPresentation& box = *carton.Presentation;
    box.RenderContent(_soap, 3, 24);
    // This is a copy of the list, so it still names the first three soap units after the box has
    // replaced its own.
    const std::vector<Engine::ObjectRef<SceneObject>> soapUnits = box.ContentUnits();

    // A marker on an existing unit survives adding one unit with the same layout.
    soapUnits[0]->GetTransform().SetLocalPosition(Vec3(9.0f));
    box.RenderContent(_soap, 4, 24);
    ASSERT_EQ(box.VisibleUnitCount(), 4u);
    EXPECT_EQ(box.ContentUnits()[0], soapUnits[0]);
    EXPECT_EQ(soapUnits[0]->GetTransform().LocalPosition(), Vec3(9.0f)) << "only the new unit is posed";
    EXPECT_NE(box.ContentUnits()[3]->GetTransform().LocalPosition(), Vec3(0.0f));

    // A changed layout poses every unit again.
    box.InvalidateLayout();
    box.RenderContent(_soap, 4, 24);
    EXPECT_NE(soapUnits[0]->GetTransform().LocalPosition(), Vec3(9.0f));

    // Nothing changes for the same request.
    const Vec3 before = box.ContentUnits()[1]->GetTransform().LocalPosition();
    box.ContentUnits()[1]->GetTransform().SetLocalPosition(Vec3(7.0f));
    box.RenderContent(_soap, 4, 24);
    EXPECT_EQ(box.ContentUnits()[1]->GetTransform().LocalPosition(), Vec3(7.0f));
    box.ContentUnits()[1]->GetTransform().SetLocalPosition(before);

    box.RenderContent(_milk, 4, 24);
    ASSERT_EQ(box.VisibleUnitCount(), 4u);
    EXPECT_EQ(box.RenderedProductId(), "product.milk");
    for (const auto& unit : box.ContentUnits()) {
        EXPECT_EQ(unit->Name(), "product.milk_Display");
        for (const auto& old : soapUnits) {
            EXPECT_NE(unit, old);
        }
    }
    // Three units came from the first request and one from the second, giving four. The loop above
    // compares only the first three, so this count also covers the fourth.
    EXPECT_EQ(_cache->IdleCount(), 4) << "the soap units are pooled";

    box.RenderContent(_milk, 2, 24);
    EXPECT_EQ(box.VisibleUnitCount(), 2u);
}

TEST_F(ProductBoxPresentationTest, DetachingTakesUnitsFromTheEndAndTheCallerOwnsThem) {
    Carton carton = MakeCarton(true);
    ProductBoxPresentation& box = *carton.Presentation;
    // Moving the carton off the origin makes local and world positions differ, so the checks on x
    // below fail if detaching kept the local position instead of the world one.
    carton.Root->GetTransform().SetPosition(Vec3(2.0f, 0.0f, 0.0f));
    box.RenderContent(_soap, 3, 24);
    // The list is copied because detaching empties the box's own.
    const auto units = box.ContentUnits();
    const Vec3 lastWorld = units[2]->GetTransform().Position();

    // Asking for more units than are shown yields just those present: 5 requested, 3 returned.
    const auto detached = box.DetachUnitsForTransfer(5);
    ASSERT_EQ(detached.size(), 3u);
    EXPECT_EQ(detached[0], units[2]) << "last unit first";
    EXPECT_EQ(detached[2], units[0]);
    EXPECT_EQ(box.VisibleUnitCount(), 0u);
    EXPECT_EQ(detached[0]->GetTransform().Parent(), nullptr);
    const Vec3 world = detached[0]->GetTransform().Position();
    EXPECT_NEAR(world.x, lastWorld.x, 1e-4f);
    EXPECT_NEAR(world.y, lastWorld.y, 1e-4f);
    EXPECT_TRUE(detached[0]->ActiveSelf());
    // The caller hands them back when the flight ends.
    for (const auto& unit : detached) {
        // DestroyVisual gives a pooled visual back to its cache rather than destroying it, so
        // three idle visuals are expected next.
        ProductUnitLayout::DestroyVisual(unit.Get());
    }
    EXPECT_EQ(_cache->IdleCount(), 3);

    box.RenderContent(_soap, 4, 24);
    const auto two = box.DetachUnitsForTransfer(2);
    EXPECT_EQ(two.size(), 2u);
    EXPECT_EQ(box.VisibleUnitCount(), 2u);
    EXPECT_TRUE(box.Batch().IsPrepared()) << "rebuilt over the remaining units";
    EXPECT_TRUE(box.DetachUnitsForTransfer(-1).empty());
}

TEST_F(ProductBoxPresentationTest, TheIconShowsOnEveryImageAndNoIconHidesThem) {
    Carton carton = MakeCarton(false);
    ProductBoxPresentation& box = *carton.Presentation;
    box.SetContentIcon(_soap->Icon());
    EXPECT_EQ(box.ContentIcon(), _soap->Icon());
    EXPECT_TRUE(carton.Parts.ContentImage->Enabled());
    EXPECT_EQ(carton.Parts.AdditionalContentImages[0]->Sprite(), _soap->Icon());
    box.SetContentIcon(nullptr);
    EXPECT_FALSE(carton.Parts.ContentImage->Enabled());
    EXPECT_FALSE(carton.Parts.AdditionalContentImages[0]->Enabled());

    // This component gets none of the carton's parts, so each missing part can be met one at a
    // time: first the image, then the content root.
    auto& bare = _engine.CreateObject("Bare").AddComponent<ProductBoxPresentation>();
    // The exception is caught by hand because its message is checked as well as its type.
    try {
        bare.SetContentIcon(nullptr);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Product box content Image has not been assigned.");
    }
    EXPECT_EQ(bare.ContentIcon(), nullptr);
    bare.SetOpen(true);
    bare.RenderContent(_soap, 3, 24);
    EXPECT_EQ(bare.VisibleUnitCount(), 0u) << "no content root: nothing to show";
    EXPECT_THROW(bare.ConfigureContentLayout(nullptr, Vec3(0.0f), Vec3(1.0f), 2), Foundation::ArgumentNullError);
    // The last argument is 0 here, and the box must still show all three units.
    bare.ConfigureContentLayout(&bare.Object().CreateChild("Inside"), Vec3(0.0f), Vec3(1.0f), 0);
    bare.RenderContent(_soap, 3, 24);
    EXPECT_EQ(bare.VisibleUnitCount(), 3u);
}

TEST_F(ProductBoxPresentationTest, ClearingReleasesUnitsAndGeneratedChildren) {
    Carton carton = MakeCarton(true);
    ProductBoxPresentation& box = *carton.Presentation;
    box.RenderContent(_soap, 3, 24);
    // The box did not create this visual and does not list it; it is merely a child of the content
    // root. Clearing must find it there, so three soap units and one milk unit make four idle.
    ProductUnitLayout::CreateVisual(_milk->UnitDisplayModel(), carton.Parts.ContentRoot.Get());
    box.ClearGeneratedChildren();
    EXPECT_EQ(box.VisibleUnitCount(), 0u);
    EXPECT_EQ(_cache->IdleCount(), 4) << "the stray visual is pooled too";
    _engine.Step(0.0);
    EXPECT_EQ(carton.Parts.ContentRoot->ChildCount(), 0u) << "the merged mesh object is gone at the frame's end";

    // Two of the four idle visuals are rented again, which leaves two. If the destroyed carton's
    // units were returned, the final count would be four.
    box.RenderContent(_soap, 2, 24);
    carton.Root->Destroy();
    _engine.Step(0.0);
    EXPECT_EQ(_cache->IdleCount(), 2) << "units being destroyed with their carton are not pooled";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
