// Construction in the running store room: host and guest devices over the real session router; a new store's
// packaged shelves are buildings where they stand; a guest builds a shelf once the host grants it the selling right
// (and with it the management right), the shelf is on both replicas, an inventory shelf and a facility the shopping
// world asks about, and a new host restores it from the checkpoint; a guest's construction mode refuses on the device
// until it may manage, and the builder standing where its shelf goes is set down beside it on the mesh.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "features/construction/mode/construction_mode_for_tests.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/construction_grid.hpp"
#include "session/store_day/wiring/combat/combat_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using namespace Testing;
using Construction::Client::ConstructionCommandResult;
using Construction::Shared::GridPoseDto;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";

bool HasShelf(const Features::Inventory::Shared::InventorySnapshotDto& inventory, const std::string& id) {
    return std::any_of(inventory.Shelves.begin(), inventory.Shelves.end(),
                       [&](const auto& shelf) { return shelf.ShelfEntityId == id; });
}

// Whether the ground point (metres) lies on one of the building's cells.
bool StandsOn(const Construction::Shared::BuildableInstanceDto& building, float x, float z) {
    std::shared_ptr<Construction::Shared::BuildableDefinition> definition;
    if (!Packaged().Buildables->TryGet(building.DefinitionId, definition) || !definition) {
        return false;
    }
    const auto rule = Construction::Shared::BuildableRuleCompiler::CompileRule(*definition);
    return Construction::Shared::ConstructionPlayerOccupancy::IntersectsSolid(rule.get(), building.Pose, x, z, 0.0F,
                                                                              0.0F, 0.5F, 0.0F);
}

class StoreRoomConstructionTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("store-room-construction-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
};

TEST_F(StoreRoomConstructionTest, AManagingGuestBuildsAShelfThatTheStoreDayAndTheCheckpointKnow) {
    std::string newShelf;
    {
        Room room(directory);
        auto& guest = room.Join();
        auto& host = *room.Host;
        // The packaged shelves are buildings from the start.
        for (const auto& shelf : Packaged().World.Shelves) {
            EXPECT_TRUE(guest.Construction().Replica()->TryGet(shelf.ShelfEntityId).has_value()) << shelf.ShelfEntityId;
        }
        const auto standing = host.Construction().Replica()->Instances().size();
        // Each stands on its building's cells: the grid sees it where the scene and the inventory put it.
        for (const auto& shelf : Packaged().World.Shelves) {
            const auto building = host.Construction().Authority()->TryGetBuildable(shelf.ShelfEntityId);
            ASSERT_TRUE(building.has_value()) << shelf.ShelfEntityId;
            EXPECT_TRUE(StandsOn(*building, shelf.Position.X, shelf.Position.Z)) << shelf.ShelfEntityId;
        }

        std::vector<ConstructionCommandResult> results;
        auto listening = guest.Construction().Client()->Completed().Subscribe(
            [&](const ConstructionCommandResult& result) { results.push_back(result); });
        const GridPoseDto pose("store.main", 10, -9, 0);
        guest.Construction().Client()->Place({"place.1", Shelf, pose});
        ASSERT_TRUE(room.StepUntil([&] { return results.size() == 1; }));
        EXPECT_FALSE(results[0].Succeeded);
        EXPECT_EQ(results[0].Detail, "需要房主开启管理权限");

        room.GrantSelling();
        guest.Construction().Client()->Place({"place.2", Shelf, pose});
        ASSERT_TRUE(room.StepUntil([&] { return results.size() == 2; }));
        ASSERT_TRUE(results[1].Succeeded) << results[1].Detail;
        ASSERT_TRUE(room.StepUntil([&] {
            return host.Construction().Replica()->Instances().size() == standing + 1 &&
                   guest.Construction().Replica()->Instances().size() == standing + 1;
        }));
        for (const auto& [id, instance] : guest.Construction().Replica()->Instances()) {
            if (instance.Pose == pose) {
                newShelf = id;
            }
        }
        ASSERT_FALSE(newShelf.empty());
        EXPECT_EQ(host.Construction().Replica()->TryGet(newShelf)->DefinitionId, Shelf);
        // The building is an inventory shelf on both devices.
        EXPECT_TRUE(HasShelf(host.Inventory()->CaptureAuthoritySnapshot(), newShelf));
        Features::Inventory::Shared::ShelfLaneStateDto lane;
        EXPECT_TRUE(room.StepUntil(
            [&] { return guest.Inventory()->Replica()->TryGetLane(newShelf, newShelf + "/lane/lane.00", lane); }));

        // The shopping world asks construction: a shelf under a move lease does not serve, on host and guest.
        auto& shopping = host.Store()->Shopping();
        EXPECT_TRUE(shopping.IsShelfOperational(newShelf));
        guest.Construction().Client()->MovePreview({"lease.1", newShelf, "lease.g", true, false});
        ASSERT_TRUE(room.StepUntil([&] { return results.size() == 3; }));
        ASSERT_TRUE(results[2].Succeeded) << results[2].Detail;
        EXPECT_FALSE(shopping.IsShelfOperational(newShelf));
        EXPECT_TRUE(room.StepUntil([&] { return !guest.Store()->ReplicaFacilityOperational(newShelf); }));
        guest.Construction().Client()->MovePreview({"lease.2", newShelf, "lease.g", false, false});
        ASSERT_TRUE(room.StepUntil([&] { return results.size() == 4; }));
        EXPECT_TRUE(shopping.IsShelfOperational(newShelf));
        EXPECT_TRUE(room.StepUntil([&] { return guest.Store()->ReplicaFacilityOperational(newShelf); }));

        host.Checkpoint()->RequestCheckpoint();
        ASSERT_TRUE(room.StepUntil([&] { return host.Repository()->Load(host.Settings().SlotId).Success; }));
    }

    // A new host restores the shelf: a building of its authority and a shelf of its inventory.
    Room restored(directory, true);
    ASSERT_TRUE(restored.Host->Restored().has_value());
    EXPECT_TRUE(restored.Host->Construction().Authority()->TryGetBuildable(newShelf).has_value());
    EXPECT_TRUE(HasShelf(restored.Host->Inventory()->CaptureAuthoritySnapshot(), newShelf));
    EXPECT_TRUE(
        restored.StepUntil([&] { return restored.Host->Construction().Replica()->TryGet(newShelf).has_value(); }));
}

// The boss phone's rescue asks construction: a new store holds a shelf for every product it may order and the
// packaged counter (no building) to pay at, so nothing is missing and the store is not stranded; its other
// buildings are what a rescue could sell back. A shelf building built on top is refundable too.
TEST_F(StoreRoomConstructionTest, TheRescueCountsThePackagedCounterAndTheStoresShelves) {
    Room room(directory);
    auto& host = *room.Host;
    const auto& rescue = host.Store()->Services().RescueFacilities;
    ASSERT_TRUE(rescue) << "construction answers the rescue on the host";
    std::int64_t refundable = 0;
    for (const auto& building : host.Construction().Authority()->CaptureSnapshot().Instances) {
        std::shared_ptr<Construction::Shared::BuildableDefinition> definition;
        ASSERT_TRUE(Packaged().Buildables->TryGet(building.DefinitionId, definition));
        refundable += definition->PurchasePriceCents() * definition->RefundPercent() / 100;
    }
    std::int32_t asked = 0;
    for (const auto& product : host.Content().Products->Products()) {
        if (!host.Store()->Services().MayOrder(product->ProductId())) {
            continue;
        }
        ++asked;
        SCOPED_TRACE(product->ProductId());
        const auto [missing, surplus] = rescue(product->ProductId());
        EXPECT_EQ(missing, 0) << "a shelf that holds it and the packaged counter";
        EXPECT_GT(surplus, 0);
        EXPECT_LT(surplus, refundable) << "the shelf it needs is not sold back";
    }
    EXPECT_GT(asked, 0);
    EXPECT_FALSE(host.Store()->BossPhone().Stranded());
}

TEST_F(StoreRoomConstructionTest, ConstructionModeOnAGuestShowsItsLivePreviewOnTheHost) {
    // The mode scenes outlive the devices, whose shutdown leaves the mode.
    Construction::Mode::Testing::RecordingScene guestScene;
    Construction::Mode::Testing::RecordingScene hostScene;
    Room room(directory);
    auto& guest = room.Join();
    auto& host = *room.Host;
    StoreRoomSettings uncomposed;
    uncomposed.Host = false;
    uncomposed.PlayerId = "x";
    EXPECT_THROW(StoreRoomDevice(Packaged(), uncomposed).BindConstructionMode(guestScene), std::logic_error);
    guest.BindConstructionMode(guestScene);
    host.BindConstructionMode(hostScene);
    const auto hostSeesGuest = [&] { return host.Construction().Runtime().LivePreview().Remote().contains(Guest); };

    auto& mode = guest.Construction().Runtime().Controller();
    mode.EnterMode();
    ASSERT_TRUE(mode.SelectNew(Shelf));
    EXPECT_TRUE(guestScene.ConstructionCamera && guestScene.InputBlocked);
    EXPECT_TRUE(room.StepUntil(hostSeesGuest));
    mode.ExitMode();
    EXPECT_TRUE(room.StepUntil([&] { return !hostSeesGuest(); }));
    EXPECT_FALSE(guestScene.ConstructionCamera || guestScene.InputBlocked || guestScene.ExclusiveOpen);

    // A knock-down's leaving of the work modes leaves construction mode too.
    mode.EnterMode();
    ASSERT_TRUE(mode.IsActive());
    guest.Store()->Combat().ExitCombatWorkModes();
    EXPECT_FALSE(mode.IsActive());
    EXPECT_FALSE(guestScene.ConstructionCamera || guestScene.InputBlocked);
}

// The guest's device in a store scene of its own: its construction mode and the builder standing in it.
class StoreRoomConstructionSceneTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Packaged());
        room = std::make_unique<Room>(directory);
        guest = &room->Join();
    }
    void TearDown() override {
        room.reset();
        scene.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("store-room-construction-scene-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Declared before the room: the mode scene outlives the devices, whose shutdown leaves the mode.
    Construction::Mode::Testing::RecordingScene modeScene;
    std::unique_ptr<StoreScene::StoreScene> scene;
    std::unique_ptr<Room> room;
    StoreRoomDevice* guest = nullptr;
};

TEST_F(StoreRoomConstructionSceneTest, TheGuestBuildsOnlyWithTheRightAndIsSetDownBesideItsShelf) {
    auto& builder = _engine.CreateObject("Builder");
    auto& construction = guest->Construction();
    construction.SetLocalManagement([this] { return guest->Store()->CanLocalSellBuildings(); });
    construction.BindClearance(scene->Navigation().World(),
                               {{[&]() -> std::optional<Engine::Vec3> { return builder.GetTransform().Position(); },
                                 [&](Engine::Vec3 position) { builder.GetTransform().SetPosition(position); }}});
    std::vector<std::string> footprints;
    auto occupied = construction.FootprintOccupied().Subscribe(
        [&](const Construction::World::BuildingFootprint& footprint) { footprints.push_back(footprint.InstanceId); });
    guest->BindConstructionMode(modeScene);
    auto& mode = construction.Runtime().Controller();
    std::vector<std::string> refusals;
    auto refused = mode.ErrorRaised().Subscribe([&](std::string_view text) {
        if (!text.empty()) {
            refusals.emplace_back(text);
        }
    });
    // The host's answers, for the failure messages below.
    auto answered = construction.Client()->Completed().Subscribe(
        [&](const Construction::Client::ConstructionCommandResult& result) {
            if (!result.Succeeded) {
                refusals.push_back("host: " + result.Detail);
            }
        });
    const auto standing = guest->Construction().Replica()->Instances().size();

    // Without the management right the device refuses at once and sends nothing.
    modeScene.Player = Construction::Mode::WorldPoint{-4.0F, 0.0F, -3.0F};
    mode.EnterMode();
    EXPECT_FALSE(mode.SelectNew(Shelf));
    ASSERT_EQ(refusals, std::vector<std::string>{"需要房主开启管理权限"});
    EXPECT_EQ(mode.State(), Construction::Mode::ConstructionModeState::CatalogOpen);

    room->GrantSelling();
    ASSERT_TRUE(room->StepUntil([&] { return guest->Store()->CanLocalSellBuildings(); }));
    ASSERT_TRUE(mode.SelectNew(Shelf)) << (refusals.empty() ? "" : refusals.back());
    const GridPoseDto pose = mode.PreviewPose();
    // The builder stands on the shelf's own cell, 0.9 m above the floor.
    builder.GetTransform().SetPosition(
        {static_cast<float>(pose.CellX) * 0.5F, 0.9F, static_cast<float>(pose.CellZ) * 0.5F});
    ASSERT_TRUE(mode.PreviewValid());
    mode.ConfirmPreview();
    using Construction::Mode::ConstructionModeState;
    ASSERT_TRUE(room->StepUntil([&] { return mode.State() == ConstructionModeState::CatalogOpen; }));
    room->StepUntil([&] { return guest->Construction().Replica()->Instances().size() > standing; });
    ASSERT_EQ(guest->Construction().Replica()->Instances().size(), standing + 1)
        << (refusals.empty() ? "" : refusals.back());

    // Set down beside the shelf, clear of its cells by a player's radius, on the floor at its own height.
    std::string built;
    for (const auto& [id, instance] : guest->Construction().Replica()->Instances()) {
        if (instance.Pose == pose) {
            built = id;
        }
    }
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(footprints, std::vector<std::string>{built});
    const Engine::Vec3 at = builder.GetTransform().Position();
    std::shared_ptr<Construction::Shared::BuildableDefinition> definition;
    ASSERT_TRUE(Packaged().Buildables->TryGet(Shelf, definition));
    const auto rule = Construction::Shared::BuildableRuleCompiler::CompileRule(*definition);
    EXPECT_FALSE(Construction::Shared::ConstructionPlayerOccupancy::IntersectsSolid(rule.get(), pose, at.x, at.z, 0.0F,
                                                                                    0.0F, 0.5F, 0.3F))
        << at.x << ", " << at.z;
    EXPECT_TRUE(
        scene->Navigation().World().FindNearest({at.x, 0.0F, at.z}, 0.1F, Engine::Navigation::AllAreas).has_value());
    EXPECT_FLOAT_EQ(at.y, 0.9F);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
