#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "session/store_scene/store_scene_buildings_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Construction::Shared::BuildableInstanceDto;
using Construction::Shared::StockroomConstruction;
using Engine::Vec3;
using Features::Inventory::Client::BoxStorageRack;

class StoreSceneBuiltRacksTest : public Testing::StoreSceneWithBuildingsTest {
protected:
    StoreSceneBuiltRacksTest() : StoreSceneWithBuildingsTest(true) {}

    static BuildableInstanceDto Rack(std::string id, std::int32_t x, std::int32_t z, std::int32_t turns) {
        return Building(std::move(id), StockroomConstruction::RackDefinition, StockroomConstruction::AreaId, x, z,
                        turns);
    }
};

// A rack building stands as a rack of slots named after it, at its pose, handed to the registered binding; it
// moves with the building and goes with it, and a shelf is no rack.
TEST_F(StoreSceneBuiltRacksTest, ARackBuildingStandsWithItsNamedSlotsAndGoesWithIt) {
    ASSERT_NE(store->BuiltRacks, nullptr);
    std::vector<std::string> added;
    std::vector<std::string> removed;
    const auto firstSlot = [](BoxStorageRack& rack) { return rack.Slots().front()->SlotId(); };
    store->BuiltRacks->Register([&](BoxStorageRack& rack) { added.push_back(firstSlot(rack)); },
                                [&](BoxStorageRack& rack) { removed.push_back(firstSlot(rack)); });
    std::shared_ptr<Construction::Shared::BuildableDefinition> definition;
    ASSERT_TRUE(packaged.Buildables->TryGet(StockroomConstruction::RackDefinition, definition));
    const auto layout = StoreSceneBuiltRacks::SlotLayout(*definition);
    ASSERT_EQ(layout.size(), 18U);

    const struct {
        std::vector<BuildableInstanceDto> Buildings;
        std::size_t Racks;
        std::vector<std::string> Added;
        std::vector<std::string> Removed;
    } steps[] = {
        {{Rack("rack.a", 30, 0, 0), {"shelf.1", "buildable.shelf.ambient.basic", {}}}, 1, {"rack.a.slot.1"}, {}},
        // Moved and turned: built again at its new place under the same ids.
        {{Rack("rack.a", 34, -4, 1)}, 1, {"rack.a.slot.1", "rack.a.slot.1"}, {"rack.a.slot.1"}},
        {{}, 0, {"rack.a.slot.1", "rack.a.slot.1"}, {"rack.a.slot.1", "rack.a.slot.1"}},
    };
    for (const auto& step : steps) {
        Apply(step.Buildings);
        ASSERT_EQ(store->BuiltRacks->Count(), step.Racks);
        EXPECT_EQ(added, step.Added);
        EXPECT_EQ(removed, step.Removed);
        if (step.Racks == 0) {
            EXPECT_EQ(store->BuiltRacks->Rack("rack.a"), nullptr);
            continue;
        }
        auto* rack = store->BuiltRacks->Rack("rack.a");
        ASSERT_NE(rack, nullptr);
        const auto& pose = step.Buildings.front().Pose;
        const auto slots = rack->Slots();
        ASSERT_EQ(slots.size(), 18U);
        const Engine::Quat turn = Engine::AngleAxis(90.0F * static_cast<float>(pose.QuarterTurns), Vec3(0, 1, 0));
        const Vec3 origin{0.5F * static_cast<float>(pose.CellX), 0.0F, 0.5F * static_cast<float>(pose.CellZ)};
        for (std::size_t i = 0; i < slots.size(); ++i) {
            EXPECT_EQ(slots[i]->SlotId(), "rack.a.slot." + std::to_string(i + 1));
            // Where the boxes rest and the worker stands: the layout the host's slot poses use, at the pose.
            EXPECT_LT(glm::length(slots[i]->Anchor()->Position() - (origin + turn * layout[i].Anchor)), 1.0e-4F);
            EXPECT_LT(glm::length(slots[i]->Access()->Position() - (origin + turn * layout[i].Access)), 1.0e-4F);
            EXPECT_EQ(slots[i]->Object().ActiveSelf(), i < 9) << "9 usable slots without the store's growth";
        }
        // Every slot is a target the player's interaction lists.
        EXPECT_NE(slots.front()->Object().GetComponent<Features::Interaction::InteractionTarget>(), nullptr);
    }
}

// The usable slots follow the store's growth: 12 and 18 shown as allowed, any other count shows 9.
TEST_F(StoreSceneBuiltRacksTest, TheUsableSlotsFollowTheStoresGrowth) {
    Apply({Rack("rack.b", 30, 0, 0)});
    std::int32_t allowed = 9;
    store->BuiltRacks->SetCapacity([&allowed] { return allowed; });
    for (const auto& [wanted, shown] : std::vector<std::pair<std::int32_t, std::int32_t>>{{12, 12}, {18, 18}, {7, 9}}) {
        allowed = wanted;
        store->BuiltRacks->RefreshCapacity();
        auto* rack = store->BuiltRacks->Rack("rack.b");
        ASSERT_NE(rack, nullptr);
        EXPECT_EQ(rack->Capacity(), shown) << wanted;
    }
    // A rack built later starts with the allowed count.
    allowed = 18;
    Apply({Rack("rack.b", 30, 0, 0), Rack("rack.c", 30, -6, 0)});
    EXPECT_EQ(store->BuiltRacks->Rack("rack.c")->Capacity(), 18);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
