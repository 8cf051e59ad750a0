// Construction in the running store room: host and guest devices over the real session router; a guest builds a
// shelf once the host grants it the selling right (and with it the management right), the shelf is on both replicas, an inventory shelf and a facility
// the shopping world asks about, and a new host restores it from the checkpoint.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "features/construction/mode/construction_mode_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"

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

class StoreRoomConstructionTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                      ("store-room-construction-" +
                                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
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

        std::vector<ConstructionCommandResult> results;
        auto listening = guest.Construction().Client()->Completed().Subscribe(
            [&](const ConstructionCommandResult& result) { results.push_back(result); });
        const GridPoseDto pose("store.main", 10, -6, 0);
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
    EXPECT_TRUE(restored.StepUntil([&] { return restored.Host->Construction().Replica()->TryGet(newShelf).has_value(); }));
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
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
