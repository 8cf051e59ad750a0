// Street traffic over the real router: the host's authority ticked on every fixed step steps the flow, a guest
// that joins late mirrors the instructions, and both place the cars alike on the host's clock.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "features/events/client/traffic_replica.hpp"
#include "features/events/server/traffic_authority.hpp"
#include "features/events/shared/traffic_flow.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Server {
namespace {

using Runtime::Testing::BenchRoom;
using Shared::TrafficFlow;
using Shared::TrafficObstacle;
using Shared::TrafficRoute;

struct Device {
    std::string Name;
    std::shared_ptr<Client::TrafficReplica> Replica = Client::TrafficReplica::Create();
    std::optional<Runtime::RuntimeComposition> Composition;

    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
};

class TrafficRoom {
public:
    TrafficFlow Flow{{TrafficRoute{-40.0F, 40.0F, -21.0F, 0.0F, 8.0F, 0.0F, 2.0F, 1.0F, 1.5F, 1},
                      TrafficRoute{-40.0F, 40.0F, -25.0F, 0.0F, 6.0F, 30.0F, 2.0F, 1.0F, 1.5F, -1}}};
    std::vector<TrafficObstacle> Obstacles;
    std::unique_ptr<TrafficAuthority> Authority;

    void StartHost() {
        auto& host = _devices.Add(BenchRoom::HostId);
        auto ticker = std::make_shared<Runtime::Testing::PhaseRecordingModule>(
            "test.traffic-step", Foundation::Lifecycle::RuntimePhaseMask::ServerFixedTick);
        ticker->OnPhase = [this](auto, const auto&) {
            if (Authority) {
                Authority->Tick(50);
            }
        };
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            BenchRoom::HostOptions(), BenchRoom::Endpoint(Bench, BenchRoom::HostId),
            [this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
                Authority = std::make_unique<TrafficAuthority>(
                    &server, [] { return std::string(BenchRoom::HostId); }, [] { return true; },
                    [this](std::int64_t previous, std::int64_t clock) { Flow.Tick(clock - previous, clock, Obstacles); });
                Authority->CaptureCars = [this] { return Flow.Cars(); };
            },
            [&host](Pellowick::Client::Replication::ClientReplicaRegistry& registry) { host.Replica->Register(&registry); },
            Bench.Clock(), nullptr, std::nullopt, {ticker}));
        Bench.AddKernel(host.Name, host.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::StartHostGameplay(*host.Composition, [&] { return host.IsReady(); }, Stepper());
    }

    Device& JoinGuest(const std::string& name) {
        auto& guest = _devices.Add(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            BenchRoom::GuestOptions(name), BenchRoom::Endpoint(Bench, name),
            [&guest](Pellowick::Client::Replication::ClientReplicaRegistry& registry) { guest.Replica->Register(&registry); },
            Bench.Clock()));
        Bench.AddKernel(name, guest.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::BeginHandshake(*guest.Composition);
        EXPECT_TRUE(StepUntil([&] { return guest.IsReady() && guest.Composition->Router()->ClientGameplayStarted(); }));
        return guest;
    }

    bool StepUntil(const std::function<bool()>& condition) { return Bench.StepUntil(condition, 1200); }
    std::function<bool(const std::function<bool()>&)> Stepper() {
        return [this](const std::function<bool()>& condition) { return StepUntil(condition); };
    }

private:
    Runtime::Testing::BenchRoomDevices<Device> _devices;

public:
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, 1.0 / 60.0};
};

TEST(TrafficRoomTest, ALateGuestPlacesTheCarsWhereTheHostHasThem) {
    TrafficRoom room;
    room.StartHost();
    ASSERT_TRUE(room.StepUntil([&] { return room.Authority->Milliseconds() > 3000; }));
    auto& guest = room.JoinGuest("guest");
    ASSERT_TRUE(guest.Replica->Initialized());
    auto placed = [&] {
        const auto now = room.Authority->Milliseconds();
        for (std::size_t i = 0; i < room.Flow.Cars().size(); ++i) {
            const auto& route = room.Flow.Routes()[i];
            const float host = route.X(room.Flow.Cars()[i].TravelMilliseconds);
            const float shown = route.X(guest.Replica->Cars()[i].TravelAt(now));
            if (std::fabs(host - shown) > 0.15F) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(placed());

    // A person crossing ahead of the first car: it stops, and the guest sees it stopped where the host has it.
    const float ahead = room.Flow.Routes()[0].X(room.Flow.Cars()[0].TravelMilliseconds) + 20.0F;
    room.Obstacles = {{ahead, 0.0F, -21.0F, 0.4F, 5.4F}};
    ASSERT_TRUE(room.StepUntil([&] { return room.Flow.Cars()[0].Speed == 0.0F; }));
    ASSERT_TRUE(room.StepUntil([&] {
        return guest.Replica->Revision() == room.Authority->Revision() &&
               guest.Replica->Cars()[0].SpeedAt(room.Authority->Milliseconds()) == 0.0F;
    }));
    EXPECT_TRUE(placed());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Traffic::Server
