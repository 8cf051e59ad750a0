#pragma once

// The host's admission of live construction previews: the session router relays only the ephemeral states a
// handler admits, so the host admits every well-formed preview sample (schema 1, a payload that decodes, a
// finite yaw within ±100000 degrees, an active sample with definition and area) in its compact canonical form,
// keeping the sender's sequence. Everything else is dropped silently.

#include <memory>

#include "core/server/entry/authority_ephemeral_state_registry.hpp"

namespace Quorvane::Pellowick::Construction::Server {

std::shared_ptr<Pellowick::Server::Entry::IAuthorityEphemeralStateHandler> MakeConstructionPreviewEphemeralHandler();

}  // namespace Quorvane::Pellowick::Construction::Server
