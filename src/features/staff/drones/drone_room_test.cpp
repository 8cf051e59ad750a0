// A host and a guest over the real router: the guest switches the drone on at its pad, the host's drone hauls a
// box into a rack slot and flies home, and the guest's replica follows every phase.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/feature_room_for_tests.hpp"
#include "features/staff/drones/client/drone_replica.hpp"
#include "features/staff/drones/server/drone_authority.hpp"
#include "features/staff/drones/server/testing/drone_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Drones {
namespace {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
using Runtime::Testing::BenchRoom;
using Shared::DronePhase;

struct DroneDevice : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::DroneReplica> Drone = Client::DroneReplica::Create(false);
    std::set<DronePhase> Seen;

    void Register(Replication::ClientReplicaRegistry& registry) { Drone->Register(&registry); }
};

class DroneRouterRoom {
public:
    // Gives the drone one 50 ms simulation step every third frame; every device notes each phase it shows.
    DroneRouterRoom() {
        Room.EachFrame = [this] {
            if (Authority && ++_frame % 3 == 0) {
                Authority->Tick(50);
            }
            for (auto* device : Room.All()) {
                device->Seen.insert(device->Drone->Capture().Phase);
            }
        };
    }

    void StartHost() {
        Room.StartHost([this](::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
            Authority = std::make_unique<Server::DroneAuthority>(&server, Testing::Rules(), World, false);
        });
    }
    DroneDevice& JoinGuest(const std::string& name) { return Room.JoinGuest(name); }
    DroneDevice& Device(const std::string& name) { return Room.At(name); }
    bool StepUntil(const std::function<bool()>& condition) { return Room.StepUntil(condition); }

    Entry::ClientCommandResultNotification Switch(DroneDevice& device, bool enabled) {
        const auto state = device.Drone->Capture();
        return Room.Submit(device,
                           Entry::ClientIntent{Shared::DroneWire::Command, Shared::DroneWire::Schema,
                                               Networking::Protocol::Mapping::RecordJson::Write(
                                                   Shared::DroneRequest{state.Revision, state.PadId, enabled})});
    }

    std::shared_ptr<Testing::FakeDroneWorld> World = std::make_shared<Testing::FakeDroneWorld>();
    std::unique_ptr<Server::DroneAuthority> Authority;

private:
    int _frame = 0;

public:
    // Last, so the room's compositions go before the authority they call.
    Runtime::Testing::FeatureRoom<DroneDevice> Room{1.0 / 60.0, 30.0};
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
