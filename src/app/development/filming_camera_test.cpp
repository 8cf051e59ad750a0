// The filming camera as it behaves once created: captions, steering limits, the published pose, markers and
// disposal; and that this build creates none.

#include "app/development/filming_camera.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvane::Pellowick::App::Development {
namespace {

// Recording is declared before Camera, so it exists when the camera's constructor takes it and is
// destroyed only after the camera. Building the camera is also what fills the recording mode's
// FilmingCommand and FilmingLabel.
struct FilmingFixture {
    Pellowick::Runtime::BuildModes::RecordingMode Recording;
    FilmingCameraController Camera{Recording};

    // Enters from the origin with a usable view and free input, the one combination that is
    // accepted. The ASSERT returns from this helper only, so a failure is reported but the calling
    // test runs on.
    void Enter(float yaw = 0.0f, float pitch = 0.0f) {
        ASSERT_TRUE(Camera.EnterCamera(true, false, Engine::Vec3(0.0f), yaw, pitch));
    }
};

TEST(FilmingCameraTest, ThisBuildCreatesNoneAndItsCommandDoesNothing) {
    Pellowick::Runtime::BuildModes::RecordingMode recording;
    EXPECT_EQ(FilmingCameraController::CreateForScene(recording), nullptr);
    EXPECT_FALSE(recording.FilmingCommand);

    // Building the controller directly gets round the factory, which returns null here, and so
    // lets the remaining tests exercise the camera.
    FilmingFixture fixture;
    ASSERT_TRUE(fixture.Recording.FilmingCommand);
    // The command is installed and callable, yet both words leave the camera out of filming and
    // the recording mode inactive.
    fixture.Recording.FilmingCommand("camera");
    fixture.Recording.FilmingCommand("hud");
    EXPECT_FALSE(fixture.Camera.IsFilming());
    EXPECT_FALSE(fixture.Recording.IsActive());
}

TEST(FilmingCameraTest, CaptionsFollowTheState) {
    FilmingFixture fixture;
    const auto label = [&](const char* id) { return fixture.Recording.FilmingLabel(id); };
    // Captions before filming starts. The last two rows fix the fallback: an unknown id and an
    // empty one both get the resume caption.
    const std::vector<std::pair<const char*, const char*>> idle = {
        {"camera", "自由摄影 · F1"},     {"hud", "隐藏界面 · F2"},      {"save", "保存当前机位 · F4"},
        {"recall", "返回保存机位 · F5"}, {"up", "镜头升高 0.5 米"},     {"down", "镜头降低 0.5 米"},
        {"speed", "镜头速度：1.5 m/s"},  {"fov", "视角：65°"},          {"float", "开启轻微浮动"},
        {"markers", "隐藏摄影机标记"},   {"anything", "恢复游玩 · F3"}, {"", "恢复游玩 · F3"},
    };
    for (const auto& [id, caption] : idle) EXPECT_EQ(label(id), caption) << id;

    fixture.Enter();
    fixture.Camera.SetHidden(true);
    EXPECT_EQ(label("camera"), "返回第一人称 · F1");
    EXPECT_EQ(label("hud"), "显示界面 · F2");
    // The field of view to the nearest integer, halves to even: 64.5 shows 64.
    FilmingFrame frame;
    // Zooming needs the right button. 25 units of scroll then narrow the default 65 degrees to
    // 64.5, exactly on a half, where rounding to even (64) and rounding up (65) differ.
    frame.RightButton = true;
    frame.Scroll = 25.0f;
    fixture.Camera.Tick(0.016f, frame);
    EXPECT_FLOAT_EQ(fixture.Camera.Fov(), 64.5f);
    EXPECT_EQ(label("fov"), "视角：64°");
}

TEST(FilmingCameraTest, SteeringHoldsPitchFovAndStepWithinTheirLimits) {
    FilmingFixture fixture;
    fixture.Enter();
    FilmingFrame look;
    look.RightButton = true;
    // Negative mouse y looks up and positive scroll narrows the view. Both amounts overshoot on
    // purpose, so the results are the limits themselves: 85 degrees of pitch and 20 of view.
    look.Mouse = Engine::Vec2(0.0f, -1000.0f);  // far up
    look.Scroll = 10000.0f;                     // far narrower
    fixture.Camera.Tick(0.016f, look);
    EXPECT_FLOAT_EQ(fixture.Camera.Pitch(), 85.0f);
    EXPECT_FLOAT_EQ(fixture.Camera.Fov(), 20.0f);
    // The pitch now starts from 85 and has to cross the whole 170 degrees to reach -85, hence the
    // larger mouse movement. The view likewise goes from 20 to its upper limit of 100.
    look.Mouse = Engine::Vec2(0.0f, 2000.0f);
    look.Scroll = -10000.0f;
    fixture.Camera.Tick(0.016f, look);
    EXPECT_FLOAT_EQ(fixture.Camera.Pitch(), -85.0f);
    EXPECT_FLOAT_EQ(fixture.Camera.Fov(), 100.0f);
    // Without the right button the mouse neither looks nor zooms.
    look.RightButton = false;
    // Positive scroll would narrow the view from 100, so an unchanged value shows that the button
    // gates the zoom.
    look.Scroll = 10000.0f;
    fixture.Camera.Tick(0.016f, look);
    EXPECT_FLOAT_EQ(fixture.Camera.Pitch(), -85.0f);
    EXPECT_FLOAT_EQ(fixture.Camera.Fov(), 100.0f);

    // Forward at the selected 1.5 m/s: a 0.2 s frame moves as far as a 0.05 s one; shift triples it.
    struct Case {
        float Dt;
        bool Shift;
        float Expected;
    };
    // Expected distance is speed times time, with the time capped at 0.05 s: 1.5 * 0.05 = 0.075,
    // 0.2 s is cut to the same 0.075, 1.5 * 0.02 = 0.03, and with shift 1.5 * 0.05 * 3 = 0.225.
    for (const Case& row : std::vector<Case>{
             {0.05f, false, 0.075f}, {0.2f, false, 0.075f}, {0.02f, false, 0.03f}, {0.05f, true, 0.225f}}) {
        // Each row gets a new camera at the origin with yaw 0, so the position after one tick is
        // the distance moved, and forward is +z.
        FilmingFixture level;
        level.Enter();
        FilmingFrame forward;
        forward.Keys = Engine::Vec3(0.0f, 0.0f, 1.0f);
        forward.Shift = row.Shift;
        level.Camera.Tick(row.Dt, forward);
        EXPECT_NEAR(level.Camera.Position().z, row.Expected, 1e-5f) << row.Dt << (row.Shift ? " shift" : "");
        EXPECT_NEAR(level.Camera.Position().x, 0.0f, 1e-5f);
    }

    // Not focused, or not allowed to steer: nothing moves.
    FilmingFixture held;
    held.Enter();
    FilmingFrame blocked;
    blocked.Keys = Engine::Vec3(1.0f, 1.0f, 1.0f);
    // The two gates are closed one at a time, so either alone must be enough to stop movement on
    // all three axes.
    blocked.CanControl = false;
    held.Camera.Tick(0.05f, blocked);
    blocked.CanControl = true;
    blocked.Focused = false;
    held.Camera.Tick(0.05f, blocked);
    EXPECT_EQ(held.Camera.Position(), Engine::Vec3(0.0f));
}

TEST(FilmingCameraTest, PosesWrapTouchesSteerFromTheirSideOnly) {
    FilmingFixture fixture;
    fixture.Enter(190.0f, 0.0f);
    fixture.Camera.Tick(0.016f, FilmingFrame{});
    ASSERT_TRUE(fixture.Camera.PublishedPose().has_value());
    // Element 3 of the pose is the yaw, after x, y and z. It is published wrapped: 190 - 360 =
    // -170.
    EXPECT_FLOAT_EQ((*fixture.Camera.PublishedPose())[3], -170.0f);
    // The wrapped range excludes -180 and includes 180, so -180 becomes 180. Likewise 540 - 360 =
    // 180, -190 + 360 = 170 and 359 - 360 = -1.
    for (const auto& [given, wrapped] : std::vector<std::pair<float, float>>{
             {180.0f, 180.0f}, {-180.0f, 180.0f}, {540.0f, 180.0f}, {-190.0f, 170.0f}, {0.0f, 0.0f}, {359.0f, -1.0f}}) {
        EXPECT_FLOAT_EQ(WrapFilmingDegrees(given), wrapped) << given;
    }

    // A touch beginning in the middle of the screen steers nothing; one at the left moves.
    FilmingFixture touched;
    touched.Enter();
    FilmingFrame middle;
    // The first frame begins the touch and the second drags the same id 400 down. Where a touch
    // begins decides what it steers, so this drag must change neither position nor pitch.
    middle.Touches = {{1, Engine::Vec2(960.0f, 500.0f), Engine::Vec2(0.0f), true, true, false}};
    touched.Camera.Tick(0.05f, middle);
    middle.Touches = {{1, Engine::Vec2(960.0f, 900.0f), Engine::Vec2(0.0f, 400.0f), false, true, false}};
    touched.Camera.Tick(0.05f, middle);
    EXPECT_EQ(touched.Camera.Position(), Engine::Vec3(0.0f));
    EXPECT_FLOAT_EQ(touched.Camera.Pitch(), 0.0f);
    FilmingFrame left;
    left.Touches = {{2, Engine::Vec2(100.0f, 500.0f), Engine::Vec2(0.0f), true, true, false}};
    touched.Camera.Tick(0.05f, left);
    // Only the position changes here; the movement value stays zero. The stick is therefore
    // measured from where the touch began. The beginning frame adds no distance, so the total is
    // one capped step, 1.5 * 0.05 = 0.075.
    left.Touches = {{2, Engine::Vec2(100.0f, 900.0f), Engine::Vec2(0.0f), false, true, false}};
    touched.Camera.Tick(0.05f, left);
    EXPECT_NEAR(touched.Camera.Position().z, 0.075f, 1e-5f) << "a full stick forward";

    // Leaving filming withdraws the pose.
    fixture.Camera.ExitCamera();
    EXPECT_FALSE(fixture.Camera.PublishedPose().has_value());
}

TEST(FilmingCameraTest, MarkersShowOnlyWhileAllowedAndAtMostFour) {
    FilmingFixture fixture;
    const FilmingPose pose = {1.0f, 2.0f, 3.0f, 90.0f, 0.0f};
    // Five ids compete for four places and the last is turned away; the earlier ones are not
    // evicted. The empty name makes the marker show the default one.
    for (const char* id : {"a", "b", "c", "d", "e"}) fixture.Camera.ReceiveMarker(id, pose, "", 10.0);
    ASSERT_EQ(fixture.Camera.Markers().size(), 4U);
    EXPECT_FALSE(fixture.Camera.Markers().contains("e"));
    EXPECT_EQ(fixture.Camera.Markers().at("a").Name(), "摄影师");
    EXPECT_EQ(fixture.Camera.Markers().at("a").Position(), Engine::Vec3(1.0f, 2.0f, 3.0f))
        << "the first pose places it";

    // Visibility is worked out during Tick, so each probe runs a frame at the given time before
    // reading marker "a". That marker must exist, since at() throws otherwise.
    const auto visible = [&](double now, bool ready = true) {
        FilmingFrame frame;
        frame.RealTimeSeconds = now;
        frame.BridgeReady = ready;
        fixture.Camera.Tick(0.016f, frame);
        return fixture.Camera.Markers().at("a").IsVisible();
    };
    // The pose arrived at 10.0, so it is 2 s old here and 4.5 s old at the next probe, past the
    // limit.
    EXPECT_TRUE(visible(12.0));
    EXPECT_FALSE(visible(14.5)) << "no pose for 4 s";
    // A stale marker is hidden but kept, and a new pose for the same id brings it back.
    fixture.Camera.ReceiveMarker("a", pose, "Ann", 14.5);
    EXPECT_TRUE(visible(14.6));
    EXPECT_FALSE(visible(14.6, false)) << "bridge not ready";
    fixture.Camera.SetHidden(true);
    EXPECT_FALSE(visible(14.6)) << "interface hidden";
    fixture.Camera.SetHidden(false);
    EXPECT_TRUE(visible(14.6));

    // An empty pose removes the marker at once instead of waiting for it to go stale, which frees
    // the place that "e" was refused earlier.
    fixture.Camera.ReceiveMarker("a", std::nullopt, "", 15.0);
    EXPECT_FALSE(fixture.Camera.Markers().contains("a"));
    fixture.Camera.ReceiveMarker("e", pose, "Eve", 15.0);
    EXPECT_TRUE(fixture.Camera.Markers().contains("e")) << "a freed place is taken";
}

TEST(FilmingCameraTest, HidingFollowsTheRecordingModeAndDisposalRunsOnce) {
    FilmingFixture fixture;
    fixture.Enter();
    // The link runs both ways: hiding the interface activates the recording mode, and deactivating
    // that mode shows the interface again.
    fixture.Camera.SetHidden(true);
    EXPECT_TRUE(fixture.Recording.IsActive());
    fixture.Recording.SetActive(false);  // the exit gesture
    EXPECT_FALSE(fixture.Camera.IsHidden());

    // Filming, hiding and a marker are all in place before disposal, so each check below sees a
    // state that really changed.
    fixture.Camera.SetHidden(true);
    fixture.Camera.ReceiveMarker("a", FilmingPose{}, "", 0.0);
    fixture.Camera.Dispose();
    EXPECT_TRUE(fixture.Camera.IsDisposed());
    EXPECT_FALSE(fixture.Camera.IsFilming());
    EXPECT_FALSE(fixture.Camera.IsHidden());
    EXPECT_FALSE(fixture.Recording.IsActive());
    EXPECT_TRUE(fixture.Camera.Markers().empty());
    EXPECT_FALSE(fixture.Recording.FilmingCommand);
    EXPECT_FALSE(fixture.Recording.FilmingLabel);
    // A second disposal, and the recording mode's later changes, touch nothing.
    fixture.Recording.FilmingLabel = [](const std::string&) { return std::string("other"); };
    // The label now belongs to someone else. A disposal that cleared the callbacks again would
    // wipe it, so "other" must survive.
    fixture.Camera.Dispose();
    fixture.Recording.SetActive(true);
    EXPECT_EQ(fixture.Recording.FilmingLabel("camera"), "other");
    EXPECT_FALSE(fixture.Camera.IsHidden());
    // The arguments are ones a live camera accepts; only the disposal makes this fail.
    EXPECT_FALSE(fixture.Camera.EnterCamera(true, false, Engine::Vec3(0.0f), 0.0f, 0.0f));
}

TEST(FilmingCameraTest, EnteringNeedsAUsableViewAndFreeInput) {
    FilmingFixture fixture;
    // Each refusal has a single cause, first the unusable view and then the occupied input.
    // Neither leaves any state behind, so the same camera can still enter afterwards.
    EXPECT_FALSE(fixture.Camera.EnterCamera(false, false, Engine::Vec3(0.0f), 0.0f, 0.0f));
    EXPECT_FALSE(fixture.Camera.EnterCamera(true, true, Engine::Vec3(0.0f), 0.0f, 0.0f));
    EXPECT_FALSE(fixture.Camera.IsFilming());
    // 350 wraps to 350 - 360 = -10. Limiting it without wrapping first would give 85 instead.
    EXPECT_TRUE(fixture.Camera.EnterCamera(true, false, Engine::Vec3(1.0f, 2.0f, 3.0f), 10.0f, 350.0f));
    EXPECT_FLOAT_EQ(fixture.Camera.Pitch(), -10.0f) << "the view's pitch within -180 to 180";
    EXPECT_EQ(fixture.Camera.Position(), Engine::Vec3(1.0f, 2.0f, 3.0f));
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Development
