#pragma once

// The development room's shared counter, a stand-in feature until real ones
// exist: command 500 {"d":1} adds to the counter on the host, event 500
// {"d":1} adds the same on every replica, snapshot section 510 {"v":7}
// carries the value to a joining guest.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "client/entry/client_entry_records.hpp"
#include "client/replication/client_replica_registry.hpp"
#include "server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Runtime::Development {

constexpr std::uint16_t DevelopmentCounterCommand = 500;
constexpr std::uint16_t DevelopmentCounterEvent = 500;
constexpr std::uint16_t DevelopmentCounterSection = 510;

// The authority's value (host only).
struct DevelopmentCounterAuthority {
    std::int64_t Value = 0;
};

// A replica's value.
struct DevelopmentCounterReplica {
    std::int64_t Value = 0;
};

// The intent that adds `delta` to the counter.
Client::Entry::ClientIntent MakeDevelopmentCounterIntent(std::int64_t delta);

// The first 16 hexadecimal digits of the SHA-256 of "counter=<value>": a state hash processes can compare.
std::string DevelopmentCounterStateHash(std::int64_t value);

// The handler and snapshot provider; `counter` must outlive the server.
void ConfigureDevelopmentCounterAuthority(Server::Entry::AuthorityServerEntry& server,
                                          DevelopmentCounterAuthority& counter);
// The event applier and snapshot consumer; `replica` must outlive the registry.
void ConfigureDevelopmentCounterReplica(Client::Replication::ClientReplicaRegistry& registry,
                                        DevelopmentCounterReplica& replica);

}  // namespace Quorvane::Pellowick::Runtime::Development
