/*
 * Sets up a server with one registered authority and three ready players, and turns a test's short
 * calls into processed commands. A lease call becomes a JSON request with a new id, goes through
 * the driver and comes back as an Answer. Host plans take the other way in: they are queued on the
 * server and committed by Tick. The authority asks the two scripted sets through callbacks, so a
 * test can change nearness or usability between calls.
 */
#pragma once

// A registered checkout station authority over a real command processor, with
// a scripted customer day driving its clock, scripted nearness and counter
// usability, and helpers to send command 233 and run the processor's ticks.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "features/checkout/server/checkout_station_authority_runtime.hpp"
#include "features/checkout/shared/checkout_json.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/store_day/server/testing/store_day_fakes_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {

namespace Protocol = Networking::Protocol;

class CheckoutStationFixture : public ::testing::Test {
public:
    // What the sender got back, together with the commits published while its command was
    // processed. A refused command is expected to have none.
    struct Answer {
        Protocol::CommandResultMessage Result;
        std::vector<Protocol::CommitMessage> Commits;

        bool Accepted() const { return Result.Status == Protocol::CommandResultStatus::Accepted; }
        // Meaningful for a refused command only, since it reinterprets the numeric reason code of
        // the result.
        Commands::AuthorityCommandRejection Rejection() const {
            return static_cast<Commands::AuthorityCommandRejection>(Result.ReasonCode);
        }
    };

    // Lease ids are 32 hexadecimal digits, and a short word such as "lease" is refused.
    static constexpr const char* LeaseA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    static constexpr const char* LeaseB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    static constexpr const char* Initial = "checkout.initial";

    void SetUp() override {
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 30.0,
                                                                                              2048, 4194304);
        customers = std::make_shared<StoreDay::Server::Testing::FakeCustomerDay>();
        // The callbacks capture the fixture and look into the sets at the time of the question, so
        // later changes to farAway and blocked take effect without binding again.
        authority = std::make_unique<CheckoutStationAuthorityRuntime>(
            customers, [this](std::string_view player, std::string_view station) {
                return !farAway.contains({std::string(player), std::string(station)});
            });
        authority->BindAvailability(
            [this](std::string_view station) { return !blocked.contains(std::string(station)); });
        authority->Register(server.get());
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
        for (const char* player : {"p1", "p2", "p3"}) {
            Ready(player);
        }
    }

    void Ready(const std::string& player, const std::string& instance = {}) { driver->Ready(player, instance); }

    // A fresh request id: 32 hexadecimal digits.
    std::string NextRequestId() {
        // Room for 32 digits and the terminating zero. The first id is 31 zeros and a 1, and a
        // 64-bit counter needs at most 16 digits, so the text is never cut.
        char text[33];
        std::snprintf(text, sizeof text, "%032llx", static_cast<unsigned long long>(++requests));
        return text;
    }

    // Takes a new request id on every call, even if the payload is never sent, so two requests
    // from one test do not count as the same one.
    std::string Request(Shared::CheckoutLeaseAction action, const std::string& lease,
                        const std::string& station = Initial) {
        return Shared::CheckoutJson::Write(Shared::CheckoutLeaseRequestDto{station, NextRequestId(), lease, action});
    }

    // Builds the sender for direct calls such as Plan and IsOwned, which bypass the processor. The
    // default instance name has to match the one the driver gives a player, or a lease taken
    // through Lease would not be recognised as owned.
    Commands::AuthorityCommandContext Context(const std::string& player, const std::string& instance = {}) const {
        Commands::AuthorityCommandContext context;
        context.Key.TrustedSenderPlayerId = player;
        context.Key.ClientInstanceId = instance.empty() ? "client-" + player : instance;
        return context;
    }

    // One command 233 of `player` (from its usual client instance unless given), processed in its own tick.
    Answer Send(const std::string& player, const std::string& payload, const std::string& instance = {}) {
        auto outcome = driver->Send(player, Shared::CheckoutStationWireContract::CommandTypeId,
                                    Shared::CheckoutStationWireContract::SchemaVersion, payload, instance);
        // One command must give exactly one result; commits of queued host plans may still come
        // with it.
        EXPECT_EQ(outcome.ResultCount, 1);
        return Answer{outcome.Result, std::move(outcome.Commits)};
    }
    Answer Lease(const std::string& player, Shared::CheckoutLeaseAction action, const std::string& lease,
                 const std::string& station = Initial, const std::string& instance = {}) {
        return Send(player, Request(action, lease, station), instance);
    }

    // One processor tick: queued system plans, then sealed commands; the commits published.
    std::vector<Protocol::CommitMessage> Tick() { return driver->Tick().Commits; }

    // Queues a host plan and commits it in the next tick.
    std::vector<Protocol::CommitMessage> CommitSystemPlan(const std::string& cause,
                                                          const Commands::AuthorityCommandPlan& plan) {
        // Plans already waiting are committed in the same tick, so their commits are returned as
        // well.
        server->Commands().EnqueueSystemPlan(cause, plan);
        return Tick();
    }

    // The station states carried by the commits' events, all of type 323 and schema 2.
    static std::vector<Shared::CheckoutStationStateDto> States(const std::vector<Protocol::CommitMessage>& commits) {
        // States are collected in commit order and then event order, so a comparison with one
        // expected state also proves that nothing else was published.
        std::vector<Shared::CheckoutStationStateDto> states;
        for (const auto& commit : commits) {
            for (const auto& event : commit.Events) {
                EXPECT_TRUE(event.has_value());
                // The expectation above records the failure but does not stop the function, so an
                // empty event must be skipped before it is read.
                if (!event) {
                    continue;
                }
                EXPECT_EQ(event->TypeId, Shared::CheckoutStationWireContract::EventTypeId);
                EXPECT_EQ(event->SchemaVersion, Shared::CheckoutStationWireContract::SchemaVersion);
                std::optional<Shared::CheckoutStationStateDto> state;
                // A missing payload is read as empty text, which fails to parse and is reported
                // here instead of being dereferenced.
                EXPECT_TRUE(Shared::CheckoutJson::TryRead(event->Payload.value_or(""), state));
                if (state) {
                    states.push_back(*state);
                }
            }
        }
        return states;
    }

    std::string OwnerOf(const std::string& station) const {
        const auto state = authority->Capture(station);
        return state ? state->OwnerPlayerId : "<none>";
    }

    // Members are destroyed in reverse order, so the driver and the authority, which both refer to
    // the server, are gone before it.
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::shared_ptr<StoreDay::Server::Testing::FakeCustomerDay> customers;
    std::unique_ptr<CheckoutStationAuthorityRuntime> authority;
    std::set<std::pair<std::string, std::string>> farAway;  // (player, station)
    std::set<std::string> blocked;                          // unusable counters
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
    std::uint64_t requests = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
