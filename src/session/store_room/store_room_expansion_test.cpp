// The store grows in the running store room: a guest with the management right buys the next expansion through
// its expansion flow once the store level allows it (the host refuses it below that level, whatever the device
// sends), pays its price, builds in the new room (not yet in the stockroom's locked yard) and a new host restores
// the grown store; and the host's move leases end by themselves: one left unrenewed after 30,000 ms of
// simulation, one whose owner left at once.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_repository.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/progression/shared/business_growth_records.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using namespace Testing;
using Construction::Client::ConstructionCommandResult;
using Construction::Shared::GridPoseDto;
using Features::Economy::Shared::EconomyCurrencyId;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";
// The first expansion's room lies beyond the base store's last row (cell z 7).
const GridPoseDto InFirstExpansion("store.main", 0, 12, 0);

class StoreRoomExpansionTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ignored;  // a checkpoint writer may still be finishing its last file
        std::filesystem::remove_all(directory, ignored);
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("store-room-expansion-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
};

TEST_F(StoreRoomExpansionTest, AManagingGuestBuysTheExpansionItsStoreLevelAllowsAndTheStoreGrowsIntoIt) {
    struct Case {
        std::int32_t Level;
        std::string DeviceReason;  // what the expansion flow says before sending
        std::string HostDetail;    // the host's answer to a request sent anyway ("" when sold)
    };
    const std::vector<Case> cases{{1, "需要店铺 Lv.2", "店铺等级不足，请升级后扩建"}, {2, "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE("store level " + std::to_string(c.Level));
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        {
            Room room(directory, false, TestSaveProtection(), false, 1, {c.Level});
            auto& guest = room.Join();
            auto& host = *room.Host;
            auto& flow = *guest.Construction().Expansions();
            std::vector<ConstructionCommandResult> results;
            auto listening = guest.Construction().Client()->Completed().Subscribe(
                [&](const ConstructionCommandResult& result) { results.push_back(result); });
            room.GrantSelling();
            ASSERT_TRUE(room.StepUntil([&] { return guest.Construction().MirroredStoreLevel() == c.Level; }));
            EXPECT_EQ(flow.BlockReason(), c.DeviceReason);
            const auto before = host.Economy()->Authority()->GetBalance(EconomyCurrencyId::Primary);
            if (!c.HostDetail.empty()) {
                EXPECT_FALSE(flow.Purchase(1)) << "nothing is sent below the level";
                guest.Construction().Client()->PurchaseExpansion({"expansion.forced", 1});
                ASSERT_TRUE(room.StepUntil([&] { return results.size() == 1; }));
                EXPECT_FALSE(results[0].Succeeded);
                EXPECT_EQ(results[0].Detail, c.HostDetail);
                EXPECT_EQ(host.Construction().Authority()->Expansion()->OpenedCount, 0);
                continue;
            }
            ASSERT_TRUE(flow.Purchase(1));
            EXPECT_FALSE(flow.Purchase(1)) << "one purchase in flight";
            ASSERT_TRUE(room.StepUntil([&] { return !flow.InFlight(); }));
            ASSERT_FALSE(flow.LastError().has_value()) << *flow.LastError();
            ASSERT_TRUE(room.StepUntil([&] { return guest.Construction().Replica()->Expansion()->OpenedCount == 1; }));
            const auto price = host.Content().Buildables->ExpansionRules().Rows().at(1).PriceCents;
            EXPECT_EQ(host.Economy()->Authority()->GetBalance(EconomyCurrencyId::Primary), before - price);
            EXPECT_EQ(flow.BlockReason(), "需要店铺 Lv.4") << "the second expansion needs a higher level";
            // The new room is part of the store: the opened floor, and a shelf may stand there.
            EXPECT_TRUE(host.Store()->Services().InsideOpenedStore(0.0f, 0.0f, 6.0f));
            guest.Construction().Client()->Place({"place.new-room", Shelf, InFirstExpansion});
            ASSERT_TRUE(room.StepUntil([&] { return results.size() == 2; }));
            ASSERT_TRUE(results[1].Succeeded) << results[1].Detail;
            // The stockroom's yard beyond its base part stays locked until the business tree opens it.
            guest.Construction().Client()->Place(
                {"place.yard", "buildable.storage.box_rack", GridPoseDto("stockroom.yard", 54, 0, 0)});
            ASSERT_TRUE(room.StepUntil([&] { return results.size() == 3; }));
            EXPECT_FALSE(results[2].Succeeded);
            EXPECT_EQ(results[2].Detail, "请先解锁仓储区扩建");
            ASSERT_TRUE(room.SaveCheckpoint());
        }
        Room restored(directory, true);
        ASSERT_TRUE(restored.Host->Restored().has_value());
        EXPECT_EQ(restored.Host->Construction().Authority()->Expansion()->OpenedCount, 1);
        bool shelfThere = false;
        for (const auto& building : restored.Host->Construction().Authority()->Buildings()) {
            shelfThere = shelfThere || (building.DefinitionId == Shelf && building.Pose == InFirstExpansion);
        }
        EXPECT_TRUE(shelfThere);
    }
}

// Once the business tree has opened the stockroom's yard, every device's construction shows the yard: its catalog's
// stockroom reaches the expanded last column (construction mode offers those cells), and a rack stands there.
TEST_F(StoreRoomExpansionTest, AnOpenedYardShowsInEveryDevicesConstructionAndTakesARack) {
    const auto yardShown = [](StoreRoomDevice& device) {
        auto& catalog = device.Construction().Catalog();
        return catalog.ShowExpandedStockroom() &&
               catalog.StockroomArea().MaxX == Construction::Shared::BuildableCatalog::ExpandedStockroomMaxX;
    };
    {
        Room room(directory);
        auto& guest = room.Join();
        ASSERT_TRUE(room.StepUntil([&] { return guest.Store()->Client()->IsReady(); }));
        for (auto* device : {room.Host.get(), &guest}) {
            EXPECT_FALSE(yardShown(*device)) << "locked before the tree opens it";
            EXPECT_LT(device->Construction().Catalog().StockroomArea().MaxX, 54);
        }
        ASSERT_TRUE(room.SaveCheckpoint());
    }
    // The store's business tree with the yard opened, and the nodes it grows from.
    {
        const Persistence::Storage::SaveRepository repository(
            std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(directory),
            std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(64, TestSaveProtection()));
        const auto loaded = repository.Load("store-1");
        ASSERT_TRUE(loaded.Success);
        auto document = *loaded.Document;
        bool grown = false;
        for (auto& section : document.Sections) {
            if (section.TypeId != Features::BusinessGrowth::Shared::BusinessGrowthWire::Save) {
                continue;
            }
            Features::BusinessGrowth::Shared::BusinessGrowthSave tree;
            ASSERT_TRUE(Networking::Protocol::Mapping::RecordJson::TryReadObject(section.Payload, tree));
            ASSERT_TRUE(tree.State.has_value());
            for (const char* node : {"tree.root", "tree.storage.1", "tree.yard"}) {
                Features::BusinessGrowth::Shared::BusinessProjectProgress project;
                project.Id = node;
                project.Completed = true;
                tree.State->Projects.push_back(project);
            }
            section.Payload = Networking::Protocol::Mapping::RecordJson::Write(tree);
            grown = true;
        }
        ASSERT_TRUE(grown);
        repository.Save("store-1", document);
    }
    Room room(directory, true);
    auto& guest = room.Join();
    room.GrantSelling();
    ASSERT_TRUE(room.StepUntil([&] { return yardShown(*room.Host) && yardShown(guest); }))
        << "host " << yardShown(*room.Host) << ", guest " << yardShown(guest);
    std::vector<ConstructionCommandResult> results;
    auto listening = guest.Construction().Client()->Completed().Subscribe(
        [&](const ConstructionCommandResult& result) { results.push_back(result); });
    guest.Construction().Client()->Place(
        {"place.yard", "buildable.storage.box_rack", GridPoseDto("stockroom.yard", 54, 0, 0)});
    ASSERT_TRUE(room.StepUntil([&] { return results.size() == 1; }));
    EXPECT_TRUE(results[0].Succeeded) << results[0].Detail;
}

TEST_F(StoreRoomExpansionTest, AMoveLeaseEndsUnrenewedAfterItsTimeAndAtOnceWhenItsOwnerLeaves) {
    Room room(directory);
    auto& guest = room.Join();
    auto& host = *room.Host;
    room.GrantSelling();
    const auto* authority = host.Construction().Authority();
    const std::string building = Packaged().World.Shelves.at(0).ShelfEntityId;
    const std::string other = Packaged().World.Shelves.at(1).ShelfEntityId;

    // The host's player leaves its lease unrenewed: it ends 30 s after it was granted, not before.
    host.Construction().Client()->MovePreview({"lease.host", building, "lease.h", true, false});
    ASSERT_TRUE(room.StepUntil([&] { return authority->LeaseCount() == 1; }));
    const double granted = room.Bench.Now();
    ASSERT_TRUE(room.StepUntil([&] { return authority->LeaseCount() == 0; }, 40.0));
    EXPECT_GE(room.Bench.Now() - granted, 29.5);
    EXPECT_TRUE(room.StepUntil([&] { return !guest.Construction().Replica()->IsMoving(building); }));

    // The guest takes a lease and leaves the room: released once the host no longer counts it ready.
    guest.Construction().Client()->MovePreview({"lease.guest", other, "lease.g", true, false});
    ASSERT_TRUE(room.StepUntil([&] { return authority->LeaseCount() == 1; }));
    const double taken = room.Bench.Now();
    room.Bench.Runtime(Guest).Kernel->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    ASSERT_TRUE(room.StepUntil([&] { return authority->LeaseCount() == 0; }, 40.0));
    EXPECT_LT(room.Bench.Now() - taken, 29.0) << "released for its owner's leaving, not its time";
    EXPECT_TRUE(room.StepUntil([&] { return !host.Construction().Replica()->IsMoving(other); }));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
