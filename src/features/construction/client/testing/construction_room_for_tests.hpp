#pragma once

// A host and guests on one development network of the in-process bench, each composing the economy and
// construction mirrors and a construction client runtime over its own client entry; the host also runs the
// economy and construction authorities over the packaged catalog. Guests join when asked, so a test can let
// one join in the middle of a day.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/construction/client/construction_client_runtime.hpp"
#include "features/construction/client/construction_network_replica.hpp"
#include "features/construction/server/testing/construction_authority_for_tests.hpp"
#include "features/economy/client/economy_replica.hpp"

namespace Quorvane::Pellowick::Construction::Client::Testing {

struct ConstructionDevice {
    std::string Name;
    std::shared_ptr<ConstructionReplica> Replica = std::make_shared<ConstructionReplica>();
    std::shared_ptr<Features::Economy::Client::EconomyReplica> Economy =
        Features::Economy::Client::EconomyReplica::Create();
    std::optional<Runtime::RuntimeComposition> Composition;
    std::unique_ptr<ConstructionClientRuntime> Client;
    std::vector<ConstructionCommandResult> Results;
    std::vector<std::uint16_t> ReasonCodes;  // of every answered command
    Foundation::Subscription ResultSubscription;
    Foundation::Subscription ReasonSubscription;

    Networking::Multiplayer::MultiplayerSessionRouter& Router() const { return *Composition->Router(); }
    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready &&
               Client->IsReady();
    }
    std::int64_t Cash() const { return Economy->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary); }
};

class ConstructionRouterRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;
    static constexpr const char* HostId = Runtime::Testing::BenchRoom::HostId;

    // `initial`: the buildings the store starts with (shelves adopted from the scene, say).
    explicit ConstructionRouterRoom(std::int64_t cash = 10'000'000,
                                    std::optional<std::vector<Shared::BuildableInstanceDto>> initial = std::nullopt)
        : Catalog(Shared::Testing::DefaultBuildableCatalog()),
          Economy(Features::Economy::Server::Testing::EconomyState(cash)),
          Authority(Server::Testing::StoreAreas(*Catalog), Server::Testing::CompileRules(*Catalog), &Economy,
                    std::move(initial), {}, std::nullopt, Catalog->ExpansionRules()) {}

    // Builds the host and starts gameplay; its client runtime ends Ready.
    void StartHost() {
        auto& host = _devices.Add(HostId);
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            Runtime::Testing::BenchRoom::HostOptions(), Runtime::Testing::BenchRoom::Endpoint(Bench, HostId),
            [this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
                Economy.Register(server);
                Authority.Register(server);
                if (RegisterMore) {
                    RegisterMore(server);
                }
            },
            [&host](Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
                RegisterReplicas(host, registry);
            },
            Bench.Clock()));
        Bind(host);
        Bench.AddKernel(HostId, host.Composition->Kernel());
        Bench.StartAll();
        Runtime::Testing::BenchRoom::StartHostGameplay(
            *host.Composition, [&host] { return host.IsReady(); },
            [this](const std::function<bool()>& condition) { return StepUntil(condition); });
    }

    // Builds a guest, lets it join and steps until it is Ready.
    ConstructionDevice& JoinGuest(const std::string& name) {
        AddGuest(name);
        return Join(name);
    }

    // Builds a guest and starts its runtime without joining.
    ConstructionDevice& AddGuest(const std::string& name) {
        auto& guest = _devices.Add(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            Runtime::Testing::BenchRoom::GuestOptions(name), Runtime::Testing::BenchRoom::Endpoint(Bench, name),
            [&guest](Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
                RegisterReplicas(guest, registry);
            },
            Bench.Clock()));
        Bind(guest);
        Bench.AddKernel(name, guest.Composition->Kernel());
        Bench.StartAll();
        return guest;
    }

    // The guest's handshake; steps until it is Ready and gameplay has started for it.
    ConstructionDevice& Join(const std::string& name) {
        auto& guest = Device(name);
        Runtime::Testing::BenchRoom::BeginHandshake(*guest.Composition);
        EXPECT_TRUE(StepUntil([&] { return guest.IsReady() && guest.Router().ClientGameplayStarted(); }));
        return guest;
    }

    ConstructionDevice& Device(const std::string& name) { return _devices.At(name); }
    ConstructionDevice& Host() { return Device(HostId); }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        return Bench.StepUntil(condition, static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }

    // Steps until the device has an answer to the request; its result.
    std::optional<ConstructionCommandResult> AwaitResult(ConstructionDevice& device, const std::string& requestId) {
        std::optional<ConstructionCommandResult> found;
        StepUntil([&] {
            for (const auto& result : device.Results) {
                if (result.RequestId == requestId) {
                    found = result;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    std::string NextRequestId() { return "construction." + std::to_string(++_requests); }

    std::unique_ptr<Shared::BuildableCatalog> Catalog;
    // Further host registrations (set before StartHost).
    std::function<void(Pellowick::Server::Entry::AuthorityServerEntry&)> RegisterMore;
    Features::Economy::Server::EconomyAuthorityRuntime Economy;
    Server::ConstructionAuthorityRuntime Authority;

private:
    static void RegisterReplicas(ConstructionDevice& device,
                                 Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
        device.Economy->Register(&registry);
        std::make_shared<ConstructionNetworkReplica>(device.Replica)->Register(&registry);
    }

    void Bind(ConstructionDevice& device) {
        device.Client = std::make_unique<ConstructionClientRuntime>(device.Composition->Client());
        device.ResultSubscription = device.Client->Completed().Subscribe(
            [&device](const ConstructionCommandResult& result) { device.Results.push_back(result); });
        device.ReasonSubscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
                device.ReasonCodes.push_back(notification.Result.ReasonCode);
            });
    }

    int _requests = 0;
    // Declared before the bench, which stops and disposes the runtimes first.
    Runtime::Testing::BenchRoomDevices<ConstructionDevice> _devices;

public:
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

}  // namespace Quorvane::Pellowick::Construction::Client::Testing
