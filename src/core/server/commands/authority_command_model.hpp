#pragma once

// The vocabulary of the host's command pipeline: how a client command is
// named, what the pipeline receives and hands a handler, the rejection codes
// and the record that routes a command result to its player.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/protocol/command_messages.hpp"

namespace Quorvane::Pellowick::Server::Commands {

namespace Protocol = Networking::Protocol;

// Travels to the client as the ReasonCode of a rejected command result.
enum class AuthorityCommandRejection : std::uint16_t {
    None = 0,
    InvalidEnvelope = 1,
    PlayerNotReady = 2,
    RateLimited = 3,
    UnknownCommandType = 4,
    UnsupportedSchema = 5,
    InvalidPayload = 6,
    PermissionDenied = 7,
    Conflict = 8,
    AuthorityFaulted = 9,
    HandlerFailure = 10,
    QueueFull = 11,
    InvalidCommit = 12,
    CommitWireBudgetExceeded = 13,
    CommitPayloadLimitExceeded = 14,
};

// The code's name ("RateLimited" ...); the number as text for an undefined code.
std::string ToString(AuthorityCommandRejection rejection);

// The reason texts the pipeline itself writes into rejected results; handlers write their own.
struct AuthorityCommandRejectionReasons {
    static constexpr std::string_view OutsideReplayWindow =
        "Command sequence is duplicate or outside the replay window.";
    static constexpr std::string_view PlayerNotReady = "Peer has not completed snapshot/ready flow.";
    static constexpr std::string_view RateLimited = "Per-tick command budget exceeded.";
    static constexpr std::string_view UnknownCommandType = "Unknown command type.";
    static constexpr std::string_view UnsupportedSchema = "Unsupported command schema.";
    static constexpr std::string_view CommitFailed = "Authority commit failed; session must stop.";
    static constexpr std::string_view PublicationFailed = "Authority commit publication failed; session must stop.";
    static constexpr std::string_view HandlerFailure = "Command handler failed.";
    static constexpr std::string_view InvalidCommit = "Command produced an invalid commit.";
    static constexpr std::string_view CommitWireBudgetExceeded = "Command commit exceeds the safe wire budget.";
    static constexpr std::string_view CommitPayloadLimitExceeded =
        "Command commit exceeds the logical transaction byte limit.";
    // With Conflict: the commit action found the state it was planned against changed.
    static constexpr std::string_view StalePlan = "Command was planned against state that has since changed.";
};

// One client command: sender (as vouched for by the transport), client instance and sequence.
struct AuthorityCommandKey {
    std::string TrustedSenderPlayerId;
    std::string ClientInstanceId;
    std::uint64_t CommandSequence = 0;

    // "sender/instance/sequence"
    std::string ToString() const;

    friend bool operator==(const AuthorityCommandKey&, const AuthorityCommandKey&) = default;
};

struct AuthorityCommandKeyHash {
    std::size_t operator()(const AuthorityCommandKey& key) const noexcept;
};

// One received client command, built by the session router.
struct AuthorityCommandIngress {
    std::string TrustedSenderPlayerId;
    Protocol::CommandMessage Command;
    // Strictly increasing per router; commands of one frame run in this order.
    std::int64_t ReceiveOrder = 0;
    double ReceivedAtSeconds = 0.0;

    friend bool operator==(const AuthorityCommandIngress&, const AuthorityCommandIngress&) = default;
};

// What a handler is given besides the payload.
struct AuthorityCommandContext {
    AuthorityCommandKey Key;
    // The revision the client had applied when it sent the command.
    std::int64_t ClientAppliedRevision = 0;
    // The processor's revision when the handler is asked.
    std::int64_t AuthorityRevision = 0;
    std::int64_t ServerTick = 0;
    double ReceivedAtSeconds = 0.0;

    // The acting player; handlers never take it from the payload.
    const std::string& TrustedSenderPlayerId() const noexcept { return Key.TrustedSenderPlayerId; }

    friend bool operator==(const AuthorityCommandContext&, const AuthorityCommandContext&) = default;
};

// A command result and the player it goes to.
struct AuthorityCommandResultDispatch {
    std::string TargetPlayerId;
    Protocol::CommandResultMessage Result;

    friend bool operator==(const AuthorityCommandResultDispatch&, const AuthorityCommandResultDispatch&) = default;
};

}  // namespace Quorvane::Pellowick::Server::Commands
