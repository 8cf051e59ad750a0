/*
 * Checks the vertical layout group together with a scroll view, driving both by canvas frames and
 * simulated pointer input. Rows are added to the scroll content, and a frame must run before sizes
 * are read, because that is when the group stacks the rows and resizes the content. Vertical
 * scroll position 1 is the top and 0 the bottom.
 */
#include <gtest/gtest.h>

#include "engine/ui/layout_group.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using LayoutTest = Testing::UiTest;

TEST_F(LayoutTest, VerticalGroupsStackActiveChildrenAndGrowWithThem) {
    auto& scroll = UiBuild::ScrollView(CanvasObject(), "list", Vec2(300.0f, 200.0f));
    RectTransform& content = *scroll.Content();
    content.Object().GetComponent<VerticalLayoutGroup>()->SetSpacing(10.0f);
    std::vector<RectTransform*> rows;
    for (int i = 0; i < 5; ++i) {
        rows.push_back(&UiBuild::Rect(content.Object(), "row" + std::to_string(i), Vec2(50.0f, 100.0f)));
    }
    rows[1]->Object().SetActive(false);
    // Row 1 is inactive by now, so this layout leaves no slot or gap for it.
    _driver.Frame();

    EXPECT_EQ(content.Rect().Height, 4 * 100.0f + 3 * 10.0f);
    EXPECT_EQ(rows[0]->Rect().Width, 300.0f);  // the group controls the width
    // Row 0 and one gap take 110, and the centred pivot lies another 50 down; x is half of the 300
    // width.
    EXPECT_EQ(rows[2]->AnchoredPosition(), Vec2(150.0f, -(110.0f + 50.0f)));
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 1.0f);

    scroll.SetVerticalNormalizedPosition(0.0f);  // the bottom of the content at the bottom of the view
    // The content exceeds the view by 430 - 200 = 230, which is the whole scroll range.
    EXPECT_FLOAT_EQ(content.AnchoredPosition().y, 430.0f - 200.0f);
    scroll.SetVerticalNormalizedPosition(1.0f);

    // Dragging up scrolls down, clamped at the end; after release the content glides until stopped.
    _driver.SetFrameSeconds(0.02);
    _driver.Press(scroll, 0, Vec2(0.5f, 0.2f));
    _driver.MoveTo(scroll, 0, Vec2(0.5f, 0.5f));
    _driver.MoveTo(scroll, 0, Vec2(0.5f, 0.8f));
    // The pointer rose by 0.6 of the 200 high view, so the content followed by 120.
    EXPECT_NEAR(content.AnchoredPosition().y, 120.0f, 1e-3f);
    _driver.Release();
    _driver.Frame();
    EXPECT_GT(content.AnchoredPosition().y, 120.0f);
    EXPECT_NE(scroll.Velocity(), Vec2(0.0f));
    scroll.StopMovement();
    const float stopped = content.AnchoredPosition().y;
    _driver.Frame();
    EXPECT_EQ(content.AnchoredPosition().y, stopped);

    // This drag covers 200 from a position already above 120, which would pass 230 without the
    // clamp.
    _driver.Drag(scroll, Vec2(0.5f, 0.0f), Vec2(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(content.AnchoredPosition().y, 230.0f);
}

TEST_F(LayoutTest, ContentShorterThanTheViewStaysAtTheTopWhateverTheScrollPosition) {
    auto& scroll = UiBuild::ScrollView(CanvasObject(), "list", Vec2(300.0f, 200.0f));
    RectTransform& content = *scroll.Content();
    UiBuild::Rect(content.Object(), "row0", Vec2(50.0f, 60.0f));
    _driver.Frame();
    for (float position : {1.0f, 0.0f, 0.5f}) {
        // With 60 of content in a view of 200 there is no overflow for the position to scale.
        scroll.SetVerticalNormalizedPosition(position);
        EXPECT_FLOAT_EQ(content.AnchoredPosition().y, 0.0f) << position;  // the content's top at the view's top
    }
    UiBuild::Rect(content.Object(), "row1", Vec2(50.0f, 60.0f));  // it grows downwards from there
    _driver.Frame();
    EXPECT_EQ(content.Rect().Height, 120.0f);
    EXPECT_FLOAT_EQ(content.AnchoredPosition().y, 0.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
