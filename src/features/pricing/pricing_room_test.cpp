// The pricing gun end to end: a price typed into the guest's pricing panel goes
// to the host as a command, the host commits it, and every device's replica
// (the host's own included) and the guest's shelf label follow.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/economy/shared/economy_json.hpp"
#include "features/economy/session/economy_runtime_session.hpp"
#include "features/pricing/pricing_defaults.hpp"
#include "features/pricing/pricing_scene_binding.hpp"
#include "features/pricing/pricing_test_scene_for_tests.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {
namespace {

using Runtime::RuntimeComposition;
using Runtime::RuntimeCompositionFactory;
using Runtime::RuntimeLaunchOptions;
using Session::Economy::EconomyRuntimeSession;

// Names the host in its launch options, its endpoint, the bench and the guest's handshake, so all
// of them agree.
constexpr const char* HostId = "host";
constexpr const char* CatalogHash = "catalog-a";

// One room member: its economy session (declared first, so it outlives the composition) and its runtime.
struct Device {
    std::unique_ptr<EconomyRuntimeSession> Economy;
    std::optional<RuntimeComposition> Composition;
    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
};

class PricingRoomTest : public Engine::Testing::EngineTest {
protected:
    // Brings up both runtimes, starts gameplay on the host, lets the guest join and only then
    // builds the scene on the guest's economy client. The order matters: later steps use objects
    // or a state that the earlier ones set up.
    void SetUp() override {
        EngineTest::SetUp();
        // One save seeds both sessions, so they start equal: the tests expect milk at 250 and
        // count the balance from 50000.
        const auto initial = PricingDefaults::CreateStoreSave(catalog.get(), 50000, 0);

        // Created before the composition because the callbacks passed below use host.Economy.
        host.Economy = std::make_unique<EconomyRuntimeSession>(initial);
        auto hostOptions = std::make_shared<RuntimeLaunchOptions>(
            RuntimeLaunchOptions::CreateHost(HostId, "host-instance", "1.0.0", "1", CatalogHash));
        host.Composition.emplace(RuntimeCompositionFactory::CreateHost(
            hostOptions, Endpoint(HostId),
            [this](Server::Entry::AuthorityServerEntry& server) { host.Economy->ConfigureAuthority(server); },
            [this](Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
                host.Economy->ConfigureReplica(registry);
            },
            bench.Clock()));
        // The session gets a pointer into the optional, so Composition must not be emplaced again
        // or reset while it is in use.
        host.Economy->Bind(&*host.Composition);
        bench.AddKernel(HostId, host.Composition->Kernel());

        guest.Economy = std::make_unique<EconomyRuntimeSession>(initial);
        auto guestOptions = std::make_shared<RuntimeLaunchOptions>();
        guestOptions->Topology = Runtime::RuntimeTopology::Guest;
        guestOptions->ClientInstanceId = "guest1-instance";
        guestOptions->BuildVersion = "1.0.0";
        guestOptions->AssetCatalogVersion = "1";
        guestOptions->AssetCatalogHash = CatalogHash;
        guest.Composition.emplace(RuntimeCompositionFactory::CreateGuest(
            guestOptions, Endpoint("guest1"),
            [this](Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
                guest.Economy->ConfigureReplica(registry);
            },
            bench.Clock()));
        guest.Economy->Bind(&*guest.Composition);
        bench.AddKernel("guest1", guest.Composition->Kernel());

        bench.StartAll();
        // The host is also a client of itself, and gameplay starts only once its server lists that
        // peer as ready.
        ASSERT_TRUE(StepUntil([&] {
            return host.IsReady() && host.Composition->Server()->Peers().IsReady(HostId, hostOptions->ClientInstanceId);
        }));
        std::string reason;
        ASSERT_TRUE(host.Composition->Router()->TryStartGameplay("StorePrototype", reason)) << reason;
        guest.Composition->Router()->BeginGuestHandshake(HostId, "", 0);
        // The guest joins a game that already runs, so besides the session it must have seen
        // gameplay start and its economy client become ready.
        ASSERT_TRUE(StepUntil([&] {
            return host.IsReady() && guest.IsReady() && guest.Composition->Router()->ClientGameplayStarted() &&
                   guest.Economy->Client()->IsReady();
        }));
        // The gameplay scene has loaded on the guest.
        guest.Economy->RefreshLocalPlayerId(guest.Composition->Router()->LocalPlayerId());
        guest.Economy->RefreshLocalPlayerId("  ");  // a blank id keeps the one set
        ASSERT_EQ(guest.Economy->Client()->LocalPlayerId(), "guest1");
        scene.Build();
        milk = scene.AddLane("LaneMilk", "product.milk");
        // Given the guest's client, so the panel and the shelf label in these tests show the
        // guest's view.
        binding = std::make_unique<PricingSceneBinding>(_engine.Scenes().ActiveScene(), guest.Economy->Client(),
                                                        catalog.get());
    }

    void TearDown() override { binding.reset(); }

    std::shared_ptr<Networking::Transport::IWireTransport> Endpoint(const std::string& name) {
        return bench.DevelopmentNetwork()->CreateEndpoint(name, "network.development." + name,
                                                          Networking::Loopback::DevelopmentNetworkConditions::Direct());
    }

    // Converts seconds to steps at 60 per second; the added one gives a step even for zero
    // seconds. The default 20 s allows 1201 steps.
    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        return bench.StepUntil(condition, static_cast<std::int32_t>(seconds * 60.0) + 1);
    }

    // Reads the device's replica, not the authority; -1 for a missing price matches none of the
    // expected prices, so waits go on and checks fail.
    std::int32_t PriceOn(const Device& device) const {
        const auto price = device.Economy->Replica()->TryGetProductPrice("product.milk");
        return price ? price->UnitPriceCents : -1;
    }

    // Declared first so it is destroyed after the members below: the binding is given its raw
    // pointer.
    std::unique_ptr<Inventory::Shared::ProductCatalog> catalog = Testing::PricingCatalog();
    Testing::PricingScene scene{_engine};
    Testing::LaneParts milk;
    Engine::UiTestDriver driver{_engine};
    // Declared after the devices' state, so the bench stops and disposes the runtimes first.
    Device host;
    Device guest;
    Runtime::Testing::RuntimeTestBench bench{Runtime::Testing::BenchNetwork::Development};
    std::unique_ptr<PricingSceneBinding> binding;
};

TEST_F(PricingRoomTest, APriceTypedOnAGuestReachesEveryReplica) {
    ASSERT_EQ(PriceOn(host), 250);
    ASSERT_EQ(PriceOn(guest), 250);
    // The label reads 待定价 although the replica already holds 250, so a starting price alone does
    // not show as a set price.
    EXPECT_EQ(milk.Label->PriceText()->Text(), "待定价");

    scene.Hold(scene.PricingGun);
    ASSERT_TRUE(milk.Action->TryInteract(milk.Lane, scene.Slot));
    auto refs = scene.Panel()->Current();
    ASSERT_TRUE(driver.Click(*refs.PriceInput));
    // Four presses for the four characters of 2.50, the price shown on opening.
    for (int i = 0; i < 4; ++i) {
        driver.TapKey(Engine::Key::Backspace);
    }
    ASSERT_TRUE(driver.Type(*refs.PriceInput, "3.555"));
    driver.TapKey(Engine::Key::Enter);
    // Enter ends the edit, so the panel parses 3.555, the half cent goes up to 356, and the field
    // is rewritten with two decimals.
    EXPECT_EQ(refs.PriceInput->Text(), "3.56");
    ASSERT_TRUE(driver.Click(*refs.Confirm));
    EXPECT_FALSE(scene.PanelOpen());

    ASSERT_TRUE(StepUntil([&] { return PriceOn(host) == 356 && PriceOn(guest) == 356; }));
    EXPECT_EQ(host.Economy->Authority()->TryGetProductPrice("product.milk")->UnitPriceCents, 356);
    // This is the first commit for the product, so its revision is 1.
    EXPECT_EQ(host.Economy->Replica()->TryGetProductPrice("product.milk")->Revision, 1u);
    EXPECT_EQ(milk.Label->PriceText()->Text(), "¥3.56");
}

TEST_F(PricingRoomTest, AStaleRevisionIsRefusedByTheHostAndTheLabelKeepsTheMirroredPrice) {
    // The host's own player prices milk first; the guest then sends with the revision it saw before.
    ASSERT_TRUE(host.Economy->Client()->TrySetProductPrice("0123456789abcdef0123456789abcdef", "product.milk", 300));
    // Waits for the guest too, so the refusal below comes from the revision sent and not from a
    // replica that lags.
    ASSERT_TRUE(StepUntil([&] { return PriceOn(host) == 300 && PriceOn(guest) == 300; }));
    EXPECT_EQ(milk.Label->PriceText()->Text(), "¥3.00");

    std::vector<Pellowick::Client::Entry::ClientCommandResultNotification> results;
    auto subscription = guest.Economy->Client()->CommandCompleted().Subscribe(
        [&](const auto& notification) { results.push_back(notification); });
    Economy::Shared::SetProductPriceRequestDto stale{"fedcba9876543210fedcba9876543210", "product.milk", 420, 0};
    // Submitted directly because the TrySetProductPrice call takes no revision; the request
    // carries 0 while the price of 300 is already at revision 1.
    ASSERT_TRUE(guest.Composition->Client()->TrySubmitIntent({220, 11, Economy::Shared::EconomyJson::Write(stale)}));
    ASSERT_TRUE(StepUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0].Result.Status, Networking::Protocol::CommandResultStatus::Rejected);
    // The condition is never true, so this runs all 31 steps and its false result is ignored; a
    // wrongly committed 420 would have time to arrive.
    StepUntil([] { return false; }, 0.5);
    EXPECT_EQ(PriceOn(host), 300);
    EXPECT_EQ(PriceOn(guest), 300);
    EXPECT_EQ(milk.Label->PriceText()->Text(), "¥3.00");
}

TEST_F(PricingRoomTest, TheHostsBalanceCommitsReachTheGuestOnceEach) {
    std::vector<Economy::Shared::EconomyCommitDto> heard;
    auto subscription = guest.Economy->Replica()->CommitApplied().Subscribe(
        [&](const Economy::Shared::EconomyCommitDto& commit) { heard.push_back(commit); });
    auto* authority = host.Economy->Authority();
    host.Composition->Server()->Commands().EnqueueSystemPlan(
        "test.sale", authority->PlanCheckoutNetRevenue("sale.1", 1250, "guest1"));
    // Waiting for revision 1 before planning the rent fixes the order, so heard[0] is the sale and
    // heard[1] the rent.
    ASSERT_TRUE(StepUntil([&] { return guest.Economy->Replica()->StateRevision() == 1; }));
    host.Composition->Server()->Commands().EnqueueSystemPlan(
        "test.rent", authority->PlanOperatingExpense("rent.1", 60000, Economy::Shared::EconomyTransactionReason::Rent,
                                                     "@authority"));
    ASSERT_TRUE(StepUntil([&] { return guest.Economy->Replica()->StateRevision() == 2; }));
    const auto primary = Economy::Shared::EconomyCurrencyId::Primary;
    // The result is -8750: the rent may take the balance below zero, and CurrentAmount in the
    // second commit is the balance after it.
    EXPECT_EQ(guest.Economy->Replica()->GetBalance(primary), 50000 + 1250 - 60000);
    EXPECT_EQ(host.Economy->Replica()->GetBalance(primary), 50000 + 1250 - 60000);
    EXPECT_EQ(authority->GetBalance(primary), 50000 + 1250 - 60000);
    // Two entries for two commits show that neither was applied twice on the guest.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].Delta, 1250);
    EXPECT_EQ(heard[1].CurrentAmount, -8750);
    EXPECT_EQ(guest.Composition->Client()->Replication().State(),
              Pellowick::Client::Replication::ClientSyncState::Ready);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Pricing::Client
