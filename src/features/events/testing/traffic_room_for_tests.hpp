#pragma once

// Street traffic over the real router for room tests: the host's traffic authority (its host "host", always
// ready) given 50 ms on every fixed server step, stepping `Flow` around what `Obstacles` returns, and a traffic
// replica on each device.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/protocol/command_messages.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/feature_room_for_tests.hpp"
#include "features/events/client/traffic_replica.hpp"
#include "features/events/server/traffic_authority.hpp"
#include "features/events/shared/traffic_flow.hpp"
#include "features/events/shared/traffic_records.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Testing {

struct TrafficDevice : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::TrafficReplica> Replica = Client::TrafficReplica::Create();
    Foundation::Subscription Samples;

    void Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) { Replica->Register(&registry); }

    // The session's feed: the host's clock samples reach the device's replica (the host's own too).
    void FeedSamples() {
        Samples = Composition->Router()->AuthorityEphemeralReceived().Subscribe(
            [this](const Networking::Protocol::EphemeralMessage& message) {
                if (message.StateTypeId == Shared::TrafficWire::Pose) {
                    Replica->ReceiveTime(message.Payload);
                }
            });
    }
};

class TrafficRoom {
public:
    explicit TrafficRoom(Shared::TrafficFlow flow) : Flow(std::move(flow)) {
        Room.EachHostFixedStep = [this] {
            if (Authority) {
                Authority->Tick(50);
            }
        };
    }

    Shared::TrafficFlow Flow;
    // What stands in the cars' way at each step of the flow; nothing when unset.
    std::function<std::vector<Shared::TrafficObstacle>()> Obstacles;
    std::unique_ptr<Server::TrafficAuthority> Authority;

    TrafficDevice& StartHost() {
        return Room.StartHost([this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
            Authority = std::make_unique<Server::TrafficAuthority>(
                &server, [] { return std::string(Runtime::Testing::BenchRoom::HostId); }, [] { return true; },
                [this](std::int64_t previous, std::int64_t clock) {
                    Flow.Tick(clock - previous, clock,
                              Obstacles ? Obstacles() : std::vector<Shared::TrafficObstacle>{});
                });
            Authority->CaptureCars = [this](auto& into) { into = Flow.Cars(); };
        });
    }
    TrafficDevice& JoinGuest(const std::string& name) { return Room.JoinGuest(name); }
    bool StepUntil(const std::function<bool()>& condition) { return Room.StepUntil(condition); }

    // Last, so the room's compositions go before the authority they call.
    Runtime::Testing::FeatureRoom<TrafficDevice> Room;
};

}  // namespace Quorvane::Pellowick::Features::Traffic::Testing
