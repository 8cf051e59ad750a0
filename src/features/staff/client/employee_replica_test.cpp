/*
 * Checks the roster replica without a room: payloads are written as JSON and passed straight to
 * Apply or Stage, and the roster is read back through Capture. Counters subscribed to its events
 * show how often each change is announced. The last test covers the command gateway with a real
 * client entry, from submitting a request to the command that comes out.
 */
#include "features/staff/client/employee_replica.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/wire_codec.hpp"
#include "features/staff/client/employee_client_runtime.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;
using Pellowick::Client::Entry::ClientEntry;
using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::EmployeeSnapshot;
using Shared::EmployeeState;

// A valid roster by default, with ids counting from employee.1. Tests spoil one argument at a
// time, such as the revision, the next number or the head count.
EmployeeSnapshot Roster(std::uint32_t revision, std::int64_t nextNumber, int employees = 1) {
    EmployeeSnapshot s;
    s.Revision = revision;
    s.NextNumber = nextNumber;
    for (int i = 1; i <= employees; ++i) {
        EmployeeState e;
        e.Id = "employee." + std::to_string(i);
        e.DefinitionId = "employee.cashier";
        e.Role = Shared::EmployeeRole::Cashier;
        e.SpeedMillimetersPerSecond = 1500;
        s.Employees.push_back(e);
    }
    return s;
}

// Returns the error text, or an empty string when the event was applied, so a test can tell a
// refusal for its revision from one for its contents.
std::string Gap(EmployeeReplica& replica, const EmployeeSnapshot& s) {
    try {
        replica.Apply(Json::Write(s));
        return "";
    } catch (const Foundation::Error& error) {
        return error.what();
    }
}

TEST(EmployeeReplica, EventsMustRaiseTheRevisionByOne) {
    auto replica = EmployeeReplica::Create();
    int changes = 0;
    auto subscription = replica->Changed().Subscribe([&] { ++changes; });
    // A new replica stands at revision 0, so 2 skips a step.
    EXPECT_EQ(Gap(*replica, Roster(2, 2)), "Employee revision gap.");
    const auto undo = replica->Apply(Json::Write(Roster(1, 2)));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Gap(*replica, Roster(1, 2)), "Employee revision gap.");
    // The revision is right this time; the next number falling from 2 to 1 is what gets it
    // refused.
    EXPECT_EQ(Gap(*replica, Roster(2, 1)), "Employee revision gap.");
    // Revision and next number both fit, so 33 employees fail on validation alone, as the
    // different message shows.
    EXPECT_EQ(Gap(*replica, Roster(2, 2, 33)), "Invalid employee snapshot.");
    EXPECT_THROW(replica->Apply("{\"Employees\":7}"), Foundation::InvalidDataError);
    EXPECT_EQ(replica->Capture(), Roster(1, 2));
    const auto second = replica->Apply(Json::Write(Roster(2, 2, 2)));
    EXPECT_EQ(replica->Capture().Employees.size(), 2u);
    second();
    EXPECT_EQ(replica->Capture(), Roster(1, 2));
    // Two applied events and one undo; none of the refused payloads raised Changed.
    EXPECT_EQ(changes, 3);

    auto copy = replica->Capture();
    // Clearing the captured list must not reach the replica's own roster.
    copy.Employees.clear();
    EXPECT_EQ(replica->Capture().Employees.size(), 1u);
}

TEST(EmployeeReplica, ThrowingSubscriberLeavesThePreviousRoster) {
    auto replica = EmployeeReplica::Create();
    auto subscription = replica->Changed().Subscribe([] { throw Foundation::InvalidOperationError("view failed"); });
    EXPECT_THROW(replica->Apply(Json::Write(Roster(1, 2))), Foundation::InvalidOperationError);
    // The handler threw after the new roster was in place, so an empty roster here proves that it
    // was put back.
    EXPECT_EQ(replica->Capture(), EmployeeSnapshot{});
}

TEST(EmployeeReplica, SnapshotStagesCommitAndRollBack) {
    auto replica = EmployeeReplica::Create();
    int changes = 0;
    int installs = 0;
    auto a = replica->Changed().Subscribe([&] { ++changes; });
    auto b = replica->SnapshotInstalled().Subscribe([&] { ++installs; });

    auto untouched = replica->Stage(Json::Write(Roster(9, 10)));
    // Rolling back a stage that was never committed changes nothing and announces nothing.
    untouched->Rollback();
    EXPECT_EQ(changes, 0);

    auto stage = replica->Stage(Json::Write(Roster(9, 10)));
    stage->Commit();
    // A snapshot may jump from revision 0 to 9, which an event may not.
    EXPECT_EQ(replica->Capture().Revision, 9u);
    EXPECT_EQ(installs, 1);
    try {
        stage->Commit();
        FAIL() << "committed twice";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Already committed");
    }
    stage->Rollback();
    EXPECT_EQ(replica->Capture(), EmployeeSnapshot{});
    // One for the commit and one for the rollback; the refused second commit adds none.
    EXPECT_EQ(changes, 2);
    // A next number of 0 is invalid, and the error comes from Stage itself, before any commit.
    EXPECT_THROW(replica->Stage(Json::Write(Roster(1, 0))), Foundation::InvalidOperationError);
}

TEST(EmployeeReplica, RegistersOnceWithTheRegistry) {
    auto registry = std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "c");
    auto replica = EmployeeReplica::Create();
    replica->Register(registry.get());
    // A different replica is refused as well, because the registry already has an applier for this
    // event type.
    EXPECT_ANY_THROW(EmployeeReplica::Create()->Register(registry.get()));
    EXPECT_THROW(replica->Register(nullptr), Foundation::ArgumentNullError);
}

TEST(EmployeeClientRuntime, SubmitsIntent260OnlyWhenTheClientAcceptsIntents) {
    auto registry = std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    registry->FreezeRegistrations();
    auto entry = std::make_shared<ClientEntry>("client.1", registry, registry, "catalog");
    ASSERT_TRUE(entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
    ASSERT_TRUE(entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
    EmployeeClientRuntime runtime(entry);
    Shared::EmployeeRequest request;
    request.RequestId = std::string(32, 'a');
    request.Action = Shared::EmployeeAction::Hire;
    request.Role = Shared::EmployeeRole::Cashier;
    // The entry is started but bound to no authority, so the intent is refused.
    EXPECT_FALSE(runtime.Submit(request));

    entry->BindAuthority("host", "session.1", 1, 0, true);
    ASSERT_TRUE(runtime.Submit(request));
    // The submitted intent can be taken out as a command once the entry has ticked through its
    // intent phase.
    entry->Tick(Foundation::Lifecycle::RuntimePhase::ClientIntent,
                Foundation::Lifecycle::RuntimeTickContext(0, 0, 0.05, 0, false, 0));
    Networking::Protocol::CommandMessage message;
    ASSERT_TRUE(entry->TryDequeueCommand(message));
    // Literal numbers, so that a change to the shared wire constants is caught here.
    EXPECT_EQ(message.CommandTypeId, 260);
    EXPECT_EQ(message.CommandSchemaVersion, 11);
    EXPECT_EQ(message.Payload, Json::Write(request));
    EXPECT_THROW(EmployeeClientRuntime(nullptr), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Client
