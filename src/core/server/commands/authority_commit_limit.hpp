#pragma once

// The checks a feature makes before it queues a plan of its own: whether a commit of these events stays within the
// commit limit whatever revision, tick and cause it is sent with, and whether the processor has room for one more
// system plan beside what other features have queued.

#include <cstdint>
#include <vector>

#include "core/protocol/command_messages.hpp"

namespace Quorvane::Pellowick::Server::Commands {

class AuthorityCommandProcessor;

bool FitsCommitLimit(const std::vector<Networking::Protocol::DomainEventRecord>& events);

// A commit without events and with the largest revisions, tick, sequence and cause any commit carries: the commit
// FitsCommitLimit measures events against.
Networking::Protocol::CommitMessage LargestEmptyCommit();

// Bytes kept free in the system plan queue beyond one largest commit, for the plan's cause id and bookkeeping.
inline constexpr std::int32_t SystemPlanCauseAndBookkeepingUtf8Bytes = 1024;

// Not faulted, room to publish, and room in the system plan queue for one more plan of the largest commit with its
// cause: a feature that plans on every step against the state it reads (its commit refusing a plan that went stale)
// queues its next plan beside other features' plans when this holds, and never makes EnqueueSystemPlan refuse it.
bool HasRoomForSystemPlan(const AuthorityCommandProcessor& commands) noexcept;

}  // namespace Quorvane::Pellowick::Server::Commands
