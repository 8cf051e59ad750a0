/*
 * Checks that rectangles follow their parent and the screen size, notify behaviours only on a real
 * change of rectangle, keep the right values when reparented, and map screen points back to local
 * ones. Expected positions start from the canvas centre, (960, 540) before any resolution change.
 */
#include "engine/ui/rect_transform.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using RectTransformTest = Testing::UiTest;

// Counts the two callbacks, so tests can tell a change of rectangle from a change of parent.
class DimensionsProbe : public UiBehaviour {
public:
    int Changes = 0;
    int HierarchyChanges = 0;

protected:
    void OnRectTransformDimensionsChange() override { ++Changes; }
    void OnCanvasHierarchyChanged() override { ++HierarchyChanges; }
};

TEST_F(RectTransformTest, LaysOutInTheParentAndFollowsItsSize) {
    auto& panel = UiBuild::Rect(CanvasObject(), "panel", Vec2(400.0f, 200.0f), Vec2(100.0f, 50.0f));
    auto& corner = UiBuild::Rect(panel.Object(), "corner", Vec2(20.0f, 10.0f));
    corner.SetAnchors(Vec2(1.0f), Vec2(1.0f));  // top-right corner of the panel
    corner.SetPivot(Vec2(1.0f));
    auto& stretched = UiBuild::StretchedRect(panel.Object(), "fill");
    stretched.SetOffsetMin(Vec2(10.0f, 5.0f));
    stretched.SetOffsetMax(Vec2(-10.0f, -5.0f));

    // The canvas covers the screen: world units are pixels from the bottom-left corner.
    auto worldCorners = corner.WorldCorners();
    // Canvas centre, plus the panel's position, plus half its 400 x 200 size.
    EXPECT_EQ(Vec2(worldCorners[2]), Vec2(960.0f + 100.0f + 200.0f, 540.0f + 50.0f + 100.0f));
    // The offsets take 10 off left and right and 5 off top and bottom: 400 - 20 = 380 and 200 - 10
    // = 190.
    EXPECT_EQ(stretched.Rect(), (UiRectArea{-190.0f, -95.0f, 380.0f, 190.0f}));

    panel.SetSizeDelta(Vec2(600.0f, 200.0f));
    // Resizing the panel alone moved the corner: half of 600 is 300, with no call on the child.
    EXPECT_EQ(corner.GetTransform().LocalPosition(), Vec3(300.0f, 100.0f, 0.0f));
    EXPECT_EQ(stretched.Rect().Width, 580.0f);

    _engine.Screen().SetResolution(1280, 720);
    // The new resolution puts the centre at (640, 360); the panel's bottom-left lies half of 600 x
    // 200 away from its pivot.
    EXPECT_EQ(Vec2(panel.WorldCorners()[0]), Vec2(640.0f + 100.0f - 300.0f, 360.0f + 50.0f - 100.0f));
}

TEST_F(RectTransformTest, TellsItsComponentsWhenItsRectangleChanges) {
    auto& panel = UiBuild::Rect(CanvasObject(), "panel", Vec2(400.0f, 200.0f));
    auto& child = UiBuild::StretchedRect(panel.Object(), "child");
    auto& probe = child.Object().AddComponent<DimensionsProbe>();

    panel.SetAnchoredPosition(Vec2(30.0f, 0.0f));  // moves, same size: the child's rectangle is unchanged
    EXPECT_EQ(probe.Changes, 0);
    // The stretched child widens with the panel, so its probe hears of the parent's change once.
    panel.SetSizeDelta(Vec2(500.0f, 200.0f));
    EXPECT_EQ(probe.Changes, 1);
    panel.SetSizeDelta(Vec2(500.0f, 200.0f));
    EXPECT_EQ(probe.Changes, 1);
}

TEST_F(RectTransformTest, MovingUnderAnotherParentKeepsLayoutValuesOrTheWorldPose) {
    auto& left = UiBuild::Rect(CanvasObject(), "left", Vec2(200.0f), Vec2(-500.0f, 0.0f));
    auto& right = UiBuild::Rect(CanvasObject(), "right", Vec2(400.0f), Vec2(500.0f, 0.0f));
    auto& item = UiBuild::Rect(left.Object(), "item", Vec2(50.0f), Vec2(10.0f, 20.0f));
    auto& probe = item.Object().AddComponent<DimensionsProbe>();

    // False keeps the layout values, so the item lands at the same offset from the other panel's
    // centre: 500 + 10 = 510.
    item.GetTransform().SetParent(&right.GetTransform(), false);
    EXPECT_EQ(item.AnchoredPosition(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(Vec2(item.GetTransform().Position()), Vec2(960.0f + 510.0f, 540.0f + 20.0f));
    EXPECT_EQ(probe.HierarchyChanges, 1);

    const Vec3 world = item.GetTransform().Position();
    item.GetTransform().SetParent(&left.GetTransform(), true);
    EXPECT_EQ(item.GetTransform().Position(), world);
    // The item stays at world x 1470 while the left panel's centre is at 460, hence 1010.
    EXPECT_EQ(item.AnchoredPosition(), Vec2(1010.0f, 20.0f));
}

TEST_F(RectTransformTest, ScreenPointsMapIntoScaledAndRotatedRectangles) {
    auto& rect = UiBuild::Rect(CanvasObject(), "rect", Vec2(100.0f));
    rect.GetTransform().SetLocalScale(Vec3(2.0f));
    rect.GetTransform().SetLocalEulerAngles(Vec3(0.0f, 0.0f, 90.0f));
    Vec2 local;
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(rect, Vec2(960.0f, 540.0f + 40.0f), local));
    // At scale 2, 40 pixels are 20 local units. The quarter turn changes the direction, so only
    // the length is compared.
    EXPECT_NEAR(glm::length(local), 20.0f, 1e-3f);
    EXPECT_TRUE(rect.Rect().Contains(local));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
