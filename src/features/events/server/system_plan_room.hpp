#pragma once

// Whether a host tick may queue one more system plan of its own beside what other features have queued. The
// begging, combat and traffic ticks keep their clocks on every step and plan against the state they read; their
// commits refuse a plan that went stale, so another feature's queued plan need not hold them back.

#include <cstdint>

#include "core/server/commands/authority_command_processor.hpp"

namespace Quorvane::Pellowick::Features::Events::Server {

// Not faulted, room to publish, and room in the queue for one more plan of the largest commit (with its cause).
inline bool HasRoomForSystemPlan(
    const ::Quorvane::Pellowick::Server::Commands::AuthorityCommandProcessor& commands) noexcept {
    using Limits = ::Quorvane::Pellowick::Server::Commands::AuthorityCommandProcessorLimits;
    constexpr std::int32_t CauseAndBookkeepingBytes = 1024;
    const auto& limits = commands.Limits();
    return !commands.IsFaulted() && commands.HasPublicationCapacity() &&
           commands.QueuedSystemPlanCount() < limits.MaxSystemPlans() &&
           limits.MaxSystemPlanUtf8Bytes() - commands.QueuedSystemPlanUtf8Bytes() >=
               Limits::MinimumSystemPlanUtf8Bytes + CauseAndBookkeepingBytes;
}

}  // namespace Quorvane::Pellowick::Features::Events::Server
