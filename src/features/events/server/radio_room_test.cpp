// The shared radio over the real router: a host and guests on one development network of the in-process bench.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/events/client/radio_replica.hpp"
#include "features/events/server/radio_authority.hpp"

namespace Quorvane::Pellowick::Features::Radio::Testing {
namespace {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Shared::RadioRequest;
using Shared::RadioWire;

struct RadioDevice {
    std::shared_ptr<Client::RadioReplica> Radio;
    std::optional<Runtime::RuntimeComposition> Composition;
    std::vector<Entry::ClientCommandResultNotification> Results;
    Foundation::Subscription ResultSubscription;

    Entry::ClientEntry& Client() const { return *Composition->Client(); }
    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
};

class RadioRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;
    static constexpr const char* HostId = "host";

    // Declared first: it outlives the server entry it registered with.
    std::unique_ptr<Server::RadioAuthority> Authority;

    void StartHost() {
        Authority = std::make_unique<Server::RadioAuthority>([this] { return Bench.Now(); },
                                                             [](std::string_view id) { return !id.empty(); });
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>(
            Runtime::RuntimeLaunchOptions::CreateHost(HostId, "host-instance", "1.0.0", "1", "catalog-a"));
        auto& host = NewDevice(HostId);
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            options, Endpoint(HostId), [this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
                Authority->Register(&server);
            },
            [&host](Replication::ClientReplicaRegistry& registry) { host.Radio->Register(&registry); },
            Bench.Clock()));
        Bind(host);
        Bench.AddKernel(HostId, host.Composition->Kernel());
        Bench.StartAll();
        ASSERT_TRUE(Bench.StepUntil([&] {
            return host.IsReady() && host.Composition->Server()->Peers().IsReady(HostId, options->ClientInstanceId);
        }, 1200));
        std::string reason;
        ASSERT_TRUE(host.Composition->Router()->TryStartGameplay("StorePrototype", reason)) << reason;
    }

    RadioDevice& JoinGuest(const std::string& name) {
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>();
        options->Topology = Runtime::RuntimeTopology::Guest;
        options->ClientInstanceId = name + "-instance";
        options->BuildVersion = "1.0.0";
        options->AssetCatalogVersion = "1";
        options->AssetCatalogHash = "catalog-a";
        auto& guest = NewDevice(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            options, Endpoint(name),
            [&guest](Replication::ClientReplicaRegistry& registry) { guest.Radio->Register(&registry); },
            Bench.Clock()));
        Bind(guest);
        Bench.AddKernel(name, guest.Composition->Kernel());
        Bench.StartAll();
        guest.Composition->Router()->BeginGuestHandshake(HostId, "", 0);
        EXPECT_TRUE(Bench.StepUntil(
            [&] { return guest.IsReady() && guest.Composition->Router()->ClientGameplayStarted() && guest.Radio->IsReady(); },
            1200));
        return guest;
    }

    RadioDevice& Device(const std::string& name) { return *_devices.at(name); }

    void Submit(RadioDevice& device, const std::string& track, std::int64_t expected) {
        EXPECT_TRUE(device.Client().TrySubmitIntent(
            Entry::ClientIntent{RadioWire::Command, RadioWire::Schema,
                                Mapping::RecordJson::Write(RadioRequest{track, expected})}));
    }
    bool StepUntil(const std::function<bool()>& condition) { return Bench.StepUntil(condition, 1200); }

private:
    void Bind(RadioDevice& device) {
        device.ResultSubscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Entry::ClientCommandResultNotification& notification) {
                device.Results.push_back(notification);
            });
    }
    RadioDevice& NewDevice(const std::string& name) {
        auto device = std::make_unique<RadioDevice>();
        device->Radio = Client::RadioReplica::Create([this] { return Bench.Now(); });
        return *_devices.emplace(name, std::move(device)).first->second;
    }
    std::shared_ptr<Networking::Transport::IWireTransport> Endpoint(const std::string& name) {
        return Bench.DevelopmentNetwork()->CreateEndpoint(name, "network.development." + name,
                                                          Networking::Loopback::DevelopmentNetworkConditions::Direct());
    }

    // Declared before the bench, which stops and disposes the runtimes first.
    std::map<std::string, std::unique_ptr<RadioDevice>> _devices;

public:
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

TEST(RadioRoomTest, OneSwitchReachesEveryDeviceAndAStaleSwitchIsRefused) {
    RadioRoom room;
    room.StartHost();
    auto& host = room.Device(RadioRoom::HostId);
    auto& guest = room.JoinGuest("guest");
    ASSERT_TRUE(room.StepUntil([&] { return host.Radio->IsReady(); }));
    EXPECT_EQ(guest.Radio->Capture().TrackId, "radio.193011");

    // Both saw revision 0; the host's switch lands first, the guest's is stale.
    const auto hostVersion = host.Radio->Version();
    room.Submit(host, "radio.573647", 0);
    room.Submit(guest, "radio.139549", 0);
    ASSERT_TRUE(room.StepUntil([&] { return !host.Results.empty() && !guest.Results.empty(); }));
    using Networking::Protocol::CommandResultStatus;
    EXPECT_EQ(host.Results.back().Result.Status, CommandResultStatus::Accepted);
    EXPECT_EQ(guest.Results.back().Result.Status, CommandResultStatus::Rejected);
    EXPECT_EQ(guest.Results.back().Result.Reason, "队友已切歌，请重新选择");
    ASSERT_TRUE(room.StepUntil([&] { return guest.Radio->Capture().Revision == 1; }));
    EXPECT_EQ(host.Radio->Version(), hostVersion + 1) << "one event, one replacement";
    for (auto* device : {&host, &guest}) {
        EXPECT_EQ(device->Radio->Capture().TrackId, "radio.573647");
        EXPECT_EQ(device->Radio->Capture().Revision, 1);
    }

    // A device joining later starts the track where the room is.
    room.Bench.StepUntil([] { return false; }, 180);
    auto& late = room.JoinGuest("late");
    const double expected = room.Authority->Capture().PositionSeconds;
    EXPECT_GT(expected, 2.5);
    EXPECT_EQ(late.Radio->Capture().TrackId, "radio.573647");
    EXPECT_NEAR(late.Radio->Capture().PositionSeconds, expected, 0.25);
    EXPECT_NEAR(guest.Radio->Capture().PositionSeconds, expected, 0.25);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Radio::Testing
