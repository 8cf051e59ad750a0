#pragma once

// A real authority server driven a tick at a time, with helpers to read what a tick published.

#include <gtest/gtest.h>

#include <optional>

#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/progression/testing/commit_events_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Testing {

namespace Protocol = Networking::Protocol;
using Outcome = Pellowick::Server::Testing::AuthorityCommandOutcome;

using Progression::Testing::EventPayload;
using Progression::Testing::EventTypes;

// Limits that admit `systemPlans` queued system plans.
inline Pellowick::Server::Commands::AuthorityCommandProcessorLimits SystemPlanLimits(std::int32_t systemPlans) {
    return {512, 524288, 16, 64, 128, 64, 128, 4194304, 512, systemPlans, 4194304};
}

struct GuidanceServer {
    explicit GuidanceServer(std::optional<Pellowick::Server::Commands::AuthorityCommandProcessorLimits> limits =
                                std::nullopt)
        : Server(limits, 4, 15.0, 2048, 4194304) {
        Driver.Ready("host");
        Driver.Ready("guest");
    }

    Pellowick::Server::Entry::AuthorityServerEntry Server;
    Pellowick::Server::Testing::AuthorityCommandDriver Driver{Server};
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Testing
