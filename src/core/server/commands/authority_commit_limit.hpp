#pragma once

// Whether a commit of these events stays within the commit limit whatever revision, tick and cause it is sent
// with: the check a feature makes before it queues a plan of its own.

#include <vector>

#include "core/protocol/command_messages.hpp"

namespace Quorvane::Pellowick::Server::Commands {

bool FitsCommitLimit(const std::vector<Networking::Protocol::DomainEventRecord>& events);

}  // namespace Quorvane::Pellowick::Server::Commands
