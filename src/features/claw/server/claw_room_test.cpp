// A rewarded claw grab over the real router: the host's authority, the guest operating, both replicas.

#include <gtest/gtest.h>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "features/claw/client/claw_replica.hpp"
#include "features/claw/server/claw_adapter_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Testing {
namespace {

namespace Entry = ::Quorvane::Pellowick::Client::Entry;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
namespace Replication = ::Quorvane::Pellowick::Client::Replication;
using Runtime::Testing::BenchRoom;
using Shared::ClawAction;
using Shared::ClawPhase;
using Shared::ClawRequest;
using Shared::ClawResult;
using Shared::ClawWire;

// Counts the reward adapter's events on a device.
class RewardEvents final : public Replication::IClientDomainEventApplier {
public:
    int Seen = 0;
    std::uint16_t EventTypeId() const override { return Server::Testing::RewardEvent; }
    std::uint16_t SchemaVersion() const override { return 12; }
    Replication::UndoAction Apply(std::string_view) override {
        ++Seen;
        return [this] { --Seen; };
    }
};

struct Device {
    std::string Name;
    std::shared_ptr<Client::ClawReplica> Replica = Client::ClawReplica::Create();
    std::shared_ptr<RewardEvents> Rewards = std::make_shared<RewardEvents>();
    std::optional<Runtime::RuntimeComposition> Composition;
    std::vector<Entry::ClientCommandResultNotification> Results;
    Foundation::Subscription ResultSubscription;

    void Register(Replication::ClientReplicaRegistry& registry) {
        Replica->Register(&registry);
        registry.RegisterEventApplier(Rewards);
    }
    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
};

class ClawRoom {
public:
    // Declared first: they outlive the server entry they registered with.
    Server::Testing::Adapter World;
    std::unique_ptr<Server::ClawAuthority> Authority;

    void StartHost() {
        auto& host = _devices.Add(BenchRoom::HostId);
        auto ticker = std::make_shared<Runtime::Testing::PhaseRecordingModule>(
            "test.claw-step", Foundation::Lifecycle::RuntimePhaseMask::ServerFixedTick);
        ticker->OnPhase = [this](auto, const auto&) {
            if (Authority) {
                Authority->Tick(50);
            }
        };
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            BenchRoom::HostOptions(), BenchRoom::Endpoint(Bench, BenchRoom::HostId),
            [this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
                Authority = std::make_unique<Server::ClawAuthority>(server, World, &World,
                                                                    Shared::ClawGameRules(3, 4, 1, 2, 1));
            },
            [&host](Replication::ClientReplicaRegistry& registry) { host.Register(registry); }, Bench.Clock(),
            nullptr, std::nullopt, {ticker}));
        Bind(host);
        Bench.AddKernel(host.Name, host.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::StartHostGameplay(*host.Composition, [&] { return host.IsReady(); },
                                     [this](const std::function<bool()>& condition) { return StepUntil(condition); });
    }

    Device& JoinGuest(const std::string& name) {
        auto& guest = _devices.Add(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            BenchRoom::GuestOptions(name), BenchRoom::Endpoint(Bench, name),
            [&guest](Replication::ClientReplicaRegistry& registry) { guest.Register(registry); }, Bench.Clock()));
        Bind(guest);
        Bench.AddKernel(name, guest.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::BeginHandshake(*guest.Composition);
        EXPECT_TRUE(StepUntil([&] { return guest.IsReady() && guest.Composition->Router()->ClientGameplayStarted(); }));
        return guest;
    }

    Device& At(const std::string& name) { return _devices.At(name); }

    // Sends the request and waits for its result; returns the rejection reason ("" when accepted).
    std::string Send(Device& device, const ClawRequest& request) {
        const auto before = device.Results.size();
        EXPECT_TRUE(device.Composition->Client()->TrySubmitIntent(
            Entry::ClientIntent{ClawWire::Command, ClawWire::Schema, Mapping::RecordJson::Write(request)}));
        EXPECT_TRUE(StepUntil([&] { return device.Results.size() > before; }));
        const auto& result = device.Results.back().Result;
        return result.Status == Networking::Protocol::CommandResultStatus::Accepted ? "" : result.Reason;
    }

    bool StepUntil(const std::function<bool()>& condition) { return Bench.StepUntil(condition, 1200); }

private:
    static void Bind(Device& device) {
        device.ResultSubscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Entry::ClientCommandResultNotification& notification) {
                device.Results.push_back(notification);
            });
    }

    Runtime::Testing::BenchRoomDevices<Device> _devices;

public:
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, 1.0 / 60.0};
};

ClawRequest Next(const Shared::ClawState& machine, ClawAction action, ClawPhase phase, std::int32_t prize) {
    ClawRequest request;
    request.Machine = machine.Id;
    request.Action = action;
    request.Lease = machine.Lease;
    request.Cycle = machine.Cycle + (phase == ClawPhase::Descending && machine.Phase == ClawPhase::Aiming ? 1 : 0);
    request.Sequence = machine.Sequence + 1;
    request.Phase = phase;
    request.X = machine.X;
    request.Z = machine.Z;
    request.Height = machine.Height;
    request.Prize = prize;
    return request;
}

TEST(ClawRoomTest, AGuardedGrabWinsTheCarriedPrizeOnEveryDevice) {
    ClawRoom room;
    room.StartHost();
    auto& host = room.At(BenchRoom::HostId);
    auto& guest = room.JoinGuest("guest");
    ASSERT_TRUE(room.StepUntil([&] { return guest.Replica->Find("claw-a").has_value(); }));
    const auto machine = [&] { return *guest.Replica->Find("claw-a"); };
    const auto prize = machine().Stock[2].Id;
    const auto other = machine().Stock[0].Id;

    ASSERT_EQ(room.Send(guest, Next(machine(), ClawAction::Enter, ClawPhase::Idle, -1)), "");
    ASSERT_TRUE(room.StepUntil([&] { return machine().Owner == "guest"; }));
    auto start = Next(machine(), ClawAction::Frame, ClawPhase::Descending, -1);
    start.PersonalOperationSequence = 1;
    start.PersonalRequestId = "claw-start-1";
    ASSERT_EQ(room.Send(guest, start), "");
    for (const auto& [phase, held] : std::vector<std::pair<ClawPhase, std::int32_t>>{
             {ClawPhase::Closing, -1}, {ClawPhase::Lifting, prize}, {ClawPhase::Delivering, prize},
             {ClawPhase::Releasing, prize}, {ClawPhase::Returning, -1}}) {
        ASSERT_TRUE(room.StepUntil([&] { return machine().Phase != phase; }));
        ASSERT_EQ(room.Send(guest, Next(machine(), ClawAction::Frame, phase, held)), "") << static_cast<int>(phase);
        ASSERT_TRUE(room.StepUntil([&] { return machine().Phase == phase; }));
    }

    EXPECT_EQ(room.Send(guest, Next(machine(), ClawAction::Complete, ClawPhase::Returning, other)),
              Server::ClawText::Generic);
    ASSERT_EQ(room.Send(guest, Next(machine(), ClawAction::Complete, ClawPhase::Returning, prize)), "");
    ASSERT_TRUE(room.StepUntil([&] { return host.Replica->Find("claw-a")->Result == ClawResult::Awarded; }));
    ASSERT_TRUE(room.StepUntil([&] { return machine().Result == ClawResult::Awarded; }));
    EXPECT_EQ(room.World.Ledger.size(), 2U);
    for (auto* device : {&host, &guest}) {
        EXPECT_EQ(device->Replica->Capture(), room.Authority->CurrentState()) << device->Name;
        EXPECT_EQ(device->Rewards->Seen, 2) << device->Name;
        EXPECT_FALSE(device->Replica->Find("claw-a")->IsInStock(prize));
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Testing
