// Restoring a saved store into the host: what is checked before anything changes, the tutorial derived from older
// saves, the sections kept for features this build does not run, and saving after a failed restore.

#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/threading/dispatcher.hpp"
#include "session/store_day/checkpoint/store_checkpoint_documents_for_tests.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using S = StoreCheckpointSections;
using Features::StoreDay::Shared::StoreDayPhase;

// Builds a checkpoint by way of a saved document, so tests get state that has passed through
// decoding. The first hook changes the typed sections before they are encoded; the second changes
// the finished document, which lets a test add sections or payloads the typed fixture does not
// offer. An empty hook is skipped.
StoreCheckpointState SavedStore(const std::function<void(Testing::StoreSections&)>& edit = {},
                                const std::function<void(Persistence::Documents::SaveDocument&)> & document = {}) {
    Testing::StoreSections sections;
    if (edit) {
        edit(sections);
    }
    auto saved = sections.Document("slot-1", "host");
    if (document) {
        document(saved);
    }
    return StoreCheckpointState::FromDocument(saved, Testing::PlainCodec(), "slot-1", "host",
                                              Persistence::Storage::SaveLoadSource::Primary);
}

// A host with real inventory, economy and store-day sessions on one authority server. The
// session's initializer uses the inventory, so the inventory has to stay declared above it:
// members are initialized in declaration order, not in the order of the initializer list. Reverse
// destruction also lets the session go before the server it points to.
class HostSession {
public:
    explicit HostSession(DataTables::StoreBalanceData balance = Testing::StoreBalance())
        : session(Testing::CustomerBalance(), Testing::Products(), inventory, std::move(balance)) {
        // Inventory and economy are attached to the server first, and the economy is handed to the
        // session before the session itself is bound to that server.
        inventory->ConfigureAuthority(server);
        economy->ConfigureAuthority(server);
        session.ConfigureEconomy(economy);
        session.ConfigureAuthority(&server);
    }

    // Captures through a new registry on each call, so a test can compare what the session writes
    // with what it was given. Registration has to be finished before the registry is frozen and
    // captured.
    std::vector<Persistence::Documents::SaveSection> Save() {
        Persistence::Sections::SaveSectionRegistry registry;
        session.RegisterSave(&registry);
        registry.Freeze();
        return registry.Capture({Persistence::Documents::SaveKind::Store, "slot-1", "host", 1, 0}).Sections;
    }

    Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 15.0, 2048, 4194304};
    std::shared_ptr<Session::Inventory::InventoryRuntimeSession> inventory =
        std::make_shared<Session::Inventory::InventoryRuntimeSession>(Testing::PackagedWorld());
    std::shared_ptr<Session::Economy::EconomyRuntimeSession> economy =
        std::make_shared<Session::Economy::EconomyRuntimeSession>();
    StoreDayRuntimeSession session;
};

// Returns the first section of that type, or null when there is none. The pointer refers into the
// caller's vector, so the vector has to outlive it.
const Persistence::Documents::SaveSection* Find(const std::vector<Persistence::Documents::SaveSection>& sections,
                                                std::uint16_t typeId) {
    for (const auto& section : sections) {
        if (section.TypeId == typeId) {
            return &section;
        }
    }
    return nullptr;
}

TEST(StoreDayRestoreTest, TheTutorialOfAnOlderSaveIsDerivedFromTheStore) {
    using Edit = std::function<void(Testing::StoreSections&)>;
    // The lane's numbers stay 0 in every case, so the product id alone separates the stocked lane
    // from the empty one.
    auto shelf = [](std::string product) {
        Features::Inventory::Shared::ShelfFixtureStateDto fixture;
        fixture.ShelfEntityId = "shelf.1";
        fixture.Lanes.push_back({"lane.1", std::move(product), 0, 0, 0});
        return fixture;
    };
    struct Case {
        const char* Name;
        Edit Store;
        std::uint32_t Milestones;
    };
    // Expected milestones are bit masks, written as the bits each store should yield: 1 | 4 | 8 is
    // 13, and 2 | 4 | 64 | 128 is 198. The first two cases reach the same 256 by separate routes,
    // one through current sales and one through the last settlement.
    const std::vector<Case> cases = {
        {"a store that has sold once", [](Testing::StoreSections& s) { s.Customers.Sales.Transactions = 1; }, 256},
        {"a settled day with paying customers",
         [](Testing::StoreSections& s) {
             // The settlement is optional and has to be created before its customer count can be
             // set.
             s.Day.LastSettlement = Features::StoreDay::Shared::StoreDaySettlementDto{};
             s.Day.LastSettlement->PaidCustomers = 2;
         },
         256},
        {"one shelf, one stocked lane, day 1 in preparation",
         [&](Testing::StoreSections& s) {
             s.Day.DayNumber = 1;
             s.Inventory.Shelves = {shelf("product.cola")};
         },
         1 | 4 | 8},
        {"an empty shelf and a priced product on day 2",
         [&](Testing::StoreSections& s) {
             s.Day.DayNumber = 2;
             s.Inventory.Shelves = {shelf("")};
             s.Economy.Prices = {{"product.cola", 300, 1}};
         },
         1 | 16 | 32 | 64},
        {"a built counter, an order and a waiting customer on day 1",
         [](Testing::StoreSections& s) {
             s.Day.DayNumber = 1;
             s.Day.PublishedPhase = StoreDayPhase::Open;
             s.Orders.NextOrderNumber = 2;
             Features::Customers::Shared::CheckoutStationStateDto counter;
             counter.StationId = "checkout.2";
             s.Customers.Stations.Stations = {counter};
             Features::Customers::Server::CustomerBehaviorSaveDto customer;
             customer.State.Phase = Features::Customers::Shared::CustomerActivityPhase::WaitingForCheckout;
             s.Customers.Customers = {customer};
         },
         2 | 4 | 64 | 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Testing::StoreSections sections;
        c.Store(sections);
        // Decoded without the customers' checks: the derivation reads the records as saved.
        auto state = StoreCheckpointState::FromDocument(Testing::StoreSections{}.Document("slot-1", "host"),
                                                        Testing::PlainCodec(), "slot-1", "host",
                                                        Persistence::Storage::SaveLoadSource::Primary);
        // The edited records replace the decoded ones directly, so incomplete fixtures, such as a
        // customer with nothing but a phase, still reach the derivation.
        state.Day = sections.Day;
        state.Inventory = sections.Inventory;
        state.Economy = sections.Economy;
        state.Orders = sections.Orders;
        state.Customers = sections.Customers;
        EXPECT_EQ(StoreDayRuntimeSession::MigrateTutorial(state), c.Milestones);
    }

    // A tutorial section is taken as saved, and refused when its milestones are out of range.
    auto withTutorial = SavedStore({}, [](auto& d) { Testing::AddSection(d, S::Tutorial, 2, "{\"Milestones\":3}"); });
    // The saved value 3 comes back as it is, which shows that a present section takes precedence
    // over deriving the milestones from the store.
    EXPECT_EQ(StoreDayRuntimeSession::MigrateTutorial(withTutorial), 3u);
    auto broken = SavedStore({}, [](auto& d) { Testing::AddSection(d, S::Tutorial, 2, "{\"Milestones\":4096}"); });
    EXPECT_THROW(StoreDayRuntimeSession::MigrateTutorial(broken), Foundation::ArgumentError);
}

// Runs saved documents through a restore and compares the exact error text. An empty expected text
// stands for a restore that must succeed, so the same table covers the boundary: flyer day 0 on
// store day 0 passes, while flyer day 1 is refused.
TEST(StoreDayRestoreTest, ASavedStoreIsCheckedWholeBeforeItIsRestored) {
    struct Case {
        const char* Name;
        std::function<void(Persistence::Documents::SaveDocument&)> Document;
        std::string Failure;
    };
    // A new store (day 0) saved with flyers.
    const std::vector<Case> cases = {
        {"a flyer day after the store day", [](auto& d) { Testing::AddSection(d, S::Flyers, 1, "{\"Day\":1,\"Used\":0}"); },
         "Invalid saved flyer day."},
        {"a flyer day on the store day", [](auto& d) { Testing::AddSection(d, S::Flyers, 1, "{\"Day\":0,\"Used\":0}"); },
         ""},
        {"a tutorial out of range",
         [](auto& d) { Testing::AddSection(d, S::Tutorial, 2, "{\"Milestones\":-1}"); }, "Invalid tutorial milestones."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case needs its own host, because a failed restore leaves its mark on the session.
        HostSession host;
        const auto state = SavedStore({}, c.Document);
        std::string failure;
        try {
            // The text stays empty unless this call throws, so a missing error and an unexpected
            // one both show up in the comparison below.
            host.session.RestoreBeforeActivation(&state);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, c.Failure);
        // The failure flag has to agree with the exception: set for each refused document and
        // clear for the accepted one.
        EXPECT_EQ(host.session.RestoreFailed(), !c.Failure.empty());
    }
}

TEST(StoreDayRestoreTest, AFailedRestoreDisablesSavingInsteadOfHoldingCommands) {
    Foundation::Threading::Dispatcher dispatcher;
    Foundation::Threading::Dispatcher::Scope scope(dispatcher);
    HostSession host;
    StoreCheckpointModule module([] { return true; }, [] { return std::int64_t{0}; });
    // The checkpoint is connected before the restore fails, so the failure has to reach a module
    // that is already attached. The end of the test covers the opposite order.
    host.session.ConfigureStoreCheckpoint(module);
    // Flyer day 9 lies after the saved store's day 0, which is enough to make the restore fail.
    const auto state = SavedStore({}, [](auto& d) { Testing::AddSection(d, S::Flyers, 1, "{\"Day\":9,\"Used\":0}"); });
    EXPECT_THROW(host.session.RestoreBeforeActivation(&state), Foundation::ArgumentError);
    EXPECT_TRUE(host.session.RestoreFailed());
    EXPECT_TRUE(module.IsSavingDisabled());
    // Capturing is ruled out and the command queue has no capture request pending, so commands are
    // not held back for a save that cannot happen.
    EXPECT_FALSE(host.session.CapturePreconditionsHold());
    EXPECT_FALSE(host.server.Commands().PersistenceCaptureRequested());

    // A restore is refused once the authority is in use; a checkpoint connected afterwards is disabled at once.
    HostSession used;
    // Queuing one plan is enough to count as use; the test never runs it, and its commit does
    // nothing.
    used.server.Commands().EnqueueSystemPlan(
        "test", Pellowick::Server::Commands::AuthorityCommandPlan::Accept(
                    [] {}, {Networking::Protocol::DomainEventRecord{9000, 1, std::string("{}")}}));
    const auto fresh = SavedStore();
    try {
        used.session.RestoreBeforeActivation(&fresh);
        // Reached only if the restore did not throw. An exception of another type is not caught
        // here and fails the test as well.
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Store restoration requires an inactive, unused authority.");
    }
    StoreCheckpointModule late([] { return true; }, [] { return std::int64_t{0}; });
    // This module did not exist when the restore failed, so connecting it has to carry the earlier
    // failure over.
    used.session.ConfigureStoreCheckpoint(late);
    EXPECT_TRUE(late.IsSavingDisabled());
}

TEST(StoreDayRestoreTest, AnImportedStoreIsProvedOnAThrowawayHost) {
    HostSession host;
    auto imported = SavedStore();
    // Inventory and economy are taken from a live host's own capture, so these two sections match
    // what such a host produces.
    imported.Inventory = host.inventory->Authority()->CaptureSave();
    imported.Economy = host.economy->Authority()->CaptureSave();
    EXPECT_NO_THROW(host.session.ValidateImportedState(&imported));
    auto broken = SavedStore({}, [](auto& d) { Testing::AddSection(d, S::Flyers, 1, "{\"Day\":2,\"Used\":0}"); });
    // Shares the sections that were accepted above, leaving the flyer day, 2 on a day 0 store, as
    // the intended reason for refusal.
    broken.Inventory = imported.Inventory;
    broken.Economy = imported.Economy;
    try {
        host.session.ValidateImportedState(&broken);
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Invalid saved flyer day.");
    }
    EXPECT_FALSE(host.session.RestoreFailed()) << "the running session is not touched";
    // A missing state is an error for an import, not a request to start with a new store.
    EXPECT_THROW(host.session.ValidateImportedState(nullptr), Foundation::ArgumentNullError);
}

// Restores one saved state into two hosts that differ in whether flyers run, then compares the
// captured sections with the original text.
TEST(StoreDayRestoreTest, SectionsNoRunningFeatureOwnsAreWrittenBackUnchanged) {
    const std::string employees = "{\"Employees\":[{\"Id\":\"employee.1\"}]}";
    const std::string flyers = "{\"Day\":0,\"Used\":0}";
    const auto state = SavedStore({}, [&](auto& d) {
        Testing::AddSection(d, S::Employees, 5, employees);
        Testing::AddSection(d, S::Flyers, 1, flyers);
    });

    // Flyers run: their section is theirs; the employees' is kept as stored.
    HostSession running;
    running.session.RestoreBeforeActivation(&state);
    const auto written = running.Save();
    // Asserted rather than expected, because the following lines dereference the result and a null
    // pointer would end the whole test run.
    ASSERT_NE(Find(written, S::Employees), nullptr);
    EXPECT_EQ(Find(written, S::Employees)->Payload, employees);
    // The schema version must survive with the payload, since a later reader needs it to interpret
    // the text.
    EXPECT_EQ(Find(written, S::Employees)->SchemaVersion, 5);
    ASSERT_NE(Find(written, S::Flyers), nullptr);
    EXPECT_EQ(Find(written, S::Flyers)->Payload, flyers) << "restored and captured again";

    // Flyers switched off: nothing runs them, and their saved day survives for the store that switches them on.
    HostSession off(Testing::StoreBalanceWith({{"Flyers", false}}));
    off.session.RestoreBeforeActivation(&state);
    const auto kept = off.Save();
    ASSERT_NE(Find(kept, S::Flyers), nullptr);
    EXPECT_EQ(Find(kept, S::Flyers)->Payload, flyers);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
