/*
 * Assembles a server, its command driver and three authorities in one object, so that a test can
 * send a command as either player and look at the outcome and the balance. The request helpers
 * write their payload as JSON and pass through Send to the driver; Commit instead queues a
 * finished plan and ticks. The authorities get callbacks that read the object's public fields when
 * called, so a test changes the day, the level or the guest's right by assigning to a field
 * between commands.
 */
#pragma once

// A real authority server with the economy, the licence authority and the business growth authority registered,
// driven a tick at a time. "host" holds the store's management right, "guest" does not.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "features/progression/server/business_growth_authority.hpp"
#include "features/progression/server/license_authority_runtime.hpp"
#include "features/progression/testing/commit_events_for_tests.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Progression::Testing {

namespace Protocol = Networking::Protocol;
using Outcome = Pellowick::Server::Testing::AuthorityCommandOutcome;

// Stored callbacks capture `this`, so an instance must stay at one address: do not copy or move
// it. Members are built in declaration order, which puts the server before the driver and the
// business authority that take it.
class ProgressionAuthorities {
public:
    // The business authority receives the server in its own constructor; the other two are
    // registered in the body, which runs after all members exist.
    explicit ProgressionAuthorities(std::int64_t cash = 1'000'000,
                                    std::shared_ptr<const Licenses::Shared::LicenseRules> licenseRules =
                                        DefaultLicenseRules(),
                                    std::shared_ptr<const BusinessGrowth::Shared::BusinessGrowthRules> businessRules =
                                        DefaultBusinessRules())
        : Economy(Economy::Server::Testing::EconomyState(cash)),
          Licenses(std::move(licenseRules), [this] { return &Economy; }, CanManage()),
          Business(Server, std::move(businessRules), [this] { return Context; }, CanManage(),
                   [this](std::string_view actor, std::string_view request, std::int64_t amount, bool challenge) {
                       // The callback gets the actor first, but PlanSpend takes the request first
                       // and the actor last. The flag decides whether the spend is booked as a
                       // challenge or a project investment.
                       return Economy.PlanSpend(request, Economy::Shared::EconomyCurrencyId::Primary, amount,
                                                challenge ? Economy::Shared::EconomyTransactionReason::ChallengeInvestment
                                                          : Economy::Shared::EconomyTransactionReason::ProjectInvestment,
                                                actor);
                   }) {
        Economy.Register(Server);
        Licenses.Register(Server);
        Driver.Ready("host");
        Driver.Ready("guest");
    }

    // Sets day and level and leaves the other context fields at their defaults.
    static BusinessGrowth::Shared::BusinessContext StoreDay(std::int32_t day, std::int32_t level) {
        BusinessGrowth::Shared::BusinessContext context;
        context.Day = day;
        context.Level = level;
        return context;
    }

    // ManagingGuest is read at each call, not when the function is made. While it is true, any
    // player name passes, not just "guest".
    std::function<bool(std::string_view)> CanManage() {
        return [this](std::string_view player) { return player == "host" || ManagingGuest; };
    }

    Outcome Send(const std::string& player, std::uint16_t type, std::uint16_t schema, std::string payload) {
        return Driver.Send(player, type, schema, std::move(payload));
    }
    Outcome BuyLicense(const std::string& player, const std::string& requestId, const std::string& licenseId) {
        return Send(player, Licenses::Shared::LicenseWire::Command, Licenses::Shared::LicenseWire::Schema,
                    Licenses::Shared::LicenseJson::Write(Licenses::Shared::BuyLicenseRequest{requestId, licenseId}));
    }
    Outcome Unlock(const std::string& player, const std::string& requestId, const std::string& nodeId) {
        // An unknown node gives no row; the request still goes out, with price 0, so a test can
        // see how the authority answers it.
        const auto* row = Business.Rules().Project(nodeId);
        BusinessGrowth::Shared::BusinessGrowthRequest request;
        request.RequestId = requestId;
        request.Action = BusinessGrowth::Shared::BusinessAction::StartProject;
        request.Id = nodeId;
        // Taken just before sending, so the request carries the current revision. To send a stale
        // one, fill in a request and use SendRequest.
        request.ExpectedRevision = Business.Capture().Revision;
        request.ExpectedPriceCents = row != nullptr ? row->PriceCents : 0;
        return SendRequest(player, request);
    }
    Outcome SendRequest(const std::string& player, const BusinessGrowth::Shared::BusinessGrowthRequest& request) {
        return Send(player, BusinessGrowth::Shared::BusinessGrowthWire::Command,
                    BusinessGrowth::Shared::BusinessGrowthWire::Schema,
                    BusinessGrowth::Shared::BusinessGrowthJson::Write(request));
    }
    // Queues an accepted plan as a system plan and runs one tick.
    Outcome Commit(const Pellowick::Server::Commands::AuthorityCommandPlan& plan, const std::string& cause = "test") {
        // EXPECT_TRUE does not stop the function, hence the second check before queuing. A refused
        // or empty plan queues nothing, but the tick still runs.
        EXPECT_TRUE(plan.Accepted()) << plan.Detail();
        if (plan.Accepted() && !plan.Events().empty()) {
            Server.Commands().EnqueueSystemPlan(cause, plan);
        }
        return Driver.Tick();
    }
    std::int64_t Cash() const { return Economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary); }

    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    Pellowick::Server::Testing::AuthorityCommandDriver Driver{Server};
    Economy::Server::EconomyAuthorityRuntime Economy;
    // Day 3 (the tree opens), level 2 (the root's level).
    BusinessGrowth::Shared::BusinessContext Context = StoreDay(3, 2);
    // Set to true to give guests the management right too.
    bool ManagingGuest = false;
    Licenses::Server::LicenseAuthorityRuntime Licenses;
    BusinessGrowth::Server::BusinessGrowthAuthority Business;
};

}  // namespace Quorvane::Pellowick::Features::Progression::Testing
