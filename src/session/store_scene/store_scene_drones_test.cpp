#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "session/store_scene/store_scene_buildings_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Construction::Shared::BuildableInstanceDto;
using Construction::Shared::StockroomConstruction;
using Engine::Vec3;

class StoreSceneDronesTest : public Testing::StoreSceneWithBuildingsTest {
protected:
    static BuildableInstanceDto Pad(std::string id, std::int32_t x, std::int32_t z, std::int32_t turns) {
        return Building(std::move(id), StockroomConstruction::DroneDefinition, StockroomConstruction::AreaId, x, z,
                        turns);
    }
};

TEST_F(StoreSceneDronesTest, APadStandsWhereItsBuildingIsAndGoesWithIt) {
    ASSERT_NE(store->Drones, nullptr);
    EXPECT_EQ(store->Drones->PadCount(), 0U) << "no pad building, no pad";

    // The starter pad's cell, then moved and turned, then a second pad beside it; a shelf is no pad.
    const auto starter = StockroomConstruction::CreateStarterDrone();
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
        EXPECT_LT(glm::length(pad->Home()->GetTransform().Position() - step.Home), 1.0e-4F);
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
    Engine::ObjectRef<Engine::SceneObject> gone(&second->Object());
    Apply({Pad(starter.InstanceId, 40, 2, 1)});
    _engine.Step(1.0 / 60.0);
    EXPECT_EQ(store->Drones->Pad(StockroomConstruction::SecondDroneId), nullptr);
    EXPECT_EQ(gone.Get(), nullptr) << "a sold pad leaves the scene";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
