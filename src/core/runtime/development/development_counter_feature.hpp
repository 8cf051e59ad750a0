#pragma once

// The development room's shared counter, a stand-in feature until real ones
// exist: command 500 {"d":1} adds to the counter on the host, event 500
// {"d":1} adds the same on every replica, snapshot section 510 {"v":7}
// carries the value to a joining guest. A delta that would take the counter
// out of the 64-bit range is rejected (Conflict), and such an event is
// malformed on a replica. Filler text can make snapshots and
// commits as large as a load test needs; a normal session carries none.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Runtime::Development {

constexpr std::uint16_t DevelopmentCounterCommand = 500;
constexpr std::uint16_t DevelopmentCounterEvent = 500;
constexpr std::uint16_t DevelopmentCounterSection = 510;

// The authority's value (host only).
struct DevelopmentCounterAuthority {
    std::int64_t Value = 0;
    std::string Padding;       // carried as "pad" in the snapshot section
    std::string EventPadding;  // carried as "pad" in every counter event
};

// A replica's value, with what it applied since its last snapshot, so an event applied twice, lost or
// reordered shows.
struct DevelopmentCounterReplica {
    std::int64_t Value = 0;
    std::int64_t EventsSinceSnapshot = 0;
    std::int64_t SnapshotsApplied = 0;
    bool RecordAppliedDeltas = false;         // keeps AppliedDeltas (it grows with every event)
    std::vector<std::int64_t> AppliedDeltas;  // in the order applied
};

// The intent that adds `delta` to the counter.
Client::Entry::ClientIntent MakeDevelopmentCounterIntent(std::int64_t delta);
// The command and event payload {"d":delta}, with "pad" when `padding` is not empty.
std::string DevelopmentCounterDeltaPayload(std::int64_t delta, std::string_view padding = {});
// An integer member of a JSON object text; empty when the text or the member is not one.
std::optional<std::int64_t> ReadDevelopmentCounterInteger(std::string_view json, std::string_view member);

// The first 16 hexadecimal digits of the SHA-256 of "counter=<value>": a state hash processes can compare.
std::string DevelopmentCounterStateHash(std::int64_t value);

// The handler and snapshot provider; `counter` must outlive the server.
void ConfigureDevelopmentCounterAuthority(Server::Entry::AuthorityServerEntry& server,
                                          DevelopmentCounterAuthority& counter);
// The event applier and snapshot consumer; `replica` must outlive the registry.
void ConfigureDevelopmentCounterReplica(Client::Replication::ClientReplicaRegistry& registry,
                                        DevelopmentCounterReplica& replica);

}  // namespace Quorvane::Pellowick::Runtime::Development
