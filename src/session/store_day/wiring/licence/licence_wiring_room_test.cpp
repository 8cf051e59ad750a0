// The management features together in a running room: a guest buys a licence, the business tree books the day and
// automatic purchasing runs, every device mirrors the host, and a host restored from the checkpoint goes on with
// the same licences, tree and purchasing settings.

#include <gtest/gtest.h>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Testing::StoreDevice;
using Testing::StoreRoom;
using Testing::StoreRoomOptions;
using Features::Orders::Shared::AutoPurchaseStatus;

constexpr std::string_view BoughtLicence = "license.snacks";

// Both the saving and the restored room are built from these options, so a restored licence meets
// the same rules it was bought under.
StoreRoomOptions ManagedStore(const std::filesystem::path& saves) {
    StoreRoomOptions options;
    options.Rules.LicenceRules = Features::Progression::Testing::DefaultLicenseRows();
    options.Rules.Progression = Features::Progression::Testing::DefaultProgression();
    // Level 1 is the lowest there is, so the store's level does not hold purchasing back, and an
    // interval of 1000 ms leaves room for many runs within the 30-second wait below.
    options.Balance.AdCoupons.AutoPurchaseLevel = 1;
    options.Balance.AdCoupons.AutoPurchaseIntervalMilliseconds = 1000;
    options.SaveDirectory = saves;
    // An interval far longer than that wait keeps periodic checkpoints out of the way, so the test
    // chooses the moment of its save.
    options.CheckpointSeconds = 1000.0;
    return options;
}

// Asks the device's replica, so for a guest it turns true once the host's decision has arrived,
// not when the purchase is sent.
bool Owns(const StoreDevice& device, std::string_view licence) {
    const auto owned = device.Store->Licences()->Replica()->Capture().Owned;
    return std::find(owned.begin(), owned.end(), licence) != owned.end();
}

// Every mirrored management state equals the host's authorities.
void ExpectMirrors(StoreDevice& host, StoreDevice& guest) {
    // Compares what the guest received with what the host decides from. The room must have settled
    // beforehand, or a change still on its way would count as a difference.
    EXPECT_EQ(guest.Store->Licences()->Replica()->Capture(), host.Store->Licences()->Authority()->Capture());
    EXPECT_EQ(guest.Store->AutoPurchase()->Replica()->Capture(), host.Store->AutoPurchase()->Authority()->Capture());
    // Both sides go through ReplicatedCopy, which limits the comparison to the part of the tree
    // meant for replication.
    EXPECT_EQ(guest.Store->BusinessGrowth()->Replica()->Capture().ReplicatedCopy(),
              host.Store->BusinessGrowth()->Authority()->Capture().ReplicatedCopy());
}

// The first room makes the changes through a guest and saves them. The second is built from the
// same directory and has to show them to a different guest.
TEST(ManagedStoreRoomTest, ALicenceBoughtAndAutomaticPurchasingReachEveryDeviceAndSurviveARestore) {
    Persistence::Testing::ScratchDirectory scratch;
    const auto codec = Testing::RoomSaveCodec();
    const auto repository = Testing::RoomSaveRepository(scratch.Path());
    {
        // The inner scope destroys this room, and with it the live authorities, before the save is
        // read back. What the second room shows can therefore come from the checkpoint alone.
        StoreRoom room(ManagedStore(scratch.Path()));
        auto& host = room.AddHost();
        auto& guest = room.AddGuest("guest1");
        room.StartHost();
        room.Join(guest);
        room.PriceAndOpen(guest);
        ASSERT_TRUE(host.Store->IsRunning(StoreDayFeature::Licences));

        // A true result here means no more than that the request went out, so ownership is awaited
        // separately on the guest's replica.
        ASSERT_TRUE(guest.Store->Licences()->Client()->Buy(StoreRoom::NewRequestId(), BoughtLicence));
        ASSERT_TRUE(room.StepUntil([&] { return room.Settled() && Owns(guest, BoughtLicence); }));

        // The unlock is the coupon welfare's plan; the settings come from the guest's command.
        auto* purchasing = host.Store->AutoPurchase()->Authority();
        // The plan goes through the host's command queue like other changes, so it takes effect
        // while the room steps and has to be waited for.
        host.Server().Commands().EnqueueSystemPlan("test.unlock", purchasing->Unlock(Testing::HostId));
        ASSERT_TRUE(room.StepUntil([&] { return room.Settled() && purchasing->Capture().Unlocked; }));
        Features::Orders::Shared::AutoPurchaseRequest request;
        // Read after the unlock has been committed, so the request names the revision the settings
        // have now and not one from before the unlock.
        request.SettingsRevision = purchasing->Capture().SettingsRevision;
        request.Enabled = true;
        // The reserve is in cents, so this is 10.00 in the store's currency.
        request.ReserveCents = 1000;
        ASSERT_TRUE(guest.Composition->Client()->TrySubmitIntent(
            {Features::Orders::Shared::AutoPurchaseWire::Command, Features::Orders::Shared::AutoPurchaseWire::Schema,
             Features::Orders::Shared::OrdersJson::Write(request)}));
        // Enabled turns true as soon as the settings arrive, which proves nothing about the runs.
        // The status and the product list are checked too, because the list fills through a
        // purchasing run.
        ASSERT_TRUE(room.StepUntil([&] {
            const auto state = guest.Store->AutoPurchase()->Replica()->Capture();
            return room.Settled() && state.Enabled && state.Status != AutoPurchaseStatus::Disabled &&
                   !state.Products.empty();
        }, 30.0)) << "the runs discover the store's products";

        // A starter product ordered by the guest is the day's first stock fact.
        const std::string product = Features::Progression::Testing::DefaultLicenseRows().front().ProductIds.front();
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> definition;
        ASSERT_TRUE(guest.Store->Products()->TryGet(product, definition));
        // The last argument is the price the guest expects for one box, unit cost times units per
        // box: 24 units at 120 cents would be 2880. Widening to 64 bits before multiplying keeps
        // the product from overflowing.
        ASSERT_TRUE(guest.Store->OrdersClient()->TryPlace(
            StoreRoom::NewRequestId(), product, 1, std::int64_t{definition->UnitCostCents()} * definition->UnitsPerBox()));
        // Waits for the order to appear in the guest's own view, which shows that the host
        // accepted it and sent it back.
        ASSERT_TRUE(room.StepUntil([&] { return !guest.Store->Orders()->Capture().Orders.empty(); }));
        host.Server().Commands().SetPersistenceCaptureRequested(true);
        ASSERT_TRUE(room.StepUntil([&] { return room.Settled(); }));
        EXPECT_TRUE(guest.IsReady()) << "the guest never left the stream";
        EXPECT_FALSE(host.Server().Commands().IsFaulted());
        // Compared before the save, so that a difference found after the restore points to saving
        // or loading and not to replication.
        ExpectMirrors(host, guest);
        EXPECT_TRUE(host.Store->BusinessGrowth()->Authority()->Capture().StockCosts.Initialized)
            << "the sale reached the ledger";
        ASSERT_TRUE(room.SaveCheckpoint());
    }

    auto state = StoreCheckpointState::Load(repository.get(), codec, Testing::SlotId, Testing::HostId, true);
    ASSERT_TRUE(state.has_value());
    // Looks for the sections in the file itself. A section that was never written fails here,
    // apart from one that was written but restored wrongly.
    for (const auto section : {StoreCheckpointSections::Licenses, StoreCheckpointSections::AutoPurchase,
                               StoreCheckpointSections::BusinessGrowth}) {
        EXPECT_TRUE(state->HasOptional(section)) << section;
    }
    auto options = ManagedStore(scratch.Path());
    // Apart from this flag the options equal those of the first room, including the directory the
    // checkpoint is read from.
    options.Restore = true;
    StoreRoom room(options);
    auto& host = room.AddHost();
    // This guest was not in the saved room, so it can know the licence and the settings only from
    // the restored host.
    auto& guest = room.AddGuest("guest2");
    room.StartHost();
    room.Join(guest);
    ASSERT_TRUE(room.StepUntil([&] { return room.Settled(); }));
    EXPECT_TRUE(Owns(guest, BoughtLicence));
    EXPECT_TRUE(guest.Store->AutoPurchase()->Replica()->Capture().Enabled);
    ExpectMirrors(host, guest);
}

// Saves a store that runs without the management features, then restores it with them switched on,
// as happens to a save older than the features.
TEST(ManagedStoreRoomTest, AStoreSavedBeforeTheManagementSectionsRestoresWithNewOnes) {
    Persistence::Testing::ScratchDirectory scratch;
    const auto codec = Testing::RoomSaveCodec();
    const auto repository = Testing::RoomSaveRepository(scratch.Path());
    {
        StoreRoomOptions options;
        // Business growth is switched off and no licence rows are set, so neither feature runs and
        // neither writes its section. The two checks after loading confirm that, since the restore
        // below would otherwise test nothing.
        options.Balance = Testing::StoreBalanceWith({{"BusinessGrowth", false}});
        options.SaveDirectory = scratch.Path();
        options.CheckpointSeconds = 1000.0;
        StoreRoom room(options);
        room.AddHost();
        room.StartHost();
        ASSERT_TRUE(room.SaveCheckpoint());
    }
    auto state = StoreCheckpointState::Load(repository.get(), codec, Testing::SlotId, Testing::HostId, true);
    ASSERT_TRUE(state.has_value());
    EXPECT_FALSE(state->HasOptional(StoreCheckpointSections::BusinessGrowth));
    EXPECT_FALSE(state->HasOptional(StoreCheckpointSections::Licenses));
    auto options = ManagedStore(scratch.Path());
    options.Restore = true;
    StoreRoom room(options);
    auto& host = room.AddHost();
    room.StartHost();
    // A missing optional section must not count as a damaged save.
    EXPECT_FALSE(host.Store->RestoreFailed());
    EXPECT_FALSE(host.Store->AutoPurchase()->Authority()->Capture().Unlocked) << "purchasing starts locked";
    // With no licence section the wiring migrates the store instead of reading a state, and the
    // migrated store has to begin at a valid level.
    EXPECT_GE(host.Store->Licences()->Authority()->Level(), 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
