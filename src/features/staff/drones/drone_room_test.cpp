// A host and a guest over the real router: the guest switches the drone on at its pad, the host's drone hauls a
// box into a rack slot and flies home, and the guest's replica follows every phase.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/staff/drones/client/drone_replica.hpp"
#include "features/staff/drones/server/drone_authority.hpp"
#include "features/staff/drones/server/testing/drone_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Drones {
namespace {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
using Runtime::Testing::BenchRoom;
using Shared::DronePhase;

struct DroneDevice {
    std::string Name;
    std::shared_ptr<Client::DroneReplica> Drone = Client::DroneReplica::Create(false);
    std::optional<Runtime::RuntimeComposition> Composition;
    std::vector<Entry::ClientCommandResultNotification> Results;
    Foundation::Subscription ResultSubscription;
    std::set<DronePhase> Seen;

    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
};

class DroneRouterRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;

    void StartHost() {
        auto& host = _devices.Add(BenchRoom::HostId);
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            BenchRoom::HostOptions(), BenchRoom::Endpoint(Bench, BenchRoom::HostId),
            [this](::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
                Authority = std::make_unique<Server::DroneAuthority>(&server, Testing::Rules(), World, false);
            },
            [&host](Replication::ClientReplicaRegistry& registry) { host.Drone->Register(&registry); }, Bench.Clock()));
        Bind(host);
        Bench.AddKernel(BenchRoom::HostId, host.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::StartHostGameplay(
            *host.Composition, [&host] { return host.IsReady(); },
            [this](const std::function<bool()>& condition) { return StepUntil(condition); });
    }

    DroneDevice& JoinGuest(const std::string& name) {
        auto& guest = _devices.Add(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            BenchRoom::GuestOptions(name), BenchRoom::Endpoint(Bench, name),
            [&guest](Replication::ClientReplicaRegistry& registry) { guest.Drone->Register(&registry); },
            Bench.Clock()));
        Bind(guest);
        Bench.AddKernel(name, guest.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::BeginHandshake(*guest.Composition);
        EXPECT_TRUE(StepUntil([&] { return guest.IsReady() && guest.Composition->Router()->ClientGameplayStarted(); }));
        return guest;
    }

    DroneDevice& Device(const std::string& name) { return _devices.At(name); }

    // Steps the room, giving the drone one 50 ms simulation step every third frame.
    bool StepUntil(const std::function<bool()>& condition, double seconds = 30.0) {
        return Bench.StepUntil(
            [&] {
                if (Authority && ++_frame % 3 == 0) {
                    Authority->Tick(50);
                }
                for (auto* device : _devices.All()) {
                    device->Seen.insert(device->Drone->Capture().Phase);
                }
                return condition();
            },
            static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }

    Entry::ClientCommandResultNotification Switch(DroneDevice& device, bool enabled) {
        const auto seen = device.Results.size();
        const auto state = device.Drone->Capture();
        EXPECT_TRUE(device.Composition->Client()->TrySubmitIntent(
            Entry::ClientIntent{Shared::DroneWire::Command, Shared::DroneWire::Schema,
                                Networking::Protocol::Mapping::RecordJson::Write(
                                    Shared::DroneRequest{state.Revision, state.PadId, enabled})}));
        StepUntil([&] { return device.Results.size() > seen; });
        return device.Results.size() > seen ? device.Results.back() : Entry::ClientCommandResultNotification{};
    }

    std::shared_ptr<Testing::FakeDroneWorld> World = std::make_shared<Testing::FakeDroneWorld>();
    std::unique_ptr<Server::DroneAuthority> Authority;

private:
    void Bind(DroneDevice& device) {
        device.ResultSubscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Entry::ClientCommandResultNotification& n) { device.Results.push_back(n); });
    }

    int _frame = 0;
    Runtime::Testing::BenchRoomDevices<DroneDevice> _devices;

public:
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

TEST(DronesOverTheRouter, AGuestSwitchesTheDroneOnAndWatchesAWholeHaul) {
    DroneRouterRoom room;
    room.StartHost();
    auto& guest = room.JoinGuest("guest");
    ASSERT_TRUE(room.StepUntil([&] { return guest.Drone->Capture().PadId == "pad.1"; }));

    const auto on = room.Switch(guest, true);
    ASSERT_EQ(on.Result.Status, Networking::Protocol::CommandResultStatus::Accepted) << on.Result.Reason;
    room.World->boxes["box.1"] = {3.0f, 0.2f, 0.0f};
    room.World->slots["rack.slot.1"] = {{0.0f, 2.0f, 3.0f}, {0.0f, 1.8f, 3.4f}};
    ASSERT_TRUE(room.StepUntil(
        [&] { return room.World->committed.size() == 2 && guest.Drone->Capture().Phase == DronePhase::Docked; }));
    for (const auto phase : {DronePhase::ToBox, DronePhase::Grip, DronePhase::ToRack, DronePhase::Place}) {
        EXPECT_TRUE(guest.Seen.contains(phase)) << static_cast<int>(phase);
    }
    EXPECT_EQ(room.World->committed, (std::vector<std::string>{"pickup box.1", "drop box.1 rack.slot.1"}));
    // Between changes the host's drone moves on in place; the replicas hold the published state.
    EXPECT_TRUE(room.StepUntil([&] {
        const auto& host = room.Device(BenchRoom::HostId);
        const auto revision = room.Authority->Capture().Revision;
        return host.Drone->Capture().Revision == revision && guest.Drone->Capture().Revision == revision;
    }));
    EXPECT_EQ(guest.Drone->Capture().Position, room.World->home);
    EXPECT_FALSE(guest.Drone->Capture().Carrying);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Drones
