#pragma once

// The records features and the session router exchange with the client entry.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "core/client/commands/client_command_gateway.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/protocol/session_messages.hpp"
#include "core/protocol/snapshot_messages.hpp"

namespace Quorvane::Pellowick::Client::Entry {

// What a feature asks of the authority. Type id and schema version 0 are never
// valid; the entry refuses them on submission.
struct ClientIntent {
    std::uint16_t TypeId = 0;
    std::uint16_t SchemaVersion = 0;
    std::string Payload;

    friend bool operator==(const ClientIntent&, const ClientIntent&) = default;
};

enum class ClientInboundKind : std::int32_t {
    Commit = 0,
    CommandResult = 1,
    SnapshotBegin = 2,
    SnapshotChunk = 3,
    SnapshotEnd = 4,
    Ready = 5,
};

// One message received from the authority, waiting for the next drain.
struct ClientInbound {
    // A commit is shared, never copied: the host's own commits reach its client as the router encoded them.
    using Message = std::variant<std::shared_ptr<const Networking::Protocol::CommitMessage>,
                                 Networking::Protocol::CommandResultMessage,
                                 Networking::Protocol::SnapshotBeginMessage, Networking::Protocol::SnapshotChunkMessage,
                                 Networking::Protocol::SnapshotEndMessage, Networking::Protocol::ReadyMessage>;

    ClientInboundKind Kind = ClientInboundKind::Commit;
    std::string TrustedSender;  // the player id the transport vouches for
    Message Payload;
    std::int64_t Timestamp = 0;  // receive time, monotonic milliseconds

    friend bool operator==(const ClientInbound&, const ClientInbound&) = default;
};

// One of this client's commands answered by the authority.
struct ClientCommandResultNotification {
    Networking::Protocol::CommandMessage Command;
    Networking::Protocol::CommandResultMessage Result;
    Commands::ClientCommandCompletion Completion = Commands::ClientCommandCompletion::Unknown;

    friend bool operator==(const ClientCommandResultNotification&, const ClientCommandResultNotification&) = default;
};

}  // namespace Quorvane::Pellowick::Client::Entry
