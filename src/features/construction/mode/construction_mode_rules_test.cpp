// The pure rules of construction mode: movement bounds, the overhead camera, touches and the rotation slider.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/construction/mode/construction_camera_rig.hpp"
#include "features/construction/mode/construction_movement_bounds.hpp"
#include "features/construction/mode/construction_pointer_input.hpp"

namespace Quorvane::Pellowick::Construction::Mode {
namespace {

using Shared::BuildableRuntimeRule;
using Shared::ConstructionGridAreaRules;
using Shared::GridCell;
using Shared::GridPoseDto;

ConstructionGridAreaRules Area(std::int32_t minX, std::int32_t maxX, std::int32_t minZ, std::int32_t maxZ) {
    ConstructionGridAreaRules area;
    area.AreaId = "test.area";
    area.MinX = minX;
    area.MaxX = maxX;
    area.MinZ = minZ;
    area.MaxZ = maxZ;
    return area;
}

BuildableRuntimeRule Footprint(std::vector<GridCell> cells) {
    BuildableRuntimeRule rule;
    rule.SolidCells = std::move(cells);
    return rule;
}

TEST(ConstructionMovementBoundsTest, ClampPose) {
    const auto area = Area(0, 9, 0, 9);
    const auto bar = Footprint({{0, 0}, {1, 0}});  // 2 by 1 along +X
    GridPoseDto result;

    // A request that fits comes back unchanged, its own area id included.
    EXPECT_TRUE(ConstructionMovementBounds::TryClampPose(area, bar, GridPoseDto("other.id", 3, 3, 0), result));
    EXPECT_EQ(result, GridPoseDto("other.id", 3, 3, 0));

    // Outside: the nearest fitting cell with the area's id and the requested turns.
    EXPECT_TRUE(ConstructionMovementBounds::TryClampPose(area, bar, GridPoseDto("other.id", 12, 4, 0), result));
    EXPECT_EQ(result, GridPoseDto("test.area", 8, 4, 0));

    // One quarter turn: (x, z) → (z, −x), so the bar runs along −Z and needs z ≥ 1.
    EXPECT_EQ(ConstructionMovementBounds::Turn({1, 0}, 1), (GridCell{0, -1}));
    EXPECT_EQ(ConstructionMovementBounds::Turn({1, 0}, 0), (GridCell{1, 0}));
    EXPECT_EQ(ConstructionMovementBounds::Turn({1, 0}, -1), (GridCell{1, 0}));
    EXPECT_TRUE(ConstructionMovementBounds::TryClampPose(area, bar, GridPoseDto("test.area", 4, 0, 1), result));
    EXPECT_EQ(result, GridPoseDto("test.area", 4, 1, 1));

    // Equal distances: the smaller Z wins, then the smaller X.
    auto holed = Area(0, 2, 0, 2);
    holed.BlockedCells = {{1, 1}};
    const auto dot = Footprint({{0, 0}});
    EXPECT_TRUE(ConstructionMovementBounds::TryClampPose(holed, dot, GridPoseDto("test.area", 1, 1, 0), result));
    EXPECT_EQ(result, GridPoseDto("test.area", 1, 0, 0));
    holed.PlacementBlockedCells = {{1, 0}};
    EXPECT_TRUE(ConstructionMovementBounds::TryClampPose(holed, dot, GridPoseDto("test.area", 1, 1, 0), result));
    EXPECT_EQ(result, GridPoseDto("test.area", 0, 1, 0));

    // Nothing fits: false, the result is the request.
    const auto wide = Footprint({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    EXPECT_FALSE(ConstructionMovementBounds::TryClampPose(Area(0, 2, 0, 5), wide, GridPoseDto("x", 1, 1, 0), result));
    EXPECT_EQ(result, GridPoseDto("x", 1, 1, 0));
}

TEST(ConstructionMovementBoundsTest, ContainsAndFocus) {
    auto allowed = Area(0, 4, 0, 4);
    EXPECT_TRUE(ConstructionMovementBounds::Contains(allowed, 4, 0));  // rectangle only: every cell inside
    EXPECT_FALSE(ConstructionMovementBounds::Contains(allowed, 5, 0));
    allowed.AllowedCells = std::unordered_set<GridCell>{{0, 0}, {1, 0}};
    EXPECT_FALSE(ConstructionMovementBounds::Contains(allowed, 2, 0));
    EXPECT_TRUE(ConstructionMovementBounds::Contains(allowed, 1, 0));

    const WorldPoint origin{0.0f, 1.0f, 0.0f};
    // Inside: the point itself at the origin's height.
    EXPECT_EQ(ConstructionMovementBounds::ClampFocus(allowed, {0.3f, 7.0f, 0.1f}, origin, 0.5f),
              (WorldPoint{0.3f, 1.0f, 0.1f}));
    // Beyond the edge: the nearest point of the nearest allowed cell's square, not its centre.
    const WorldPoint clamped = ConstructionMovementBounds::ClampFocus(allowed, {5.0f, 0.0f, 0.1f}, origin, 0.5f);
    EXPECT_FLOAT_EQ(clamped.X, 0.75f);
    EXPECT_FLOAT_EQ(clamped.Z, 0.1f);
    EXPECT_FLOAT_EQ(clamped.Y, 1.0f);
    // No allowed cell at all: the origin.
    EXPECT_EQ(ConstructionMovementBounds::ClampFocus(Area(0, -1, 0, -1), {5.0f, 0.0f, 5.0f}, origin, 0.5f), origin);
}

TEST(ConstructionCameraRigTest, ZoomPanAndEdges) {
    const auto area = Area(-40, 40, -40, 40);
    ConstructionCameraRig rig(ConstructionCameraSettings{}, WorldPoint{}, 0.5f);
    rig.SetScreen(1920.0f, 1080.0f);
    rig.PlaceOver({2.0f, 0.0f, 3.0f});
    EXPECT_FLOAT_EQ(rig.Position().Y, 18.0f);

    // Zoom keeps the centre's ground point and the height within 8..28.
    const WorldPoint centre = rig.GroundPointAt(rig.ScreenCentre());
    rig.Zoom(100.0f, area);
    EXPECT_FLOAT_EQ(rig.Position().Y, 28.0f);
    rig.Zoom(-100.0f, area);
    EXPECT_FLOAT_EQ(rig.Position().Y, 8.0f);
    EXPECT_NEAR(rig.GroundPointAt(rig.ScreenCentre()).X, centre.X, 1e-4);
    EXPECT_NEAR(rig.GroundPointAt(rig.ScreenCentre()).Z, centre.Z, 1e-4);

    // The ground under the finger follows the finger.
    const ScreenPoint from{900.0f, 500.0f};
    const ScreenPoint to{1000.0f, 420.0f};
    const WorldPoint grabbed = rig.GroundPointAt(from);
    rig.Pan(from, to, area);
    EXPECT_NEAR(rig.GroundPointAt(to).X, grabbed.X, 1e-4);
    EXPECT_NEAR(rig.GroundPointAt(to).Z, grabbed.Z, 1e-4);
    // World and screen agree.
    const ScreenPoint back = rig.WorldToScreen(grabbed);
    EXPECT_NEAR(back.X, to.X, 1e-2);
    EXPECT_NEAR(back.Y, to.Y, 1e-2);

    // A camera at or below the plane picks the grid origin.
    ConstructionCameraRig low(ConstructionCameraSettings{}, WorldPoint{1.0f, 2.0f, 3.0f}, 0.5f);
    low.SetPosition({5.0f, 2.0f, 5.0f});
    EXPECT_EQ(low.GroundPointAt({10.0f, 10.0f}), (WorldPoint{1.0f, 2.0f, 3.0f}));

    // Edge pan: 8 m/s at the very edge, the frame time capped at 0.1 s; nothing in the middle.
    const ScreenRect safe{0.0f, 0.0f, 1920.0f, 1080.0f};
    rig.PlaceOver({0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(rig.EdgePan({960.0f, 540.0f}, safe, 0.1f, area));
    EXPECT_TRUE(rig.EdgePan({1920.0f, 540.0f}, safe, 0.5f, area));
    EXPECT_NEAR(rig.Position().X, 0.8f, 1e-4);
    const float halfBand = 0.12f * 1080.0f * 0.5f;  // half-way into the bottom band
    EXPECT_TRUE(rig.EdgePan({960.0f, halfBand}, safe, 0.05f, area));
    EXPECT_NEAR(rig.Position().Z, -0.2f, 1e-3);

    // The camera focus never leaves the build areas.
    rig.PlaceOver({500.0f, 0.0f, 0.0f});
    rig.Clamp(area);
    EXPECT_NEAR(rig.GroundPointAt(rig.ScreenCentre()).X, 20.25f, 1e-3);
}

TEST(ConstructionCameraRigTest, DragThreshold) {
    const std::vector<std::pair<float, float>> cases = {
        {2160.0f, 24.0f}, {1080.0f, 12.0f}, {480.0f, 6.0f}, {100.0f, 6.0f}};
    for (const auto& [height, threshold] : cases) {
        EXPECT_FLOAT_EQ(ConstructionDragThresholdPixels(height), threshold) << height;
    }
}

class RecordingSink final : public IConstructionPointerSink {
public:
    std::vector<std::string> Calls;
    float Zoomed = 0.0f;
    ConstructionTouchInput* Input = nullptr;
    void BeginPointer(ScreenPoint p) override { Calls.push_back("begin " + Text(p)); }
    void DragPointer(ScreenPoint p) override { Calls.push_back("drag " + Text(p)); }
    void EndPointer(ScreenPoint p) override { Calls.push_back("end " + Text(p)); }
    void ClearPointer() override { Calls.push_back("clear"); }
    void ZoomCamera(float delta) override {
        Zoomed += delta;
        Calls.push_back("zoom");
    }
    void ResetInput() override { Calls.push_back("reset"); }
    static std::string Text(ScreenPoint p) {
        return std::to_string(static_cast<int>(p.X)) + "," + std::to_string(static_cast<int>(p.Y));
    }
};

TEST(ConstructionTouchInputTest, TapDragAndPinch) {
    ConstructionTouchInput input;
    RecordingSink sink;
    using P = TouchPhase;
    const auto frame = [&](std::vector<TouchSample> touches) { return input.Handle(touches, sink); };

    EXPECT_FALSE(frame({}));  // no finger: the mouse is read
    // A tap: press, hold, lift.
    EXPECT_TRUE(frame({{1, {10, 10}, P::Began}}));
    EXPECT_TRUE(frame({{1, {12, 11}, P::Moved}}));
    EXPECT_TRUE(frame({{1, {12, 11}, P::Ended, false}}));
    EXPECT_EQ(sink.Calls, (std::vector<std::string>{"begin 10,10", "drag 10,10", "drag 12,11", "end 12,11", "reset"}));
    EXPECT_FALSE(frame({}));

    // A pinch: the spread lowers the camera by 0.02 per pixel; the finger left afterwards stays inert.
    sink.Calls.clear();
    EXPECT_TRUE(frame({{2, {100, 100}, P::Began}, {3, {200, 100}, P::Began}}));
    EXPECT_TRUE(frame({{2, {50, 100}, P::Moved}, {3, {250, 100}, P::Moved}}));
    EXPECT_FLOAT_EQ(sink.Zoomed, -2.0f);
    EXPECT_TRUE(frame({{2, {50, 100}, P::Stationary}, {3, {250, 100}, P::Ended, false}}));
    EXPECT_TRUE(frame({{2, {80, 100}, P::Moved}}));
    EXPECT_EQ(std::count(sink.Calls.begin(), sink.Calls.end(), "drag 80,100"), 0);
    EXPECT_TRUE(frame({{2, {80, 100}, P::Ended, false}}));
    EXPECT_FALSE(input.Waiting());

    // A pinch with one finger that began on a button does not zoom.
    sink.Zoomed = 0.0f;
    TouchSample onButton{4, {100, 100}, P::Began};
    onButton.OverUi = true;
    EXPECT_TRUE(frame({onButton, {5, {200, 100}, P::Began}}));
    EXPECT_TRUE(frame({{4, {50, 100}, P::Moved}, {5, {300, 100}, P::Moved}}));
    EXPECT_FLOAT_EQ(sink.Zoomed, 0.0f);
    frame({{4, {50, 100}, P::Ended, false}, {5, {300, 100}, P::Ended, false}});

    // A finger already down when first seen waits until every finger is lifted.
    sink.Calls.clear();
    EXPECT_TRUE(frame({{6, {10, 10}, P::Moved}}));
    EXPECT_TRUE(frame({{6, {40, 10}, P::Moved}}));
    EXPECT_EQ(sink.Calls, std::vector<std::string>{});
}

TEST(ConstructionRotationSliderTest, StepsWithHysteresis) {
    ConstructionRotationSlider slider;
    ASSERT_TRUE(slider.Press(7, 0.0f, 1.0f));
    EXPECT_FALSE(slider.Press(8, 0.0f, 1.0f));                             // held already
    EXPECT_EQ(slider.Drag(8, 300.0f, true), std::vector<std::int32_t>{});  // another pointer is ignored

    struct Case {
        float X;
        std::vector<std::int32_t> Steps;
        std::int32_t Slot;
    };
    const std::vector<Case> cases = {
        {30.0f, {}, 0},      {56.0f, {-1}, 1},  {50.0f, {}, 1},        {48.0f, {1}, 0},
        {-55.0f, {}, 0},     {-56.0f, {1}, -1}, {-112.0f, {1}, -2},    {-105.0f, {}, -2},
        {-104.0f, {-1}, -1}, {-48.0f, {-1}, 0}, {200.0f, {-1, -1}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(slider.Drag(7, c.X, true), c.Steps) << c.X;
        EXPECT_EQ(slider.Slot(), c.Slot) << c.X;
    }
    EXPECT_FLOAT_EQ(slider.ThumbX(), 112.0f);                              // the thumb stops at two steps
    EXPECT_EQ(slider.Drag(7, 10.0f, false), std::vector<std::int32_t>{});  // no longer interactable: released
    EXPECT_FALSE(slider.IsHolding());
    EXPECT_FLOAT_EQ(slider.ThumbX(), 0.0f);

    // A canvas scale divides the travel.
    ASSERT_TRUE(slider.Press(1, 100.0f, 2.0f));
    EXPECT_EQ(slider.Drag(1, 200.0f, true), std::vector<std::int32_t>{});
    EXPECT_EQ(slider.Drag(1, 212.0f, true), std::vector<std::int32_t>{-1});
    EXPECT_TRUE(slider.Release(1));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Mode
