#pragma once

// What every feature's bench room of a host and guests shares: the launch options (the host is "host"; all run
// build 1.0.0 over catalog "1" / "catalog-a"), a direct endpoint on the bench's development network, the host's
// start-up (Ready, its own client a ready peer, gameplay started in "StorePrototype"), the guest's handshake, and
// the devices by name. A feature's room keeps its authorities and replicas and builds on these.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {

struct BenchRoom {
    static constexpr const char* HostId = "host";
    static constexpr const char* HostInstanceId = "host-instance";
    static constexpr const char* BuildVersion = "1.0.0";
    static constexpr const char* CatalogVersion = "1";
    static constexpr const char* CatalogHash = "catalog-a";
    static constexpr const char* Scene = "StorePrototype";

    static std::shared_ptr<RuntimeLaunchOptions> HostOptions() {
        return std::make_shared<RuntimeLaunchOptions>(
            RuntimeLaunchOptions::CreateHost(HostId, HostInstanceId, BuildVersion, CatalogVersion, CatalogHash));
    }

    // The guest `name`, client instance "<name>-instance".
    static std::shared_ptr<RuntimeLaunchOptions> GuestOptions(const std::string& name) {
        auto options = std::make_shared<RuntimeLaunchOptions>();
        options->Topology = RuntimeTopology::Guest;
        options->ClientInstanceId = name + "-instance";
        options->BuildVersion = BuildVersion;
        options->AssetCatalogVersion = CatalogVersion;
        options->AssetCatalogHash = CatalogHash;
        return options;
    }

    static std::shared_ptr<Networking::Transport::IWireTransport> Endpoint(RuntimeTestBench& bench,
                                                                           const std::string& name) {
        return bench.DevelopmentNetwork()->CreateEndpoint(name, "network.development." + name,
                                                          Networking::Loopback::DevelopmentNetworkConditions::Direct());
    }

    // Steps with `stepUntil` until `ready` holds and the host's own client is a ready peer of its server, then
    // starts gameplay; fails the test when either does not happen.
    static void StartHostGameplay(RuntimeComposition& host, const std::function<bool()>& ready,
                                  const std::function<bool(const std::function<bool()>&)>& stepUntil) {
        ASSERT_TRUE(stepUntil([&] { return ready() && host.Server()->Peers().IsReady(HostId, HostInstanceId); }));
        std::string reason;
        ASSERT_TRUE(host.Router()->TryStartGameplay(Scene, reason)) << reason;
    }

    // The guest's handshake with the host, as the online runtime handle starts it.
    static void BeginHandshake(RuntimeComposition& guest) { guest.Router()->BeginGuestHandshake(HostId, "", 0); }
};

// A room's devices by name, each made with its Name set.
template <typename Device>
class BenchRoomDevices {
public:
    Device& Add(const std::string& name) {
        auto device = std::make_unique<Device>();
        device->Name = name;
        return *_devices.emplace(name, std::move(device)).first->second;
    }
    Device& At(const std::string& name) { return *_devices.at(name); }
    std::vector<Device*> All() {
        std::vector<Device*> all;
        for (auto& entry : _devices) {
            all.push_back(entry.second.get());
        }
        return all;
    }

private:
    std::map<std::string, std::unique_ptr<Device>> _devices;
};

}  // namespace Quorvane::Pellowick::Runtime::Testing
