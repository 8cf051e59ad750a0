/*
 * Exercises the store-day session through GoogleTest: which misuse it rejects and with what error,
 * which features a balance table switches on, which save sections a host registers, how the
 * balance hash is composed, and what happens when a projection throws. Sessions are built from
 * shared fixture tables beside their own server, inventory and economy objects. Tests that need a
 * working authority follow one order: inventory and economy are configured on the server, economy
 * is handed to the session, and the session itself is configured last, before saves are registered
 * or commands processed. Error cases pass through one helper that turns an exception into
 * comparable text.
 */
#include "session/store_day/store_day_runtime_session.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "session/store_day/spine/store_day_balance_hash.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Testing::CustomerBalance;
using Testing::PackagedWorld;
using Testing::Products;
using Testing::StoreBalance;

// Claims the Customers slot and overrides nothing else. The error table uses it twice: once as a
// duplicate on a fresh session, and once as a late arrival on a configured one, where the expected
// message is about timing rather than duplication.
class CustomersWiringStandIn final : public IStoreDayFeatureWiring {
public:
    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Customers; }
};

struct Failure {
    // Holds the exact what() text, so rewording an error in the session breaks the matching row.
    std::string Message;
    std::string Parameter;  // of an argument error
};

// Runs the action and reduces its outcome to a message and a parameter name. The ArgumentError
// handler comes first because it alone can read ParamName; another standard exception leaves the
// parameter empty. Anything not derived from std::exception passes through to the test runner.
Failure FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Foundation::ArgumentError& error) {
        return {error.what(), error.ParamName()};
    } catch (const std::exception& error) {
        return {error.what(), ""};
    }
    // Reached when the action did not throw. No row expects "(none)", so a check that stops
    // throwing shows up as a mismatch instead of passing quietly.
    return {"(none)", ""};
}

// Builds a session with valid constructor arguments but no economy and no authority configured,
// which is the starting state that the "before configuring" rows rely on. Its inventory is private
// to the session, so callers that must configure the inventory build their own objects instead.
std::unique_ptr<StoreDayRuntimeSession> MakeSession(
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> products = Products()) {
    return std::make_unique<StoreDayRuntimeSession>(
        CustomerBalance(), std::move(products), std::make_shared<Session::Inventory::InventoryRuntimeSession>(PackagedWorld()),
        StoreBalance());
}

std::unique_ptr<Pellowick::Server::Entry::AuthorityServerEntry> MakeServer() {
    return std::make_unique<Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 15.0, 2048, 4194304);
}

// A session taken through the full configuration order, for rows about what is refused or required
// afterwards. Default member initializers run before the constructor body, so all four objects
// exist by the time they are wired together.
class ConfiguredHost {
public:
    ConfiguredHost() {
        inventory->ConfigureAuthority(*server);
        economy->ConfigureAuthority(*server);
        session->ConfigureEconomy(economy);
        // Comes last: the session's authority is set up once inventory and economy have theirs and
        // the session knows its economy.
        session->ConfigureAuthority(server.get());
    }
    // Declared first and so destroyed last. The session is given this server as a raw pointer, and
    // the reverse destruction order keeps the pointer valid for the session's whole life.
    std::unique_ptr<Pellowick::Server::Entry::AuthorityServerEntry> server = MakeServer();
    std::shared_ptr<Session::Inventory::InventoryRuntimeSession> inventory =
        std::make_shared<Session::Inventory::InventoryRuntimeSession>(PackagedWorld());
    std::shared_ptr<Session::Economy::EconomyRuntimeSession> economy =
        std::make_shared<Session::Economy::EconomyRuntimeSession>();
    // Must stay below the inventory member, because its initializer copies that shared pointer and
    // members are initialized in declaration order. The session and the constructor body then work
    // on the same inventory object.
    std::unique_ptr<StoreDayRuntimeSession> session = std::make_unique<StoreDayRuntimeSession>(
        CustomerBalance(), Products(), inventory, StoreBalance());
};

TEST(StoreDayRuntimeSessionTest, ArgumentConfigurationAndBindingErrors) {
    auto products = Products();
    auto inventory = std::make_shared<Session::Inventory::InventoryRuntimeSession>(PackagedWorld());
    auto server = MakeServer();
    // Every part is null, so binding to it stops at the routing check.
    const Runtime::RuntimeComposition noRouter(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A host composition that gets past the routing check, so the row using it reaches the later
    // complaint about unconfigured authorities.
    auto bareHost = Runtime::RuntimeCompositionFactory::CreateHost(std::make_shared<Runtime::RuntimeLaunchOptions>(
        Runtime::RuntimeLaunchOptions::CreateHost("host", "host-instance", "1.0.0", "1", "catalog-a")));
    Engine::EngineInstance engine(Engine::Testing::TestOptions());

    struct Case {
        const char* Name;
        std::function<void()> Action;
        Failure Expected;
    };
    // Rows with several bad arguments also pin the order of the checks. With all four constructor
    // arguments missing, "storeBalance" is the one reported; a null server on an already
    // configured session is reported as a null server, not as a second configuration. The lambdas
    // capture the locals above by reference, so they must run before this function returns.
    const std::vector<Case> cases = {
        {"no store balance",
         [&] { StoreDayRuntimeSession(nullptr, nullptr, nullptr, std::nullopt); },
         {"Value cannot be null.", "storeBalance"}},
        {"no customer balance", [&] { StoreDayRuntimeSession(nullptr, products, inventory, StoreBalance()); },
         {"Value cannot be null.", "balance"}},
        {"no products", [&] { StoreDayRuntimeSession(CustomerBalance(), nullptr, inventory, StoreBalance()); },
         {"Value cannot be null.", "products"}},
        {"no inventory", [&] { StoreDayRuntimeSession(CustomerBalance(), products, nullptr, StoreBalance()); },
         {"Value cannot be null.", "inventory"}},
        {"no economy session", [&] { MakeSession()->ConfigureEconomy(nullptr); },
         {"Value cannot be null.", "economySession"}},
        {"facilities without a standing pose",
         [&] { MakeSession()->ConfigureFacilityAvailability(nullptr, nullptr, nullptr); },
         {"Value cannot be null.", "standingPose"}},
        {"facilities without the host's check",
         [&] {
             // Only the third argument is supplied here, and the error moves from "standingPose"
             // to "authority". With the first supplied as well, the next row gets "replica", so
             // the checks run third, first, second.
             MakeSession()->ConfigureFacilityAvailability(nullptr, nullptr,
                                                          [](std::string_view, std::int32_t) { return std::nullopt; });
         },
         {"Value cannot be null.", "authority"}},
        {"facilities without the replica's check",
         [&] {
             MakeSession()->ConfigureFacilityAvailability([](std::string_view) { return true; }, nullptr,
                                                          [](std::string_view, std::int32_t) { return std::nullopt; });
         },
         {"Value cannot be null.", "replica"}},
        {"operating facilities", [&] { MakeSession()->ConfigureOperatingFacilities(nullptr, nullptr); },
         {"Value cannot be null.", "openedExpansionCount"}},
        {"operating electricity", [&] { MakeSession()->ConfigureOperatingFacilities([] { return 0; }, nullptr); },
         {"Value cannot be null.", "equipmentElectricity"}},
        {"no server", [&] { MakeSession()->ConfigureAuthority(nullptr); }, {"Value cannot be null.", "server"}},
        {"saved orders alone",
         [&] {
             // Day, customer behaviors and orders are restored as a set. This row passes only the
             // orders and the next only the day; both expect "savedOrders" as the parameter, even
             // when the orders are the part left out.
             MakeSession()->ConfigureAuthority(server.get(), std::nullopt, std::nullopt,
                                               Features::Orders::Shared::OrdersStoreSaveDto{});
         },
         {"Restore the business day, customer behaviors, and paid orders together.", "savedOrders"}},
        {"a saved day alone",
         [&] {
             MakeSession()->ConfigureAuthority(server.get(), Features::StoreDay::Server::StoreDaySaveDto{},
                                               std::nullopt, std::nullopt);
         },
         {"Restore the business day, customer behaviors, and paid orders together.", "savedOrders"}},
        {"a second configuration", [&] { ConfiguredHost host; host.session->ConfigureAuthority(host.server.get()); },
         {"Store day authority is already configured.", ""}},
        {"a second configuration without a server",
         [&] { ConfiguredHost host; host.session->ConfigureAuthority(nullptr); }, {"Value cannot be null.", "server"}},
        {"saves before the authorities",
         [&] {
             Persistence::Sections::SaveSectionRegistry registry;
             MakeSession()->RegisterSave(&registry);
         },
         {"Configure all store-day authorities before registering persistence.", ""}},
        {"no save registry", [&] { ConfiguredHost().session->RegisterSave(nullptr); },
         {"Value cannot be null.", "registry"}},
        {"no composition", [&] { MakeSession()->Bind(nullptr, true); }, {"Value cannot be null.", "composition"}},
        {"a composition without a router", [&] { MakeSession()->Bind(&noRouter, false); },
         {"Store day requires multiplayer routing.", ""}},
        {"a host without its authorities", [&] { MakeSession()->Bind(&bareHost, false); },
         {"Bind StoreDay after configuring StoreDay and Economy authorities.", ""}},
        {"the scene before the runtime",
         [&] { MakeSession()->BindScene(engine, Engine::Scene{}); },
         {"Bind the StoreDay runtime before the gameplay scene.", ""}},
        {"a wiring after configuration",
         [&] {
             ConfiguredHost host;
             host.session->AddWiring(std::make_unique<CustomersWiringStandIn>());
         },
         {"Add store-day wirings before configuring the session.", ""}},
        {"a second wiring of one feature", [&] { MakeSession()->AddWiring(std::make_unique<CustomersWiringStandIn>()); },
         {"A store-day feature has one wiring.", ""}},
        {"validation without authorities",
         [&] {
             auto state = StoreCheckpointState();
             MakeSession()->ValidateSavedState(&state);
         },
         {"Configure store authorities before validating a restored session.", ""}},
        {"no checkpoint", [&] { ConfiguredHost().session->RestoreBeforeActivation(nullptr); },
         {"Value cannot be null.", "checkpoint"}},
        {"opening parameters before binding",
         [&] { ConfiguredHost().session->Opening()->CaptureOpeningParameters(1, 0); },
         {"Store day runtime is not bound.", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Expectations rather than assertions are used below, so one failing row does not hide the
        // rest; the trace names the row.
        const Failure failure = FailureOf(c.Action);
        EXPECT_EQ(failure.Message, c.Expected.Message);
        EXPECT_EQ(failure.Parameter, c.Expected.Parameter);
    }
}

TEST(StoreDayRuntimeSessionTest, OneSwitchDecidesEachFeature) {
    struct Case {
        const char* Name;
        DataTables::StoreBalanceData Balance;
        StoreDayFeatureInputs Inputs;
        // On and Off need not cover every feature. One that appears in neither list is simply not
        // checked, and an empty list checks nothing.
        std::vector<StoreDayFeature> On;
        std::vector<StoreDayFeature> Off;
    };
    const std::vector<Case> cases = {
        {"the default tables without rule rows", StoreBalance(), {},
         {StoreDayFeature::StoreDay, StoreDayFeature::Customers, StoreDayFeature::Orders, StoreDayFeature::Flyers,
          StoreDayFeature::Drones, StoreDayFeature::BossPhone, StoreDayFeature::Street},
         {StoreDayFeature::Licences, StoreDayFeature::Cleaning, StoreDayFeature::Employees, StoreDayFeature::Wardrobe,
          StoreDayFeature::PersonalProgress}},
        {"a table without the switch record",
         StoreBalance([](Json::Value& row) { DataTables::Testing::Remove(row, "Features"); }),
         {},
         {StoreDayFeature::Flyers, StoreDayFeature::Drones},
         {}},
        {"flyers and drones switched off",
         Testing::StoreBalanceWith({{"Flyers", false}, {"Drone", false}}),
         {},
         {StoreDayFeature::Curbside},
         {StoreDayFeature::Flyers, StoreDayFeature::Drones}},
        {"the boss phone follows begging",
         Testing::StoreBalanceWith({{"Begging", false}}),
         {},
         {StoreDayFeature::Claw},
         {StoreDayFeature::Begging, StoreDayFeature::BossPhone}},
        {"personal progress needs wardrobe rows and its switch",
         Testing::StoreBalanceWith({{"CareerProgress", false}}),
         {true, true, true, true},
         {StoreDayFeature::Licences, StoreDayFeature::Cleaning, StoreDayFeature::Employees,
          StoreDayFeature::Wardrobe},
         {StoreDayFeature::PersonalProgress}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The set is computed from the table and the inputs alone, with no session involved. In
        // the last row all four inputs are true and only CareerProgress is off: Wardrobe stays on
        // while PersonalProgress goes off.
        const auto set = StoreDayFeatureSet::FromBalance(c.Balance, c.Inputs);
        for (const auto feature : c.On) {
            EXPECT_TRUE(set.IsOn(feature)) << FeatureName(feature);
        }
        for (const auto feature : c.Off) {
            EXPECT_FALSE(set.IsOn(feature)) << FeatureName(feature);
        }
    }
}

TEST(StoreDayRuntimeSessionTest, TheHostRegistersTheSectionsOfItsRunningFeaturesInOrder) {
    for (const bool flyers : {true, false}) {
        SCOPED_TRACE(flyers);
        auto server = MakeServer();
        auto inventory = std::make_shared<Session::Inventory::InventoryRuntimeSession>(PackagedWorld());
        auto economy = std::make_shared<Session::Economy::EconomyRuntimeSession>();
        // The session receives the same inventory object that is configured on the server below.
        // Running features are already decided here, since IsRunning is queried before any
        // authority exists.
        StoreDayRuntimeSession session(CustomerBalance(), Products(), inventory,
                                       Testing::StoreBalanceWith({{"Flyers", flyers}}));
        EXPECT_EQ(session.IsRunning(StoreDayFeature::Flyers), flyers);
        EXPECT_TRUE(session.IsRunning(StoreDayFeature::Drones));
        inventory->ConfigureAuthority(*server);
        economy->ConfigureAuthority(*server);
        session.ConfigureEconomy(economy);
        session.ConfigureAuthority(server.get());
        Persistence::Sections::SaveSectionRegistry saves;
        // Nothing else registers into this registry, so the captured document shows the session's
        // own sections and no others.
        session.RegisterSave(&saves);
        saves.Freeze();
        const auto document =
            saves.Capture(Persistence::Documents::SaveDocumentHeader(Persistence::Documents::SaveKind::Store, "s",
                                                                     "host", 1, 0));
        std::vector<std::uint16_t> sections;
        for (const auto& section : document.Sections) {
            sections.push_back(section.TypeId);
        }
        // Switching flyers off removes section 220 and nothing else: 17 ids become 16, and 221
        // stays. The vectors are compared element by element, so a changed order fails as well as
        // a missing id.
        const std::vector<std::uint16_t> expected = flyers ? std::vector<std::uint16_t>{102, 103, 104, 150, 151, 170, 180, 190, 200, 201, 210, 220, 221, 224, 225, 226, 240}
                                                           : std::vector<std::uint16_t>{102, 103, 104, 150, 151, 170, 180, 190, 200, 201, 210, 221, 224, 225, 226, 240};
        EXPECT_EQ(sections, expected);
    }
}

TEST(StoreDayRuntimeSessionTest, TheBalanceHashJoinsTheTablesTheRuleGenerationsAndTheTextFilter) {
    const auto& tables = DataTables::Testing::DefaultCatalog();
    const std::string hash = StoreDayBalanceHash(tables);
    // The table part is computed rather than written out, so editing the default tables does not
    // break this test, while changing one of the fixed tags after it does.
    const std::string prefix = tables.ComputeHash() + ":chat1:roomplayers4:appearance2:textfilter2-";
    ASSERT_EQ(hash.substr(0, prefix.size()), prefix);
    EXPECT_EQ(hash.size(), prefix.size() + 64);
    // Checks that the tail after the prefix is lowercase hexadecimal. A missing tail would pass
    // this line too, which is why the length of 64 is checked separately.
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos);
    try {
        StoreDayBalanceHash(DataTables::TableSetCatalog());
        // FAIL records the failure and returns, so it is reached only if the empty catalog was
        // accepted. A different exception type is not caught here and fails the test through the
        // runner.
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Missing balance table manifest");
    }
}

// A ledger kept beside the authoritative state that has lost track of it.
class DivergedLedger final : public IStoreDayFeatureWiring {
public:
    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::StockCosts; }
    bool AugmentsPlans() const noexcept override { return true; }
    bool IsProjection() const noexcept override { return true; }
    // Throws for each plan it is offered, so every command processed in the test meets the
    // failure.
    Plan AugmentPlan(const Plan&) override { throw Foundation::InvalidOperationError("Stock cost ledger diverged."); }
    void ReseedProjection() override { ++Reseeds; }
    // Public so that the test can read how often the session asked for a rebuild.
    int Reseeds = 0;
};

TEST(StoreDayRuntimeSessionTest, AFailingProjectionNeverFaultsTheAuthority) {
    auto server = MakeServer();
    auto inventory = std::make_shared<Session::Inventory::InventoryRuntimeSession>(PackagedWorld());
    auto economy = std::make_shared<Session::Economy::EconomyRuntimeSession>();
    // Without the business tree the session builds no ledger of its own.
    StoreDayRuntimeSession session(CustomerBalance(), Products(), inventory,
                                   Testing::StoreBalanceWith({{"BusinessGrowth", false}}));
    auto ledger = std::make_unique<DivergedLedger>();
    // Taken before the move, which leaves the unique pointer empty. The raw pointer stays usable
    // because the session that now owns the ledger lives to the end of the test.
    auto* projection = ledger.get();
    // Wirings have to be added before ConfigureAuthority; afterwards the session refuses them.
    session.AddWiring(std::move(ledger));
    auto sink = std::make_shared<Engine::CapturingLogSink>();
    session.SetLogger(std::make_shared<Engine::Logger>(sink));
    inventory->ConfigureAuthority(*server);
    economy->ConfigureAuthority(*server);
    session.ConfigureEconomy(economy);
    session.ConfigureAuthority(server.get());

    auto& commands = server->Commands();
    // Two plans are needed to tell work done per failure from work done once: the reseed count
    // must reach 2 while the warning count stays at 1.
    for (const char* cause : {"first", "second"}) {
        // The plan's action is empty, so it carries only its event record, yet committing it still
        // advances the revision by one.
        commands.EnqueueSystemPlan(cause, Pellowick::Server::Commands::AuthorityCommandPlan::Accept(
                                              [] {}, {Networking::Protocol::DomainEventRecord{9000, 1, "{}"}}));
        commands.ProcessSealed(1, false);
    }
    EXPECT_FALSE(commands.IsFaulted());
    EXPECT_EQ(commands.Revision(), 2) << "both plans committed unchanged";
    EXPECT_EQ(projection->Reseeds, 2);
    EXPECT_EQ(sink->Count(Engine::LogLevel::Warning), 1u) << "logged once";
    // The logged line joins the feature's name with the exception's own text, so the cause of the
    // failure remains visible.
    EXPECT_TRUE(sink->Contains("stock costs projection re-seeded: Stock cost ledger diverged."));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
