// A running store over the real router: the same replica set on host and guest for every switch combination, a
// whole day nobody serves at the counter, and a checkpoint restored by a new host that a new guest joins.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "session/store_day/testing/listening_player_for_tests.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::StoreDay::Shared::StoreDayPhase;
using Testing::ListeningPlayer;
using Testing::RegisteredSections;
using Testing::StoreDevice;
using Testing::StoreRoom;
using Testing::StoreRoomOptions;

// Host and guest must agree on the registered sections, since the guest applies snapshots the host
// made from its own set.
TEST(StoreDayRoomTest, HostAndGuestRegisterTheSameReplicasForEverySwitchCombination) {
    for (const bool flyers : {true, false}) {
        SCOPED_TRACE(flyers ? "flyers on" : "flyers off");
        StoreRoomOptions options;
        options.Balance = Testing::StoreBalanceWith({{"Flyers", flyers}});
        // No scene is needed, because replica registration comes from configuration alone.
        options.BindScene = false;
        StoreRoom room(options);
        auto& host = room.AddHost();
        auto& guest = room.AddGuest("guest1");
        room.StartHost();
        room.Join(guest);  // the host's first snapshot applies on the guest
        // Compared only after the join, so the first snapshot has already passed through both
        // sets.
        EXPECT_EQ(RegisteredSections(host), RegisteredSections(guest));
        const auto sections = RegisteredSections(guest);
        // Section 682 has to be present with the switch on and absent with it off; equality
        // between the devices alone would also hold if both ignored the switch.
        EXPECT_EQ(std::find(sections.begin(), sections.end(), 682) != sections.end(), flyers);
        // These sections must stay registered whichever way the switch stands.
        for (const std::uint16_t always : {410, 411, 420, 430, 431, 432, 450}) {
            EXPECT_NE(std::find(sections.begin(), sections.end(), always), sections.end()) << always;
        }
        EXPECT_TRUE(guest.Store->IsLocalAuthority() == false);
        EXPECT_TRUE(host.Store->IsLocalAuthority());
    }
}

// The committed state every device shows, as far as a store checkpoint holds it.
struct StoreView {
    Features::StoreDay::Shared::StoreDaySnapshotDto Day;
    std::vector<Features::Economy::Shared::EconomyBalanceDto> Balances;
    std::vector<Features::Economy::Shared::ProductPriceDto> Prices;
    std::vector<Features::Inventory::Shared::ShelfFixtureStateDto> Shelves;
    std::vector<std::tuple<std::string, std::string, std::int32_t, std::int32_t, std::string>> Boxes;
    std::vector<Features::Customers::Shared::CustomerEntityStateDto> Customers;
    Features::Customers::Shared::CustomerSalesSummaryDto Sales;
    std::vector<Features::Orders::Shared::OrderStateDto> Orders;
    Features::Customers::Shared::CheckoutStationStateDto Counter;

    // Reads the replicas, not the authorities, so the same call on host and guest compares what
    // each was actually sent.
    static StoreView Of(const StoreDevice& device) {
        StoreView view;
        view.Day = device.Store->Replica()->Capture();
        const auto economy = device.Economy->Replica()->Capture();
        view.Balances = economy.Balances;
        view.Prices = economy.Prices;
        const auto inventory = device.Inventory->Replica()->Capture();
        view.Shelves = inventory.Shelves;
        // Flattened to id, product, remaining quantity, delivery column and storage slot; other
        // box fields take no part in the comparison.
        for (const auto& box : inventory.Boxes) {
            view.Boxes.emplace_back(box.BoxEntityId, box.ProductId, box.RemainingQuantity, box.DeliveryColumn,
                                    box.BoxStorageSlotId);
        }
        const auto customers = device.Store->CustomerReplica()->Capture();
        view.Customers = customers.ActiveCustomers;
        view.Sales = device.Store->CustomerReplica()->CaptureSales();
        view.Orders = device.Store->Orders()->Capture().Orders;
        view.Counter = device.Store->CheckoutReplica()->Capture("checkout.initial");
        return view;
    }
};

// One expectation per part, so a mismatch names the part that differs and the rest are still
// checked.
void ExpectSameStore(const StoreView& actual, const StoreView& expected) {
    EXPECT_EQ(actual.Day, expected.Day);
    EXPECT_EQ(actual.Balances, expected.Balances);
    EXPECT_EQ(actual.Prices, expected.Prices);
    EXPECT_EQ(actual.Shelves, expected.Shelves);
    EXPECT_EQ(actual.Boxes, expected.Boxes);
    EXPECT_EQ(actual.Customers, expected.Customers);
    EXPECT_EQ(actual.Sales, expected.Sales);
    EXPECT_EQ(actual.Orders, expected.Orders);
    EXPECT_EQ(actual.Counter, expected.Counter);
}

// Sums the lanes of all shelves. A fall in this figure is how the tests notice that customers have
// taken goods; lanes of 12 and 8 give 20, and 19 after one unit leaves.
std::int32_t ShelfUnits(const StoreView& view) {
    std::int32_t units = 0;
    for (const auto& shelf : view.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            units += lane.Quantity;
        }
    }
    return units;
}

// Places one box of cola at its quote.
void OrderCola(StoreRoom& room, StoreDevice& guest) {
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> cola;
    // A fatal assertion ends only this helper, not the test that called it, so callers go on to
    // check the order's effects themselves.
    ASSERT_TRUE(guest.Store->Products()->TryGet("product.cola", cola));
    // The quote for one box is unit cost times units per box, so 150 cents and 12 units make 1800.
    // The cost is widened first so the product is computed in 64 bits.
    ASSERT_TRUE(guest.Store->OrdersClient()->TryPlace(StoreRoom::NewRequestId(), "product.cola", 1,
                                                      std::int64_t{cola->UnitCostCents()} * cola->UnitsPerBox()));
    // The order counts as placed once the guest's own replica shows it, after the round trip
    // through the host.
    ASSERT_TRUE(room.StepUntil([&] { return !guest.Store->Orders()->Capture().Orders.empty(); }));
}

TEST(StoreDayRoomTest, ADayNobodyServesEndsWithItsSettlementAndTheVoteStartsTheNext) {
    StoreRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    // Sound ids by device name, in the order they arrive. Declared before the subscriptions, so it
    // outlives the handlers that write to it.
    std::map<std::string, std::vector<std::string>> heard;
    std::vector<Foundation::Subscription> listening;
    for (auto* device : {&host, &guest}) {
        // Subscribed before the host starts, so no early sound can be missed and the exact lists
        // checked below are complete.
        listening.push_back(device->Router().ClientAudioReceived().Subscribe(
            [&heard, name = device->Name](const Audio::AudioPlaybackRequest& sound) { heard[name].push_back(sound.SoundId); }));
    }
    room.StartHost();
    room.Join(guest);
    room.PriceAndOpen(guest);
    // Taken before customers can shop, as the level that the wait below must see undercut.
    const std::int32_t units = ShelfUnits(StoreView::Of(guest));
    OrderCola(room, guest);

    // Customers come in, take goods and queue; nobody opens the counter, so nobody pays.
    ASSERT_TRUE(room.StepUntil([&] { return ShelfUnits(StoreView::Of(guest)) < units; }, 60.0));
    EXPECT_GT(guest.Store->CustomerReplica()->ActiveCount(), 0);
    ASSERT_TRUE(room.StepUntil([&] { return guest.Store->Replica()->Phase() == StoreDayPhase::Completed; }, 240.0))
        << "the customers still waiting at the closed store are sent out";
    // Phase Completed has reached the guest, but other commits may still be on their way; both
    // devices must be level before they are compared.
    ASSERT_TRUE(room.StepUntil([&] { return room.Settled(); }));

    const auto day = guest.Store->Replica()->Capture();
    ASSERT_TRUE(day.LastSettlement.has_value());
    EXPECT_EQ(day.LastSettlement->DayNumber, 1);
    // The settlement and the sales summary travel in different replicas, so these two checks tie
    // them to each other.
    EXPECT_EQ(day.LastSettlement->PaidCustomers, guest.Store->CustomerReplica()->CaptureSales().Transactions);
    EXPECT_EQ(day.LastSettlement->RevenueCents, guest.Store->CustomerReplica()->CaptureSales().GrossRevenueCents);
    EXPECT_EQ(day.ActiveCustomers, 0);
    // Without this the zero paid customers below would also hold for a day on which nobody came.
    EXPECT_GT(day.LastSettlement->EnteredCustomers, 0);
    EXPECT_GT(guest.Store->CustomerReplica()->CaptureSales().ForcedExitCustomers, 0)
        << "customers who waited at the closed counter were sent out unpaid";
    EXPECT_EQ(day.LastSettlement->PaidCustomers, 0);
    EXPECT_EQ(host.Store->Replica()->Capture(), day);
    // The first balance in the list is the one the settlement closes with.
    const auto primary = guest.Economy->Replica()->Capture().Balances.front().Amount;
    EXPECT_EQ(day.LastSettlement->ClosingBalanceCents, primary);

    // The ordered box stands on the delivery stack of both devices.
    const auto order = guest.Store->Orders()->Capture().Orders.front();
    EXPECT_TRUE(order.Completed());
    const auto boxes = StoreView::Of(guest).Boxes;
    // A delivered box takes its id from its order: order "o1" brings "o1.box.0" as its first box.
    EXPECT_NE(std::find_if(boxes.begin(), boxes.end(),
                           [&](const auto& box) { return std::get<0>(box) == order.OrderId + ".box.0"; }),
              boxes.end());
    EXPECT_EQ(StoreView::Of(host).Boxes, boxes);
    // The orderer heard the order placed; everyone heard it delivered.
    EXPECT_EQ(heard["guest1"], (std::vector<std::string>{"orders.placed", "orders.delivered"}));
    // Exact lists also rule out repeats: the host hears the delivery once and never the guest's
    // placement.
    EXPECT_EQ(heard["host"], std::vector<std::string>{"orders.delivered"});

    // Both players ask for the next day, and it starts on the guest as day 2 in Preparation.
    ASSERT_TRUE(host.Store->Client()->TryPrepareNextDay(StoreRoom::NewRequestId()));
    ASSERT_TRUE(guest.Store->Client()->TryPrepareNextDay(StoreRoom::NewRequestId()));
    ASSERT_TRUE(room.StepUntil([&] {
        const auto next = guest.Store->Replica()->Capture();
        return next.DayNumber == 2 && next.Phase == StoreDayPhase::Preparation;
    }));
}

// Stands in for the scene's audio and keeps each local request; 2D effects are accepted without
// being recorded.
class RecordingAudio final : public Audio::IAudioPlayback {
public:
    bool PlayLocal(const Audio::AudioPlaybackRequest& request) override {
        Played.push_back(request);
        return true;
    }
    bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>&, float) override { return true; }
    std::vector<Audio::AudioPlaybackRequest> Played;
};

TEST(StoreDayRoomTest, WorldFeedbackPlaysWithinTwelveMetresOfTheLocalPlayer) {
    StoreRoom room;
    auto& host = room.AddHost();
    RecordingAudio audio;
    // The listener stands at the origin, so the coordinates passed below are also the distances.
    ListeningPlayer listener(host.Engine->Scenes().ActiveScene(), audio, Engine::Vec3{0.0f, 0.0f, 0.0f});
    host.Store->PlayWorldFeedback("store.click", 12.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_TRUE(audio.Played.empty()) << "the client is not ready yet";
    room.StartHost();
    // Exactly at the limit: 12 squared is 144, which is not greater than 144, so it plays.
    host.Store->PlayWorldFeedback("store.click", 12.0f, 0.0f, 0.0f, 0.5f);
    // Just beyond it: 12.01 squared is about 144.24, so the request is dropped and one sound
    // remains.
    host.Store->PlayWorldFeedback("store.click", 0.0f, 0.0f, 12.01f, 0.5f);
    ASSERT_EQ(audio.Played.size(), 1u);
    // The limit is also handed on as the last argument of the 3D request.
    EXPECT_EQ(audio.Played[0], Audio::AudioPlaybackRequest::Sfx3D("store.click", 12.0f, 0.0f, 0.0f, 0.5f, 1.0f, 12.0f));
}

// Two rooms share one save directory. The first plays into the middle of a day and saves; the
// second restores under a new host and must show its guest the same store.
TEST(StoreDayRoomTest, ANewHostRestoresTheCheckpointAndANewGuestSeesTheStoreAsItWasSaved) {
    Persistence::Testing::ScratchDirectory scratch;
    const auto codec = Testing::RoomSaveCodec();
    const auto repository = Testing::RoomSaveRepository(scratch.Path());

    StoreView saved;
    {
        StoreRoomOptions options;
        options.SaveDirectory = scratch.Path();
        // A long interval keeps timed checkpoints out of the way, so the saves here are the ones
        // the test asks for.
        options.CheckpointSeconds = 1000.0;
        StoreRoom room(options);
        auto& host = room.AddHost();
        auto& guest = room.AddGuest("guest1");
        room.StartHost();
        room.Join(guest);
        room.PriceAndOpen(guest);
        const std::int32_t units = ShelfUnits(StoreView::Of(guest));
        OrderCola(room, guest);
        // Waits for a state with something in every part: goods gone from the shelves, a box
        // delivered and customers inside. An empty store would compare equal too easily.
        ASSERT_TRUE(room.StepUntil(
            [&] {
                return ShelfUnits(StoreView::Of(guest)) < units && guest.Store->Orders()->Capture().Orders.front().DeliveredBoxes == 1 &&
                       guest.Store->CustomerReplica()->ActiveCount() > 0;
            },
            60.0));

        // Hold the store still, let every device catch up, and save exactly what they show.
        host.Server().Commands().SetPersistenceCaptureRequested(true);
        // The request above holds back new customer simulation, so the room can come to rest and
        // the view taken next stays true until the save.
        ASSERT_TRUE(room.StepUntil([&] { return room.Settled(); }));
        saved = StoreView::Of(guest);
        ExpectSameStore(StoreView::Of(host), saved);
        // The store-day replica follows the day's phase commits; its running counters are the authority's.
        saved.Day = host.Store->StoreDayAuthority()->CaptureSnapshot();
        // Guards against comparing two empty customer lists after the restore.
        EXPECT_GT(saved.Customers.size(), 0u);
        ASSERT_TRUE(room.SaveCheckpoint());
        EXPECT_FALSE(host.Server().Commands().PersistenceCaptureRequested()) << "the capture lets commands go";
    }

    // Loaded before the document is edited below; later only its revision is used, as the mark a
    // new save has to pass.
    auto state = StoreCheckpointState::Load(repository.get(), codec, Testing::SlotId, Testing::HostId, true);
    ASSERT_TRUE(state.has_value());
    // A section of a feature this build does not run survives the restored host's saves unchanged.
    {
        auto document = *repository->Load(Testing::SlotId).Document;
        auto& sections = document.Sections;
        // Any Employees section the first room wrote is removed, so the one inserted below is the
        // only one of its type.
        sections.erase(std::remove_if(sections.begin(), sections.end(),
                                      [](const auto& section) {
                                          return section.TypeId == StoreCheckpointSections::Employees;
                                      }),
                       sections.end());
        // Finds the first section with a higher type id, so the insertion keeps ascending order;
        // when there is none, the new section goes at the end.
        const auto after = std::find_if(sections.begin(), sections.end(), [](const auto& section) {
            return section.TypeId > StoreCheckpointSections::Employees;
        });
        sections.insert(after, {StoreCheckpointSections::Employees, 6, "{\"kept\":true}"});
        repository->Save(Testing::SlotId, document);
    }

    StoreRoomOptions options;
    options.SaveDirectory = scratch.Path();
    options.Restore = true;
    options.CheckpointSeconds = 1000.0;
    StoreRoom room(options);
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest2");
    // Gameplay is held back until StartGameplay below, so the restored store has not moved on when
    // the guest's view is compared.
    room.StartHost(false);
    // The guest has a different name from the one in the first room, so what it shows comes from
    // the restored host and not from anything it kept.
    room.Join(guest);
    ExpectSameStore(StoreView::Of(guest), saved);

    room.StartGameplay();
    host.Checkpoint->RequestCheckpoint();
    const auto revision = state->Revision;
    // Polls the stored document until its revision has risen, which shows that the restored host
    // wrote it and that the test is not reading its own edit.
    ASSERT_TRUE(room.StepUntil([&] {
        const auto loaded = repository->Load(Testing::SlotId);
        return loaded.Success && loaded.Document->Revision > revision;
    }));
    const auto document = *repository->Load(Testing::SlotId).Document;
    const auto kept = std::find_if(document.Sections.begin(), document.Sections.end(),
                                   [](const auto& section) { return section.TypeId == StoreCheckpointSections::Employees; });
    ASSERT_NE(kept, document.Sections.end());
    // Version and payload must both come back untouched: the section went through the restore into
    // KeptSectionSource and out again with the new save.
    EXPECT_EQ(kept->SchemaVersion, 6);
    EXPECT_EQ(kept->Payload, "{\"kept\":true}");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
