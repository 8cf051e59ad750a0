/*
 * Drives a store-day authority from the outside: helpers turn a request into JSON, the driver
 * sends it through the server, and the result and commits come back for decoding. Rebuild wires
 * the parts and has to run before any helper that uses the driver or the authority. The authority
 * is given the same fake objects the fixture holds, so a test steers it by changing customers and
 * context. The sequence counter is shared by the sending helpers and keeps their request ids
 * distinct.
 */
#pragma once

// A registered store-day authority over a real command processor, with a
// scripted customer day and opening context, and helpers to send commands
// and run the processor's ticks.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/store_day/server/store_day_authority_runtime.hpp"
#include "features/store_day/server/testing/store_day_fakes_for_tests.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing {

namespace Protocol = Networking::Protocol;
using Shared::StoreDayWireContract;

class StoreDayAuthorityFixture : public ::testing::Test {
public:
    struct Answer {
        Protocol::CommandResultMessage Result;
        std::vector<Protocol::CommitMessage> Commits;

        bool Accepted() const { return Result.Status == Protocol::CommandResultStatus::Accepted; }
    };

    // Google Test runs this before each test; a test can also call Rebuild midway to start again
    // with a new server.
    void SetUp() override { Rebuild(); }

    // A fresh server, customer day, opening context and registered authority.
    void Rebuild() {
        // The driver was built on a reference to the server, so it goes before the server does.
        driver.reset();
        server.reset();
        authority.reset();
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 30.0,
                                                                                             2048, 4194304);
        // New fakes replace the old ones, so failures, voters or states scripted before a Rebuild
        // are gone, and a pointer saved from earlier no longer steers the authority.
        customers = std::make_shared<FakeCustomerDay>();
        context = std::make_shared<FakeOpeningContext>();
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
        authority = std::make_unique<StoreDayAuthorityRuntime>(customers, context);
        authority->Register(server.get());
        // Three players are ready, but the fake context lists only p1 as a next-day voter until a
        // test changes context->Voters.
        Ready("p1");
        Ready("p2");
        Ready("p3");
    }

    void Ready(const std::string& player) { driver->Ready(player); }

    // Also serves close and vote: the close request maps the same two JSON names, so the text of
    // an open request fits it.
    static std::string Request(const std::string& requestId, std::uint32_t expectedRevision) {
        return Shared::ToStoreDayJson(Shared::OpenStoreDayRequestDto{requestId, expectedRevision});
    }

    // One command of `player`, processed in its own tick.
    Answer Send(const std::string& player, std::uint16_t typeId, const std::string& payload,
                std::uint16_t schema = StoreDayWireContract::SchemaVersion) {
        // Open, Close and Vote build their id from sequence + 1 before this line runs, so the id
        // matches the new value: from 0, Open sends "open-1", and a following Vote sends "vote-2".
        ++sequence;
        auto outcome = driver->Send(player, typeId, schema, payload);
        EXPECT_EQ(outcome.ResultCount, 1);
        return Answer{outcome.Result, std::move(outcome.Commits)};
    }
    Answer Open(const std::string& player = "p1") {
        return Send(player, StoreDayWireContract::OpenStoreDayCommandTypeId,
                    Request("open-" + std::to_string(sequence + 1), authority->StateRevision()));
    }
    Answer Close(const std::string& player = "p1") {
        return Send(player, StoreDayWireContract::CloseStoreDayCommandTypeId,
                    Request("close-" + std::to_string(sequence + 1), authority->StateRevision()));
    }
    // Without a revision the current one is sent; pass an older one to test a stale vote. A given
    // 0 is sent as 0, not replaced.
    Answer Vote(const std::string& player, std::optional<std::uint32_t> revision = std::nullopt) {
        return Send(player, StoreDayWireContract::PrepareNextDayCommandTypeId,
                    Request("vote-" + std::to_string(sequence + 1), revision.value_or(authority->StateRevision())));
    }

    // One processor tick: queued system plans, then sealed commands; the commits published.
    std::vector<Protocol::CommitMessage> Tick() { return driver->Tick().Commits; }

    // A customer-day step followed by a processor tick.
    std::vector<Protocol::CommitMessage> StepAndTick(std::int32_t milliseconds = 100) {
        // Step comes first, so its handlers have finished before the processor's tick starts.
        customers->Step(milliseconds);
        return Tick();
    }

    static std::vector<std::uint16_t> EventTypes(const Protocol::CommitMessage& commit) {
        std::vector<std::uint16_t> types;
        for (const auto& event : commit.Events) {
            // An empty event slot becomes 0, which keeps positions in the list equal to those in
            // the commit.
            types.push_back(event ? event->TypeId : 0);
        }
        return types;
    }

    // The state and ids carried by a store-day event (320, 322 or 324).
    static Shared::StoreDayOpenedCommitDto Decode(const std::optional<Protocol::DomainEventRecord>& event) {
        // The opened and closed commits share their three JSON names, so one type reads all these
        // events.
        std::optional<Shared::StoreDayOpenedCommitDto> dto;
        EXPECT_TRUE(event.has_value());
        if (event) {
            EXPECT_EQ(event->SchemaVersion, StoreDayWireContract::SchemaVersion);
            EXPECT_EQ(Shared::TryDecodeStoreDayJson(event->Payload.value_or(""), dto),
                      Shared::StoreDayDecodeStatus::Decoded);
        }
        // A failed EXPECT lets the test go on, so a default record stands in when nothing was
        // decoded.
        return dto.value_or(Shared::StoreDayOpenedCommitDto{});
    }
    static Shared::StoreDaySnapshotDto LastState(const std::vector<Protocol::CommitMessage>& commits) {
        EXPECT_FALSE(commits.empty());
        // Reads the last event of the last commit, which must exist and be a store-day event.
        return commits.empty() ? Shared::StoreDaySnapshotDto{} : Decode(commits.back().Events.back()).State;
    }

    // Moves the customer day to `state`.
    void SetCustomerState(CustomerBusinessDayState state) { customers->Stats.State = state; }

    // Members are destroyed in reverse order, so the driver and the authority go before the
    // server.
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::shared_ptr<FakeCustomerDay> customers = std::make_shared<FakeCustomerDay>();
    std::shared_ptr<FakeOpeningContext> context = std::make_shared<FakeOpeningContext>();
    std::unique_ptr<StoreDayAuthorityRuntime> authority;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
    // Rebuild leaves this running, so ids do not repeat within a test.
    std::uint64_t sequence = 0;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing
