// A rewarded claw grab over the real router: the host's authority, the guest operating, both replicas.

#include <gtest/gtest.h>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/feature_room_for_tests.hpp"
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

struct Device : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::ClawReplica> Replica = Client::ClawReplica::Create();
    std::shared_ptr<RewardEvents> Rewards = std::make_shared<RewardEvents>();

    void Register(Replication::ClientReplicaRegistry& registry) {
        Replica->Register(&registry);
        registry.RegisterEventApplier(Rewards);
    }
};

class ClawRoom {
public:
    // Declared first: they outlive the server entry they registered with.
    Server::Testing::Adapter World;
    std::unique_ptr<Server::ClawAuthority> Authority;

    void StartHost() {
        Room.EachHostFixedStep = [this] {
            if (Authority) {
                Authority->Tick(50);
            }
        };
        Room.StartHost([this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
            Authority =
                std::make_unique<Server::ClawAuthority>(server, World, &World, Shared::ClawGameRules(3, 4, 1, 2, 1));
        });
    }

    Device& JoinGuest(const std::string& name) { return Room.JoinGuest(name); }
    Device& At(const std::string& name) { return Room.At(name); }

    // Sends the request and waits for its result; returns the rejection reason ("" when accepted).
    std::string Send(Device& device, const ClawRequest& request) {
        const auto answer = Room.Submit(
            device, Entry::ClientIntent{ClawWire::Command, ClawWire::Schema, Mapping::RecordJson::Write(request)});
        return answer.Result.Status == Networking::Protocol::CommandResultStatus::Accepted ? "" : answer.Result.Reason;
    }

    bool StepUntil(const std::function<bool()>& condition) { return Room.StepUntil(condition); }

    // Last, so the room's compositions go before the authority they call.
    Runtime::Testing::FeatureRoom<Device> Room;
};

ClawRequest Next(const Shared::ClawState& machine, ClawAction action, ClawPhase phase, std::int32_t prize) {
    return Server::Testing::NextRequest(machine, action, phase, prize);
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
    auto aim = Next(machine(), ClawAction::Frame, ClawPhase::Aiming, -1);
    aim.X = machine().Poses.at(static_cast<std::size_t>(prize)).X;
    aim.Z = machine().Poses.at(static_cast<std::size_t>(prize)).Z;
    ASSERT_EQ(room.Send(guest, aim), "");
    ASSERT_TRUE(room.StepUntil([&] { return machine().X == aim.X && machine().Z == aim.Z; }));
    auto start = Next(machine(), ClawAction::Frame, ClawPhase::Descending, -1);
    start.PersonalOperationSequence = 1;
    start.PersonalRequestId = "claw-start-1";
    // An answer can come before the commit it accepted (commits leave in batches), so each next frame is built
    // from the guest's replica only once the replica shows the frame before it.
    ASSERT_EQ(room.Send(guest, start), "");
    ASSERT_TRUE(room.StepUntil([&] { return machine().Phase == ClawPhase::Descending; }));
    for (const auto& [phase, held] : Server::Testing::GrabFrames(prize)) {
        ASSERT_EQ(room.Send(guest, Next(machine(), ClawAction::Frame, phase, held)), "") << static_cast<int>(phase);
        ASSERT_TRUE(room.StepUntil([&] { return machine().Phase == phase; }));
    }

    // The chute report names `other`: the host awards the prize it held since the lift.
    ASSERT_EQ(room.Send(guest, Next(machine(), ClawAction::Complete, ClawPhase::Returning, other)), "");
    ASSERT_TRUE(room.StepUntil([&] { return host.Replica->Find("claw-a")->Result == ClawResult::Awarded; }));
    ASSERT_TRUE(room.StepUntil([&] { return machine().Result == ClawResult::Awarded; }));
    EXPECT_EQ(room.World.Ledger.size(), 2U);
    for (auto* device : {&host, &guest}) {
        EXPECT_EQ(device->Replica->Capture(), room.Authority->CurrentState()) << device->Name;
        EXPECT_EQ(device->Rewards->Seen, 2) << device->Name;
        EXPECT_FALSE(device->Replica->Find("claw-a")->IsInStock(prize));
        EXPECT_TRUE(device->Replica->Find("claw-a")->IsInStock(other));
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Testing
