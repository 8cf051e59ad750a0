/*
 * Feeds building lists to a built store and looks at the drone pads that result. One test follows
 * a pad through being placed, moved, joined by a second and sold; the other plays a short run of
 * drone states and checks that each sound heard has a recipe in the sound bank. Apply hands over
 * the whole building list each time, so a building left out of it is one that has gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/staff/drones/view/drone_visual.hpp"
#include "presentation/audio/game_sounds.hpp"
#include "session/store_scene/store_scene_buildings_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Construction::Shared::BuildableInstanceDto;
using Construction::Shared::StockroomConstruction;
using Engine::Vec3;

// Adds only a short way to write a pad building; the store and Apply come from the base fixture.
class StoreSceneDronesTest : public Testing::StoreSceneWithBuildingsTest {
protected:
    // `x` and `z` are grid cells of half a metre, `turns` counts quarter turns.
    static BuildableInstanceDto Pad(std::string id, std::int32_t x, std::int32_t z, std::int32_t turns) {
        return Building(std::move(id), StockroomConstruction::DroneDefinition, StockroomConstruction::AreaId, x, z,
                        turns);
    }
};

TEST_F(StoreSceneDronesTest, APadStandsWhereItsBuildingIsAndGoesWithIt) {
    ASSERT_NE(store->Drones, nullptr);
    // The store starts without drone pads, so the counts below come from the lists alone.
    EXPECT_EQ(store->Drones->PadCount(), 0U) << "no pad building, no pad";

    // The starter pad's cell, then moved and turned, then a second pad beside it; a shelf is no pad.
    const auto starter = StockroomConstruction::CreateStarterDrone();
    // Each step runs on the store the last one left, so their order matters: the second keeps the
    // starter's id and must move its pad, not add one. Cell (40, 2) at half a metre a cell gives x
    // = 20 and z = 1, and one quarter turn a yaw of 90 degrees. The third list has three buildings
    // but two pads, since the shelf has another definition.
    const struct {
        std::vector<BuildableInstanceDto> Buildings;
        std::size_t Pads;
        Vec3 Home;
        float Yaw;
    } steps[] = {
        {{starter}, 1, {18.0F, 0.2F, -2.0F}, 0.0F},
        {{Pad(starter.InstanceId, 40, 2, 1)}, 1, {20.0F, 0.2F, 1.0F}, 90.0F},
        {{Pad(starter.InstanceId, 40, 2, 1),
          Pad(std::string(StockroomConstruction::SecondDroneId), 44, 2, 0),
          {"shelf.1", "buildable.shelf.ambient.basic", {}}},
         2,
         {20.0F, 0.2F, 1.0F},
         90.0F},
    };
    for (const auto& step : steps) {
        Apply(step.Buildings);
        ASSERT_EQ(store->Drones->PadCount(), step.Pads);
        auto* pad = store->Drones->Pad(starter.InstanceId);
        ASSERT_NE(pad, nullptr);
        ASSERT_NE(pad->Home(), nullptr);
        // Home is compared in scene coordinates, 0.2 above the floor, so a wrong place or turn of
        // the pad would show here.
        EXPECT_LT(glm::length(pad->Home()->GetTransform().Position() - step.Home), 1.0e-4F);
        // The yaw is read from where the pad's +z axis points: after one quarter turn that is (1,
        // 0, 0), and atan2(1, 0) is 90 degrees. This avoids comparing quaternions, where two signs
        // stand for the same turn.
        const Vec3 forward = pad->GetTransform().Rotation() * Vec3(0.0F, 0.0F, 1.0F);
        EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), step.Yaw, 0.01F);
        // The player aims at the trigger over the plate, which the pad view owns.
        const auto* volume = pad->Object().FindChild("PadVolume");
        ASSERT_NE(volume, nullptr);
        const auto* collider = volume->GetComponent<Engine::Physics::BoxCollider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_TRUE(collider->IsTrigger());
        EXPECT_TRUE(pad->OwnsInteractionCollider(*collider));
    }

    auto* second = store->Drones->Pad(StockroomConstruction::SecondDroneId);
    ASSERT_NE(second, nullptr);
    // A reference that empties itself when the object goes; a plain pointer could not be asked
    // afterwards.
    Engine::ObjectRef<Engine::SceneObject> gone(&second->Object());
    Apply({Pad(starter.InstanceId, 40, 2, 1)});
    // The pad leaves the map during Apply, but its object is only sure to be gone after the engine
    // has run a frame.
    _engine.Step(1.0 / 60.0);
    EXPECT_EQ(store->Drones->Pad(StockroomConstruction::SecondDroneId), nullptr);
    EXPECT_EQ(gone.Get(), nullptr) << "a sold pad leaves the scene";
}

// The window finds a clip's samples by its name in the packaged sound bank: a name the bank lacks is silence.
TEST_F(StoreSceneDronesTest, TheDroneAndItsPadPlaySoundsOfTheBank) {
    using Features::Drones::Shared::DronePhase;
    using Features::Drones::Shared::DroneState;
    Apply({StockroomConstruction::CreateStarterDrone()});
    auto* pad = store->Drones->Pad(StockroomConstruction::CreateStarterDrone().InstanceId);
    ASSERT_NE(pad, nullptr);
    // The store holds the drone only as a template, so the test makes one of its own.
    auto& drone = _engine.Instantiate(*store->Drones->DroneTemplate(), _engine.Scenes().ActiveScene());
    auto* visual = drone.GetComponent<Features::Drones::View::DroneVisual>();
    ASSERT_NE(visual, nullptr);

    // Docked and charging, then lifting off with a box (the grip), then setting it down (the place) and the pad's
    // charge starting and ending full.
    DroneState state;
    // From here each Present differs from the last one in phase, battery or load, and those
    // changes set off the sounds. Two views take part: the pad is told of the charging, the drone
    // of the flight and its box.
    state.PadId = "pad";
    state.Battery = 0.5F;
    pad->Present(state, true);
    visual->Present(state, 1.0F, 400, true, 0.016F, 5.0F, 0.0F);
    state.Phase = DronePhase::Charging;
    pad->Present(state, true);
    state.Phase = DronePhase::Docked;
    state.Battery = 1.0F;
    pad->Present(state, true);
    // The revision goes up with each change in carrying: 2 when the box is picked up, 3 when it is
    // set down.
    state.Revision = 2;
    state.Phase = DronePhase::ToRack;
    state.Carrying = true;
    state.Speed = 2.0F;
    state.Position = {4.0F, 0.0F, 0.0F};
    visual->Present(state, 1.0F, 400, true, 0.1F, 5.0F, 0.0F);
    state.Revision = 3;
    state.Carrying = false;
    visual->Present(state, 1.0F, 400, true, 0.1F, 5.0F, 0.0F);

    std::vector<std::string> heard;
    // Gathers both the clip set on each source and its one-shots, as the sounds are spread over
    // the two kinds.
    for (const auto* object : {&drone, &pad->Object()}) {
        for (const auto* source : object->GetComponentsInChildren<Engine::AudioSource>(true)) {
            if (source->Clip()) {
                heard.push_back(source->Clip()->Name());
            }
            for (const auto& shot : source->OneShots()) {
                heard.push_back(shot.Clip->Name());
            }
        }
    }
    // The exact count also keeps the loop below from passing on an empty list.
    EXPECT_EQ(heard.size(), 5U) << "the motor, the grip, the place, charging and charged";
    for (const auto& name : heard) {
        const auto* recipe = Audio::GameSounds::Find(name);
        EXPECT_NE(recipe, nullptr) << name << " is not in the sound bank";
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
