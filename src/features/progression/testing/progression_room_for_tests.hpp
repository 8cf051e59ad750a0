// A host and guests on one development network of the in-process bench. The host runs the economy, licence and
// business growth authorities; every device mirrors them (economy, licence and business replicas) and sends
// through its licence and business clients. "host" holds the management right, guests do not.

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/progression/client/business_growth_replica.hpp"
#include "features/progression/client/license_client_runtime.hpp"
#include "features/progression/client/license_replica.hpp"
#include "features/progression/server/business_growth_authority.hpp"
#include "features/progression/server/license_authority_runtime.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Progression::Testing {

// One player's side of the room, filled in steps: NewDevice sets the name and the licence replica,
// StartHost or JoinGuest adds the composition, and Bind creates the clients and the result
// subscription. Router and IsReady dereference these, so they may be called only after that.
struct ProgressionDevice {
    std::string Name;
    std::shared_ptr<Economy::Client::EconomyReplica> Economy = Economy::Client::EconomyReplica::Create();
    // Has no default because it is created from the room's licence rules.
    std::shared_ptr<Licenses::Client::LicenseReplica> Licenses;
    std::shared_ptr<BusinessGrowth::Client::BusinessGrowthReplica> Business =
        BusinessGrowth::Client::BusinessGrowthReplica::Create();
    std::optional<Runtime::RuntimeComposition> Composition;
    std::unique_ptr<Licenses::Client::LicenseClientRuntime> LicenseClient;
    std::unique_ptr<BusinessGrowth::Client::BusinessGrowthClient> BusinessClient;
    // Grows in order of arrival and is not cleared by the room, so its size marks a point in time
    // for AwaitResult.
    std::vector<Pellowick::Client::Entry::ClientCommandResultNotification> Results;
    // Declared last, so it is destroyed before the list its callback appends to.
    Foundation::Subscription ResultSubscription;

    Networking::Multiplayer::MultiplayerSessionRouter& Router() const { return *Composition->Router(); }
    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready &&
               LicenseClient->IsReady();
    }
    // Reads the device's own replica, not the host's authority, so on a guest it shows what has
    // been replicated. The first Economy is the member; the one before `::` is the namespace.
    std::int64_t Cash() const { return Economy->GetBalance(Economy::Shared::EconomyCurrencyId::Primary); }
};

// Callbacks capture the room or a device by address, so the room must not be copied or moved. Call
// StartHost first, then JoinGuest for each guest.
class ProgressionRouterRoom {
public:
    // Also given to the bench, so that the seconds passed to StepUntil match the length of its
    // frames.
    static constexpr double FrameSeconds = 1.0 / 60.0;
    static constexpr const char* HostId = "host";

    // The parameter is moved into LicenseRules, so the licence authority is built from the member.
    // That needs LicenseRules and Economy to stay declared before Licenses.
    explicit ProgressionRouterRoom(std::shared_ptr<const Licenses::Shared::LicenseRules> licenseRules,
                                   std::int64_t cash = 1'000'000)
        : LicenseRules(std::move(licenseRules)),
          Economy(Economy::Server::Testing::EconomyState(cash)),
          Licenses(LicenseRules, [this] { return &Economy; }, CanManage()) {
        Context.Day = 3;
        Context.Level = 2;
    }

    // The host name is compared by content. Nothing here can give a guest the right later.
    std::function<bool(std::string_view)> CanManage() {
        return [](std::string_view player) { return player == HostId; };
    }

    // Builds the host and starts gameplay; its client ends Ready.
    void StartHost() {
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>(
            Runtime::RuntimeLaunchOptions::CreateHost(HostId, "host-instance", "1.0.0", "1", "catalog-a"));
        // The reference stays valid when more devices join, because the map holds each device
        // through a pointer.
        auto& host = NewDevice(HostId);
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            options, Endpoint(HostId),
            [this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
                // The server is first available inside this callback, and the business authority
                // needs it in its constructor; that is why Business is optional and empty until
                // StartHost has run.
                Economy.Register(server);
                Licenses.Register(server);
                Business.emplace(
                    server, DefaultBusinessRules(), [this] { return Context; }, CanManage(),
                    [this](std::string_view actor, std::string_view request, std::int64_t amount, bool) {
                        // The unnamed flag is ignored here: each spend is booked as a project
                        // investment.
                        return Economy.PlanSpend(request, Economy::Shared::EconomyCurrencyId::Primary, amount,
                                                 Economy::Shared::EconomyTransactionReason::ProjectInvestment, actor);
                    });
            },
            [&host](Pellowick::Client::Replication::ClientReplicaRegistry& registry) { Register(host, registry); },
            Bench.Clock()));
        // Needs the composition's client, and comes before the kernel is added and started so that
        // the result subscription is already in place.
        Bind(host);
        Bench.AddKernel(HostId, host.Composition->Kernel());
        Bench.StartAll();
        // Waits for both sides, the host's own client and the server's record of that peer. A
        // failed ASSERT leaves this function but not the calling test, which goes on unless it
        // checks for a fatal failure.
        ASSERT_TRUE(StepUntil([&] {
            return host.IsReady() && host.Composition->Server()->Peers().IsReady(HostId, options->ClientInstanceId);
        }));
        std::string reason;
        ASSERT_TRUE(host.Router().TryStartGameplay("StorePrototype", reason)) << reason;
    }

    // The handshake addresses the host and the wait ends once gameplay has started, so the host
    // must be running already.
    ProgressionDevice& JoinGuest(const std::string& name) {
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>();
        options->Topology = Runtime::RuntimeTopology::Guest;
        options->ClientInstanceId = name + "-instance";
        // Build and catalogue values repeat those the host was created with; change them in both
        // places.
        options->BuildVersion = "1.0.0";
        options->AssetCatalogVersion = "1";
        options->AssetCatalogHash = "catalog-a";
        auto& guest = NewDevice(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            options, Endpoint(name),
            [&guest](Pellowick::Client::Replication::ClientReplicaRegistry& registry) { Register(guest, registry); },
            Bench.Clock()));
        Bind(guest);
        Bench.AddKernel(name, guest.Composition->Kernel());
        Bench.StartAll();
        guest.Router().BeginGuestHandshake(HostId, "", 0);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A
        // guest that failed to join is therefore still returned.
        EXPECT_TRUE(StepUntil([&] { return guest.IsReady() && guest.Router().ClientGameplayStarted(); }));
        return guest;
    }

    // An unknown name raises std::out_of_range.
    ProgressionDevice& Device(const std::string& name) { return *_devices.at(name); }
    ProgressionDevice& Host() { return Device(HostId); }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        // Turns seconds into frames: 20 seconds are about 1200 frames, and the extra one makes up
        // for the fraction the cast drops.
        return Bench.StepUntil(condition, static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }

    // Steps until the device has the answer to its latest command of that type; the answer.
    std::optional<Pellowick::Client::Entry::ClientCommandResultNotification> AwaitResult(ProgressionDevice& device,
                                                                                         std::size_t seen) {
        // `seen` is the size of Results taken before the command is sent. The first result beyond
        // it ends the wait; with none in time the answer is empty.
        StepUntil([&] { return device.Results.size() > seen; });
        if (device.Results.size() <= seen) {
            return std::nullopt;
        }
        return device.Results.back();
    }

    // The host's commits after `revision`.
    std::vector<Networking::Protocol::CommitMessage> CommitsAfter(std::int64_t revision) {
        std::vector<Networking::Protocol::CommitMessage> commits;
        Host().Composition->Server()->Journal().TryReadAfter(revision, commits);
        return commits;
    }
    // Read it before an action and pass it to CommitsAfter to get the commits that the action
    // caused.
    std::int64_t Revision() { return Host().Composition->Server()->Commands().Revision(); }

    std::shared_ptr<const Licenses::Shared::LicenseRules> LicenseRules;
    Economy::Server::EconomyAuthorityRuntime Economy;
    Licenses::Server::LicenseAuthorityRuntime Licenses;
    std::optional<BusinessGrowth::Server::BusinessGrowthAuthority> Business;
    BusinessGrowth::Shared::BusinessContext Context;

private:
    // Runs from the composition factory's callback, so the three replicas must exist before the
    // composition is built.
    static void Register(ProgressionDevice& device, Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
        device.Economy->Register(&registry);
        device.Licenses->Register(registry);
        device.Business->Register(registry);
    }

    void Bind(ProgressionDevice& device) {
        // Requires the composition, as both clients and the subscription hang on its client.
        device.LicenseClient = std::make_unique<Licenses::Client::LicenseClientRuntime>(device.Composition->Client());
        device.BusinessClient =
            std::make_unique<BusinessGrowth::Client::BusinessGrowthClient>(device.Composition->Client());
        device.ResultSubscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
                device.Results.push_back(notification);
            });
    }

    ProgressionDevice& NewDevice(const std::string& name) {
        auto device = std::make_unique<ProgressionDevice>();
        device->Name = name;
        device->Licenses = Licenses::Client::LicenseReplica::Create(LicenseRules);
        // Names must be unique in a room: for a name already present, emplace keeps the old device
        // and the new one is dropped.
        return *_devices.emplace(name, std::move(device)).first->second;
    }

    std::shared_ptr<Networking::Transport::IWireTransport> Endpoint(const std::string& name) {
        // The address is built from the name, so "host" gets "network.development.host".
        return Bench.DevelopmentNetwork()->CreateEndpoint(name, "network.development." + name,
                                                          Networking::Loopback::DevelopmentNetworkConditions::Direct());
    }

    // Declared before the bench, which stops and disposes the runtimes first.
    std::map<std::string, std::unique_ptr<ProgressionDevice>> _devices;

public:
    // Initialised last, so no initialiser of another member may use it.
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

}  // namespace Quorvane::Pellowick::Features::Progression::Testing
