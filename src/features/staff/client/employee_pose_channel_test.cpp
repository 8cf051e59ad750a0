/*
 * Runs the employee authority, the replicas and the pose bridge together in a simulated room of
 * routers. One test follows a hire and its poses from host to guest; the others raise messages on
 * the router's event or call the bridge directly, to pin down which samples are delivered. The
 * fixture gives every member a roster and a money replica, and both authorities must be registered
 * on the host's server before the room starts.
 */
#include "features/staff/client/employee_pose_channel.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/staff/client/employee_client_runtime.hpp"
#include "features/staff/server/employee_authority.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;
using Runtime::Testing::RouterRoom;
using Shared::EmployeePoseSnapshot;

// A world without obstacles: it is ready at once, spawns everybody at (2, 0, 3) and accepts every
// path while leaving the list of points as it was. The pose test relies on the spawn's x of 2.
class EntranceWorld final : public Server::IEmployeeWorld {
public:
    bool Ready() const override { return true; }
    bool TrySpawn(Shared::EmployeePoint& point) const override {
        point = {2.0f, 0.0f, 3.0f};
        return true;
    }
    bool TryPath(const Shared::EmployeePoint&, const Shared::EmployeePoint&,
                 std::vector<Shared::EmployeePoint>&) const override {
        return true;
    }
    bool CanWalk(const Shared::EmployeePoint&, const Shared::EmployeePoint&) const override { return true; }
};

// A rule row that the authority accepts, with level 1 throughout so that level never blocks a
// hire. The price of 1000 cents is what the balance check in the hire test rests on.
Shared::EmployeeRuleData Row(Shared::EmployeeRole role, std::string id) {
    Shared::EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 1000;
    row.DailyWageCents = 200;
    row.RequiredLevel = 1;
    row.MaximumCount = 4;
    row.AdditionalHireLevels = {1, 1, 1};
    row.WalkSpeedMillimetersPerSecond = 1500;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = row.RetryMilliseconds = 500;
    return row;
}

// Builds a message that the bridge accepts unless the arguments spoil it. A payloadSequence of 0
// means the same as the message's, so Message(8) carries 8 twice, while Message(8, 9) disagrees
// with itself.
Networking::Protocol::EphemeralMessage Message(std::uint64_t sequence, std::uint64_t payloadSequence = 0,
                                               int entries = 1) {
    EmployeePoseSnapshot sample;
    sample.Sequence = payloadSequence == 0 ? sequence : payloadSequence;
    for (int i = 0; i < entries; ++i) {
        sample.Employees.push_back({"employee." + std::to_string(i + 1), 1.0f, 0.0f, 1.0f, 0.0f});
    }
    // The owner, state type and schema are written as literals, so a changed wire constant makes
    // these tests fail.
    return {"employees.store", sequence, 1001, 1, Json::Write(sample)};
}

class EmployeeRoomTest : public ::testing::Test {
protected:
    EmployeeRoomTest() {
        // Set in the constructor, before a test adds its first member, so that the host and each
        // guest get their replicas. The maps keep them by member id for the tests to read.
        room.ExtraReplicas = [this](const std::string& member,
                                    Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
            auto replica = EmployeeReplica::Create();
            replica->Register(&registry);
            replicas[member] = replica;
            auto money = Economy::Client::EconomyReplica::Create();
            money->Register(&registry);
            economies[member] = money;
        };
    }

    Economy::Server::EconomyAuthorityRuntime economy{Economy::Server::Testing::EconomyState(5000)};
    // The authority reaches the economy through a function, called when it needs it. The economy
    // is declared first and therefore outlives the authority.
    Server::EmployeeAuthorityRuntime employees{
        {Row(Shared::EmployeeRole::Cashier, "employee.cashier"), Row(Shared::EmployeeRole::Restocker, "employee.restocker")},
        std::make_shared<EntranceWorld>(),
        [this] { return &economy; }};
    std::map<std::string, std::shared_ptr<EmployeeReplica>> replicas;
    std::map<std::string, std::shared_ptr<Economy::Client::EconomyReplica>> economies;
    RouterRoom room;  // last: its runtimes stop before the feature state goes
};

TEST_F(EmployeeRoomTest, AGuestHiresAndReceivesPosesAboutTenTimesASecond) {
    auto& host = room.AddHost();
    economy.Register(*host.Composition->Server());
    employees.Register(*host.Composition->Server());
    auto sink = std::make_shared<RouterEmployeePoseSink>(host.Composition->Router());
    employees.BindPoseSink(sink);
    room.AddGuest("guest1");
    room.Start();
    room.Join("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0));
    room.StartGameplay();

    auto& guest = room.Member("guest1");
    EmployeeClientRuntime client(guest.Composition->Client());
    Shared::EmployeeRequest hire;
    hire.RequestId = "0123456789abcdef0123456789abcdef";
    hire.Action = Shared::EmployeeAction::Hire;
    hire.Role = Shared::EmployeeRole::Cashier;
    // Submit answers false while the client does not accept intents, so it is retried with each
    // step. Stepping ends at the first true, which means that the hire is queued once.
    ASSERT_TRUE(room.StepUntil([&] { return client.Submit(hire); }, 5.0));
    // The guest's replica and the host's own take the commit by different roads (the room transport, the host's
    // loopback drained at its next receive phase), so either may apply it a frame before the other.
    ASSERT_TRUE(room.StepUntil(
        [&] {
            return replicas.at("guest1")->Capture().Employees.size() == 1 &&
                   replicas.at(RouterRoom::HostId)->Capture().Employees.size() == 1;
        },
        5.0));
    EXPECT_EQ(replicas.at("guest1")->Capture(), employees.CapturePublished());
    EXPECT_EQ(replicas.at(RouterRoom::HostId)->Capture(), employees.CapturePublished());
    // The opening 5000 cents less the hire price of 1000.
    EXPECT_EQ(economies.at("guest1")->GetBalance(Economy::Shared::EconomyCurrencyId::Primary), 4000);

    // Created after the hire has reached the replica, so the roster is already in place when
    // samples start to arrive.
    EmployeePoseReplicationBridge bridge(guest.Composition->Router(), replicas.at("guest1"));
    std::vector<EmployeePoseSnapshot> received;
    auto subscription = bridge.Subscribe([&](const EmployeePoseSnapshot& sample) { received.push_back(sample); });
    // Two seconds of simulation steps at 20 Hz, with the runtimes stepping in between.
    for (int step = 0; step < 40; ++step) {
        // PublishPose is called 40 times in 2 seconds, but the authority thins the samples to
        // about ten a second. That makes roughly 20, and the bounds of 15 and 21 leave room for
        // delay at the start and one extra at the edge.
        employees.PublishPose();
        room.StepFor(0.05);
    }
    EXPECT_GE(received.size(), 15u);
    EXPECT_LE(received.size(), 21u);
    ASSERT_FALSE(received.empty());
    ASSERT_EQ(received.back().Employees.size(), 1u);
    EXPECT_EQ(received.back().Employees[0].EmployeeId, "employee.1");
    EXPECT_FLOAT_EQ(received.back().Employees[0].X, 2.0f);
    // Strictly rising sequences show that nothing was delivered twice or out of order.
    for (std::size_t i = 1; i < received.size(); ++i) {
        EXPECT_GT(received[i].Sequence, received[i - 1].Sequence);
    }
    // The payload is well formed, so the refusal is due to the sender being a guest.
    EXPECT_FALSE(RouterEmployeePoseSink(guest.Composition->Router()).TryPublish(99, Message(99).Payload));
}

TEST_F(EmployeeRoomTest, TheBridgeDropsForgedStaleAndForeignSamples) {
    auto& host = room.AddHost();
    economy.Register(*host.Composition->Server());
    employees.Register(*host.Composition->Server());
    room.Start();
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0));
    // This replica is registered nowhere; the test installs a snapshot in it by hand further down.
    auto replica = EmployeeReplica::Create();
    EmployeePoseReplicationBridge bridge(host.Composition->Router(), replica);
    std::vector<std::uint64_t> delivered;
    auto subscription = bridge.Subscribe([&](const EmployeePoseSnapshot& s) { delivered.push_back(s.Sequence); });
    // Raising the router's own event skips the transport, which allows messages that a proper host
    // would not send.
    auto& event = host.Router().AuthorityEphemeralReceived();

    // Sets the floor to 7, so the repeated 7 and the older 5 are both dropped.
    event.Raise(Message(7));
    event.Raise(Message(7));
    event.Raise(Message(5));
    // From here each bad message uses sequence 8, which is above the floor. Only the defect it
    // carries can be the reason for dropping it.
    event.Raise(Message(8, 9));    // payload sequence differs from the message's
    event.Raise(Message(8, 0, 10));  // ten entries
    auto foreign = Message(8);
    foreign.StateTypeId = 1002;
    event.Raise(foreign);
    auto schema = Message(8);
    schema.StateSchemaVersion = 2;
    event.Raise(schema);
    auto owner = Message(8);
    owner.EntityId = "employees.other";
    event.Raise(owner);
    event.Raise({"employees.store", 8, 1001, 1, "{not json"});
    EXPECT_EQ(delivered, (std::vector<std::uint64_t>{7}));
    // A good 8 still gets through, which proves that none of the rejected ones had raised the
    // floor.
    event.Raise(Message(8));
    EXPECT_EQ(delivered.back(), 8u);

    // A new roster snapshot forgets the floor.
    auto stage = replica->Stage(Json::Write(Shared::EmployeeSnapshot{}));
    stage->Commit();
    // Sequence 2 lies below the earlier floor of 8 and is delivered only because the commit reset
    // it.
    event.Raise(Message(2));
    EXPECT_EQ(delivered.back(), 2u);

    // Afterwards 3 would be above the floor of 2, so its absence is down to Dispose. Subscribing
    // again throws instead of returning a handle that would never fire.
    bridge.Dispose();
    event.Raise(Message(3));
    EXPECT_EQ(delivered.back(), 2u);
    EXPECT_THROW(bridge.Subscribe([](const EmployeePoseSnapshot&) {}), Foundation::ObjectDisposedError);
}

TEST_F(EmployeeRoomTest, ANewAuthorityCountingFromOneAgainIsHeard) {
    auto& host = room.AddHost();
    economy.Register(*host.Composition->Server());
    employees.Register(*host.Composition->Server());
    room.Start();
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0));
    // Built without a replica, so no snapshot can reset the floor and only a change of authority
    // or epoch starts a new one.
    EmployeePoseReplicationBridge bridge(host.Composition->Router());
    std::vector<std::uint64_t> delivered;
    auto subscription = bridge.Subscribe([&](const EmployeePoseSnapshot& s) { delivered.push_back(s.Sequence); });
    // Both are read up front, so the cases below can be written relative to the values the router
    // really has.
    const std::string authority = host.Router().AuthorityPlayerId();
    const auto epoch = host.Router().AuthorityEpoch();
    ASSERT_FALSE(authority.empty());
    ASSERT_NE(epoch, 0u);

    // The router's samples are floored under the authority and epoch it pins.
    host.Router().AuthorityEphemeralReceived().Raise(Message(9));
    ASSERT_EQ(delivered, (std::vector<std::uint64_t>{9}));
    EXPECT_EQ(bridge.ReceiveFloor().AuthorityPlayerId(), authority);
    EXPECT_EQ(bridge.ReceiveFloor().AuthorityEpoch(), epoch);

    struct Case {
        const char* Name;
        std::uint64_t Sequence;
        std::string Authority;
        std::uint32_t Epoch;
        bool Delivered;
    };
    // The order matters, because each case starts from the floor the previous ones left. After 9,
    // sample 4 is stale; in epoch + 1 the count restarts, so 1 passes once and then 2; under the
    // authority guest1 sample 1 passes again in that same epoch.
    const std::vector<Case> cases = {
        {"a stale sample of the same authority and epoch", 4, authority, epoch, false},
        {"the restarted host's first sample in its new epoch", 1, authority, epoch + 1, true},
        {"that sample again", 1, authority, epoch + 1, false},
        {"its next one", 2, authority, epoch + 1, true},
        {"a new host after a migration", 1, "guest1", epoch + 1, true},
        {"no authority pinned", 5, "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto before = delivered.size();
        // Calls the bridge directly, since the router's event would always supply its own
        // authority and epoch.
        bridge.Receive(Message(c.Sequence), c.Authority, c.Epoch);
        EXPECT_EQ(delivered.size(), before + (c.Delivered ? 1 : 0));
    }
    // The last case had no authority and was refused, and it must not have disturbed the floor:
    // guest1 at 1, from the case before it.
    EXPECT_EQ(bridge.ReceiveFloor().AuthorityPlayerId(), "guest1");
    EXPECT_EQ(bridge.ReceiveFloor().Floor(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Client
