// A host and a guest over the real router: customers drop litter on the host, both devices mirror it, the
// guest sweeps it and both see it go; the swept record waits for the guest's presentation.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/staff/cleaning/client/cleaning_replica.hpp"
#include "features/staff/cleaning/server/cleaning_authority.hpp"
#include "features/staff/cleaning/server/testing/cleaning_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Cleaning {
namespace {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
using Runtime::Testing::BenchRoom;

struct CleaningDevice {
    std::string Name;
    std::shared_ptr<Client::CleaningReplica> Litter = Client::CleaningReplica::Create();
    std::optional<Runtime::RuntimeComposition> Composition;
    std::vector<Entry::ClientCommandResultNotification> Results;
    Foundation::Subscription ResultSubscription;

    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
};

class CleaningRouterRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;

    void StartHost() {
        auto& host = _devices.Add(BenchRoom::HostId);
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            BenchRoom::HostOptions(), BenchRoom::Endpoint(Bench, BenchRoom::HostId),
            [this](::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
                Authority = std::make_unique<Server::CleaningAuthority>(&server, World, Testing::Rules(), false);
            },
            [&host](Replication::ClientReplicaRegistry& registry) { host.Litter->Register(&registry); },
            Bench.Clock()));
        Bind(host);
        Bench.AddKernel(BenchRoom::HostId, host.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::StartHostGameplay(
            *host.Composition, [&host] { return host.IsReady(); },
            [this](const std::function<bool()>& condition) { return StepUntil(condition); });
    }

    CleaningDevice& JoinGuest(const std::string& name) {
        auto& guest = _devices.Add(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            BenchRoom::GuestOptions(name), BenchRoom::Endpoint(Bench, name),
            [&guest](Replication::ClientReplicaRegistry& registry) { guest.Litter->Register(&registry); },
            Bench.Clock()));
        Bind(guest);
        Bench.AddKernel(name, guest.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::BeginHandshake(*guest.Composition);
        EXPECT_TRUE(StepUntil([&] { return guest.IsReady() && guest.Composition->Router()->ClientGameplayStarted(); }));
        return guest;
    }

    CleaningDevice& Device(const std::string& name) { return _devices.At(name); }

    // Steps the room, giving the authority one 50 ms simulation step every third frame.
    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        return Bench.StepUntil(
            [&] {
                if (Authority && ++_frame % 3 == 0) {
                    Authority->Tick(50);
                }
                return condition();
            },
            static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }

    Entry::ClientCommandResultNotification Send(CleaningDevice& device, const std::string& litterId) {
        const auto seen = device.Results.size();
        EXPECT_TRUE(device.Composition->Client()->TrySubmitIntent(Entry::ClientIntent{
            Shared::CleaningWire::Clean, Shared::CleaningWire::Schema,
            Networking::Protocol::Mapping::RecordJson::Write(Shared::CleanLitterRequest{litterId})}));
        StepUntil([&] { return device.Results.size() > seen; });
        if (device.Results.size() <= seen) {
            ADD_FAILURE() << "no answer";
            return {};
        }
        return device.Results.back();
    }

    std::shared_ptr<Testing::FakeCleaningWorld> World = std::make_shared<Testing::FakeCleaningWorld>();
    std::unique_ptr<Server::CleaningAuthority> Authority;

private:
    void Bind(CleaningDevice& device) {
        device.ResultSubscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Entry::ClientCommandResultNotification& n) { device.Results.push_back(n); });
    }

    int _frame = 0;
    Runtime::Testing::BenchRoomDevices<CleaningDevice> _devices;

public:
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

TEST(CleaningOverTheRouter, AGuestSweepsLitterACustomerDroppedAndBothDevicesSeeItGo) {
    CleaningRouterRoom room;
    room.World->sweepers = {"guest"};
    room.StartHost();
    auto& guest = room.JoinGuest("guest");
    auto& host = room.Device(BenchRoom::HostId);

    room.World->AddCustomer("customer.1", 9);
    ASSERT_TRUE(
        room.StepUntil([&] { return guest.Litter->Contains("litter-1") && host.Litter->Contains("litter-1"); }));
    EXPECT_EQ(guest.Litter->Capture(), room.Authority->Capture());

    const auto refused = room.Send(host, "litter-1");  // the host holds no broom
    EXPECT_EQ(refused.Result.Reason, "请拿起扫帚，靠近并瞄准垃圾。");
    const auto swept = room.Send(guest, "litter-1");
    EXPECT_EQ(swept.Result.Status, Networking::Protocol::CommandResultStatus::Accepted) << swept.Result.Reason;
    ASSERT_TRUE(
        room.StepUntil([&] { return !guest.Litter->Contains("litter-1") && !host.Litter->Contains("litter-1"); }));
    Shared::LitterState litter;
    ASSERT_TRUE(guest.Litter->TryDequeueCleaned(litter));
    EXPECT_EQ(litter.Id, "litter-1");
    EXPECT_TRUE(room.Authority->Capture().empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Cleaning
