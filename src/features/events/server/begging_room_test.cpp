// The begging stall over the real router: a host and a guest, the real economy, the stall's authority ticked on
// every fixed step, and a begging replica on each device.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/feature_room_for_tests.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/events/client/begging_replica.hpp"
#include "features/events/server/begging_authority.hpp"
#include "features/events/testing/begging_world_for_tests.hpp"
#include "features/labor/labor_records.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Begging::Testing {
namespace {

namespace Entry = ::Quorvane::Pellowick::Client::Entry;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
using Personal::Shared::PersonalProgressWire;
using Runtime::Testing::BenchRoom;
using Shared::BeggingOutcome;
using Shared::BeggingRequest;
using Shared::BeggingWire;
namespace Commands = ::Quorvane::Pellowick::Server::Commands;

// One player's end of the room. Each device creates its own stall and cash replicas, so an
// assertion on a device's replica checks what that player would see and not the authority's own
// state.
struct Device : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::BeggingReplica> Replica = Client::BeggingReplica::Create();
    std::shared_ptr<Economy::Client::EconomyReplica> Money = Economy::Client::EconomyReplica::Create();

    void Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
        Replica->Register(&registry);
        Money->Register(&registry);
    }
};

class BeggingRoom {
public:
    // Members are built before this body runs, so Room can be used here although it is declared
    // last. The callback is set before any host exists, and Authority stays null until StartHost
    // has built it, hence the check on every step.
    BeggingRoom() {
        Room.EachHostFixedStep = [this] {
            if (Authority) {
                Authority->Tick(50);
            }
        };
    }

    DataTables::BeggingRulesData Rules = BeggingRulesForTests();
    std::shared_ptr<ScriptedBeggingWorld> World = std::make_shared<ScriptedBeggingWorld>();
    std::unique_ptr<Economy::Server::EconomyAuthorityRuntime> Cash;
    // Declared after Rules and Cash and so destroyed before them: it is given the address of
    // Rules, and its world holds a plain pointer to Cash.
    std::unique_ptr<Server::BeggingAuthority> Authority;

    // The order inside the callback counts. Cash must exist before the world is pointed at it, and
    // the world must have its economy before the begging authority is built on top of it.
    void StartHost() {
        Room.StartHost([this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
            Cash = std::make_unique<Economy::Server::EconomyAuthorityRuntime>();
            Cash->Register(server);
            World->economy = Cash.get();
            Authority = std::make_unique<Server::BeggingAuthority>(&server, World, &Rules, 91, nullptr, nullptr);
            // Wraps the labour record as an event, so that it travels inside the donation's own
            // plan, where TakeLabour finds it by its type.
            Authority->CareerSignal = [](const Labor::CareerLaborRecord& record) {
                return std::optional<Protocol::DomainEventRecord>(PersonalProgressWire::Labor(record));
            };
            server.Commands().SetPlanAugmenter(
                [this](const Commands::AuthorityCommandPlan& plan) { return TakeLabour(plan); });
        });
    }

    Device& JoinGuest(const std::string& name) { return Room.JoinGuest(name); }
    Device& At(const std::string& name) { return Room.At(name); }
    // Checks only that the client took the intent. The host's verdict arrives later in
    // device.Results, so a test has to step the room before it reads one.
    void Submit(Device& device, const BeggingRequest& request) {
        EXPECT_TRUE(device.Composition->Client()->TrySubmitIntent(
            Entry::ClientIntent{BeggingWire::Command, BeggingWire::Schema, Mapping::RecordJson::Write(request)}));
    }
    bool StepUntil(const std::function<bool()>& condition) { return Room.StepUntil(condition); }

    // What the personal progress augmenter saw: each plan carrying labour, its event types and the record.
    struct LabourPlan {
        std::vector<std::uint16_t> Types;
        Labor::CareerLaborRecord Record;
    };
    std::vector<LabourPlan> Labour;

private:
    // Labour (714) is internal: like the personal progress augmenter, take it out of the plan before commit.
    Commands::AuthorityCommandPlan TakeLabour(const Commands::AuthorityCommandPlan& plan) {
        // Splits the plan in one pass: labour is read into the record, and all other events are
        // kept in their order.
        std::vector<Protocol::DomainEventRecord> kept;
        LabourPlan seen;
        bool labour = false;
        for (const auto& event : plan.Events()) {
            // Noted before the split, so Types also lists the labour event and shows where in the
            // plan it stood.
            seen.Types.push_back(event.TypeId);
            if (event.TypeId == PersonalProgressWire::LaborSignal) {
                // An event without a payload is read as empty text. The flag follows the reader's
                // answer, so labour that cannot be read does not count as seen.
                labour = Personal::Shared::TryReadLabor(event.Payload.value_or(""), seen.Record);
            } else {
                kept.push_back(event);
            }
        }
        // Without readable labour the plan passes through untouched and nothing is recorded, which
        // is why the test can count the entries of Labour.
        if (!labour) {
            return plan;
        }
        Labour.push_back(std::move(seen));
        // The commit is carried over unchanged; only the list of events to publish gets shorter.
        return Commands::AuthorityCommandPlan::Accept(plan.Commit(), std::move(kept));
    }

public:
    // Last, so the room's compositions go before the authorities they call.
    Runtime::Testing::FeatureRoom<Device> Room;
};

TEST(BeggingRoomTest, TwoPlayersSitAtOnceAndADonationCommitsWithCashAndLabour) {
    BeggingRoom room;
    room.World->Stand(BenchRoom::HostId, 0.5f);
    room.World->Stand("guest", 0.8f);
    room.StartHost();
    auto& host = room.At(BenchRoom::HostId);
    auto& guest = room.JoinGuest("guest");

    // Both saw the free stall; one sits, the other's revision is stale.
    const BeggingRequest sit{"stall-a", true, std::nullopt, false, 0};
    // Both requests carry revision 0, so whichever the host handles second no longer matches the
    // stall.
    room.Submit(host, sit);
    room.Submit(guest, sit);
    // Waits for both answers, as back() on an empty list would be undefined.
    ASSERT_TRUE(room.StepUntil([&] { return !host.Results.empty() && !guest.Results.empty(); }));
    using Protocol::CommandResultStatus;
    // The test does not assume who wins. It reads the host's status and names the two devices by
    // their outcome, so either order passes.
    const bool hostFirst = host.Results.back().Result.Status == CommandResultStatus::Accepted;
    auto& seated = hostFirst ? host : guest;
    auto& refused = hostFirst ? guest : host;
    EXPECT_EQ(seated.Results.back().Result.Status, CommandResultStatus::Accepted);
    EXPECT_EQ(refused.Results.back().Result.Status, CommandResultStatus::Rejected);
    EXPECT_EQ(refused.Results.back().Result.Reason, "摊位状态已更新，请重试。");
    // Asked of the guest's replica, so the seat must have reached the guest even when the host is
    // the one seated.
    ASSERT_TRUE(room.StepUntil([&] { return guest.Replica->CaptureStall("stall-a").Owner == seated.Name; }));

    // A passer-by donates: one commit holds the credit, the stall and the labour.
    room.World->Pass("ped-1", 1.0f);
    ASSERT_TRUE(room.StepUntil([&] { return guest.Replica->CaptureStall("stall-a").ReceivedCents > 0; }));
    const auto stall = guest.Replica->CaptureStall("stall-a");
    ASSERT_TRUE(stall.Reaction);
    EXPECT_EQ(stall.Reaction->Outcome, BeggingOutcome::Donated);
    // The whole balance is compared with the stall's total, so this also needs the store to start
    // with no cash.
    EXPECT_EQ(room.Cash->GetBalance(Economy::Shared::EconomyCurrencyId::Primary), stall.ReceivedCents);

    // An assertion that stops the test, because the lines below index the first entry. Exactly one
    // means that sitting down made no labour.
    ASSERT_EQ(room.Labour.size(), 1u);
    // Comparing whole vectors fixes the order too, with the labour last, and shows that one plan
    // held all three events.
    EXPECT_EQ(room.Labour[0].Types,
              (std::vector<std::uint16_t>{311, BeggingWire::Event, PersonalProgressWire::LaborSignal}));
    EXPECT_EQ(room.Labour[0].Record.ActorPlayerId, seated.Name);
    EXPECT_EQ(room.Labour[0].Record.Kind, Labor::CareerActionKind::Performance);
    // The expected id is built from the visit text alone, so neither the amount nor the stall goes
    // into it.
    EXPECT_EQ(room.Labour[0].Record.SourceId, "performance:" + PersonalProgressWire::Hash("ped-1:visit"));
    const auto feedback = guest.Replica->DrainFeedback();
    ASSERT_FALSE(feedback.empty());
    EXPECT_EQ(feedback.back().StallId, "stall-a");
    EXPECT_EQ(feedback.back().AmountCents, stall.ReceivedCents);

    // The seated player stands up although reactions raised the revision since.
    room.Submit(seated, {"stall-a", false, std::nullopt, false, 1});
    // This time the host's replica is asked, so over the whole test both devices are seen
    // following the stall.
    ASSERT_TRUE(room.StepUntil([&] { return host.Replica->CaptureStall("stall-a").Owner.empty(); }));
    EXPECT_EQ(seated.Results.back().Result.Status, CommandResultStatus::Accepted);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Begging::Testing
