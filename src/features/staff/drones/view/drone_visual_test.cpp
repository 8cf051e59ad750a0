#include "features/staff/drones/view/drone_visual.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {
namespace {

using Shared::DronePhase;
using Shared::DroneState;

class DroneVisualTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& drone = _engine.CreateObject("Drone");
        cargo = &drone.CreateChild("Cargo");
        visual = &drone.AddComponent<DroneVisual>();
        visual->SetParts(cargo);
    }
    Engine::SceneObject* cargo = nullptr;
    DroneVisual* visual = nullptr;
};

TEST_F(DroneVisualTest, TheModelFollowsAtItsSpeedAndSetsTheBoxIntoTheSlot) {
    DroneState state;
    state.PadId = "pad.1";
    visual->Present(state, 1.0f, 400, true, 0.016f, 5.0f, 30.0f);
    EXPECT_TRUE(visual->Positioned());
    EXPECT_FALSE(visual->Flying());  // docked on its home

    state.Phase = DronePhase::ToRack;
    state.Carrying = true;
    state.BoxId = "box.1";
    state.Position = {10.0f, 0.0f, 0.0f};
    visual->Present(state, 1.0f, 400, true, 0.1f, 5.0f, 30.0f);
    EXPECT_NEAR(visual->GetTransform().Position().x, 0.5f, 1e-4);  // 5 m/s × 0.1 s
    EXPECT_TRUE(visual->Flying());
    EXPECT_TRUE(cargo->ActiveSelf());
    EXPECT_NEAR(cargo->GetTransform().LocalPosition().y, -1.0f, 1e-5);

    state.Phase = DronePhase::Place;
    state.Position = {0.5f, 0.0f, 0.0f};
    state.BoxDestination = {0.5f, -2.0f, 0.0f};
    state.Remaining = 200;  // half placed
    visual->Present(state, 1.0f, 400, true, 0.1f, 5.0f, 30.0f);
    EXPECT_NEAR(cargo->GetTransform().Position().y, -1.5f, 1e-4);

    visual->Present(state, 1.0f, 400, false, 0.1f, 5.0f, 30.0f);
    EXPECT_FALSE(visual->Positioned());
}

TEST_F(DroneVisualTest, ReachingAFullBatteryFlashesTheLamps) {
    DroneState state;
    state.Phase = DronePhase::Charging;
    state.Battery = 0.99f;
    visual->Present(state, 1.0f, 400, true, 0.1f, 5.0f, 0.0f);
    const auto before = visual->Lamps()[0];
    state.Battery = 1.0f;
    visual->Present(state, 1.0f, 400, true, 0.1f, 5.0f, 0.0f);
    EXPECT_NE(visual->Lamps()[0], before);
    EXPECT_NEAR(visual->Lamps()[0].R, 0.2f, 1e-4);  // full flash
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Drones::View
