/*
 * Checks the pad texts for a locked, a running and an unknown drone, then the lamp colours at
 * chosen charges and pulses. Whole colours are compared exactly, while alphas that come out of the
 * pulse arithmetic get a float tolerance.
 */
#include "features/staff/drones/client/drone_pad_presentation.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Features::Drones::Client {
namespace {

using Shared::DronePhase;
using Shared::DroneState;

TEST(DronePadPresentation, TheActionFollowsActivationAndTheDronesState) {
    auto texts = DronePadPresentation::Texts(false, std::nullopt);
    EXPECT_EQ(texts.DisplayName, "无人机 · 待激活");
    EXPECT_EQ(texts.ActionText, "广告券激活");
    EXPECT_EQ(texts.ActionIconKey, "drone");
    DroneState on;
    on.Enabled = true;
    texts = DronePadPresentation::Texts(true, on);
    EXPECT_EQ(texts.DisplayName, "无人机 · 待机");
    EXPECT_EQ(texts.ActionText, "暂停");
    EXPECT_EQ(texts.ActionIconKey, "pause");
    // No coupon rules and no state: the lock branch is skipped and the default state reads as
    // paused.
    texts = DronePadPresentation::Texts(std::nullopt, std::nullopt);
    EXPECT_EQ(texts.DisplayName, "无人机 · 已暂停");
    EXPECT_EQ(texts.ActionText, "启动");
    EXPECT_EQ(texts.ActionIconKey, "play");
}

TEST(DronePadPresentation, LampsShowTheChargeAndOnlyTheCurrentOnePulses) {
    // Lamp 0 is past its third, lamp 1 is the current one and lamp 2 is out. The pulse gives 0.5 *
    // 0.8 + 0.2 = 0.6.
    const auto half = DronePadPresentation::BatteryLamps(0.5f, 0.0f, true, 0.5f);
    const DroneColour dark{0.035f, 0.08f, 0.09f, 1.0f};
    EXPECT_EQ(half[0], (DroneColour{0.12f, 0.8f, 0.88f, 1.0f}));
    EXPECT_NE(half[1], dark);
    EXPECT_FLOAT_EQ(half[1].A, 0.6f);  // the current lamp, dimmed by the pulse
    EXPECT_EQ(half[2], dark);
    const auto low = DronePadPresentation::BatteryLamps(0.1f, 0.0f, false, 1.0f);
    EXPECT_EQ(low[0], (DroneColour{1.0f, 0.46f, 0.06f, 1.0f}));
    EXPECT_EQ(low[1], dark);

    DroneState state;
    EXPECT_EQ(DronePadPresentation::Indicator(state, false, 1.0f), (DroneColour{0.12f, 0.16f, 0.17f, 1.0f}));
    state.Enabled = true;
    state.Notice = Shared::DroneNotice::Full;
    EXPECT_EQ(DronePadPresentation::Indicator(state, false, 1.0f), (DroneColour{0.9f, 0.5f, 0.1f, 1.0f}));
    // Charging is decided before the notice, so the Full notice set above no longer matters here.
    EXPECT_FLOAT_EQ(DronePadPresentation::Indicator(state, true, 1.0f).A, 1.0f);
    EXPECT_FLOAT_EQ(DronePadPresentation::ContactLight(true, 0.0f).A, 0.4f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Drones::Client
