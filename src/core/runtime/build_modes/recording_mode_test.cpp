/*
 * Drives RecordingMode with invented touch frames and times, so no real clock or device is
 * involved. The fixture switches the mode on before each of its tests and records every Changed
 * value, and Hold plays a run of frames through Tick. Two plain tests check the tolerance formula
 * and the fixed build switches.
 */
#include "core/runtime/build_modes/recording_mode.hpp"

#include "core/runtime/build_modes/build_flags.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Quorvane::Pellowick::Runtime::BuildModes {
namespace {

// Touch frames for a 1080 x 2400 screen (tolerance 43.2 pixels).
RecordingFrameInput Touches(double now, std::vector<TouchSample> touches, bool focused = true) {
    RecordingFrameInput input;
    input.RealTimeSeconds = now;
    input.HasFocus = focused;
    input.HasTouchScreen = true;
    input.Touches = std::move(touches);
    input.ScreenWidth = 1080;
    input.ScreenHeight = 2400;
    return input;
}

// Only the first finger varies: dx shifts it sideways and firstId replaces it, which is enough to
// restart a hold.
std::vector<TouchSample> ThreeFingers(float dx = 0, std::int32_t firstId = 1) {
    return {{firstId, {100 + dx, 100}, true}, {2, {300, 100}, true}, {3, {500, 100}, true}};
}

class RecordingModeTest : public ::testing::Test {
protected:
    RecordingMode _mode;
    std::vector<bool> _changes;
    // Subscribed during construction, before SetUp runs, so _changes already begins with true in
    // each test. Being declared last, the subscription is destroyed before the vector its callback
    // writes to.
    Foundation::Subscription _subscription =
        _mode.Changed().Subscribe([this](bool active) { _changes.push_back(active); });

    void SetUp() override { _mode.SetActive(true); }

    // Samples every 0.1 s from `from` to `until` with the given touches.
    void Hold(double from, double until, const std::vector<TouchSample>& touches, bool focused = true) {
        // The small slack keeps the final sample when repeated adding of 0.1 lands slightly above
        // `until`.
        for (double now = from; now <= until + 1e-9; now += 0.1) {
            _mode.Tick(Touches(now, touches, focused));
        }
    }
};

TEST_F(RecordingModeTest, ThreeStillFingersForTwoSecondsLeaveRecordingModeOnce) {
    Hold(0.0, 1.9, ThreeFingers());
    EXPECT_TRUE(_mode.IsActive());
    // Exactly 2.0 seconds after the first sample, which is enough because only a shorter hold is
    // refused.
    _mode.Tick(Touches(2.0, ThreeFingers()));
    EXPECT_FALSE(_mode.IsActive());
    EXPECT_EQ(_changes, (std::vector<bool>{true, false}));
    Hold(2.1, 6.0, ThreeFingers());  // inactive: nothing more
    EXPECT_EQ(_changes.size(), 2u);
}

TEST_F(RecordingModeTest, OtherTouchCountsAndLostFocusNeverComplete) {
    auto four = ThreeFingers();
    four.push_back({4, {700, 100}, true});
    Hold(0.0, 3.0, four);
    Hold(3.1, 6.0, ThreeFingers(), false);
    auto twoPressed = ThreeFingers();
    twoPressed[1].IsPressed = false;
    Hold(6.1, 9.0, twoPressed);
    EXPECT_TRUE(_mode.IsActive());
}

TEST_F(RecordingModeTest, ANewFingerAMoveBeyondToleranceOrAGapRestartsTheHold) {
    Hold(0.0, 1.5, ThreeFingers());
    Hold(1.6, 3.5, ThreeFingers(0, 9));  // one finger lifted and replaced: restarts at 1.6
    EXPECT_TRUE(_mode.IsActive());
    // The first finger is 43 pixels from its origin, and 43 squared is 1849, below the limit of
    // about 1866. The hold begun at 1.6 therefore goes on and completes during this run.
    Hold(3.6, 5.5, ThreeFingers(43.0f, 9));  // within 43.2 pixels of where it began
    EXPECT_FALSE(_mode.IsActive());

    _mode.SetActive(true);
    Hold(10.0, 11.5, ThreeFingers());
    Hold(11.6, 13.5, ThreeFingers(44.0f));  // moved too far: restarts at 11.6
    EXPECT_TRUE(_mode.IsActive());
    Hold(14.1, 15.9, ThreeFingers(44.0f));  // a 0.6 s gap: restarts at 14.1
    EXPECT_TRUE(_mode.IsActive());
    // The hold begun at 14.1 reaches two seconds near 16.1, inside this run.
    Hold(16.0, 16.2, ThreeFingers(44.0f));
    EXPECT_FALSE(_mode.IsActive());
}

TEST_F(RecordingModeTest, SettingTheCurrentStateRaisesNothing) {
    _mode.SetActive(true);
    _mode.SetActive(false);
    _mode.SetActive(false);
    EXPECT_EQ(_changes, (std::vector<bool>{true, false}));
}

TEST(RecordingExitGesture, ToleranceIsFourPercentOfTheShorterSideButAtLeast24Pixels) {
    EXPECT_NEAR(RecordingMode::ToleranceFor(1080, 2400), 43.2f, 1e-4);
    // 4 % of 480 is 19.2, so the lower bound of 24 applies.
    EXPECT_EQ(RecordingMode::ToleranceFor(480, 800), 24.0f);
}

TEST(BuildFlags, FilmingIsOffAndThePlatformIsZadEzi) {
    static_assert(!FilmingBuild::Enabled);
    EXPECT_EQ(FilmingBuild::Capacity(4), 4);
    EXPECT_STREQ(FilmingBuild::CompatibilityTag(), "");
    EXPECT_EQ(OnlinePlatformSelection::Current, OnlinePlatform::ZadEzi);
    EXPECT_FALSE(OnlinePlatformSelection::IsSteam);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::BuildModes
