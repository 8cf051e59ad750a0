#pragma once

// Numbers this client's commands and remembers them until they are answered.
// Sequence numbers run from 1 for the life of the gateway, across sessions and
// resynchronisations, and are never reused. The session router marks
// deliveries and asks which commands are due for a resend; the gateway only
// numbers, remembers and counts.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/command_messages.hpp"

namespace Quorvane::Pellowick::Client::Commands {

enum class ClientCommandCompletion : std::int32_t {
    Unknown = 0,
    Accepted = 1,
    Rejected = 2,
    DuplicateAccepted = 3,
};

struct PendingClientCommand {
    Networking::Protocol::CommandMessage Command;
    double LastSentAtSeconds = 0;
    std::int32_t SendAttempt = 0;

    friend bool operator==(const PendingClientCommand&, const PendingClientCommand&) = default;
};

class ClientCommandGateway {
public:
    // Raises ArgumentError on "clientInstanceId" for a blank id and
    // ArgumentOutOfRangeError on "maxPendingCommands" below 1.
    ClientCommandGateway(std::string clientInstanceId, std::int32_t maxPendingCommands);

    const std::string& ClientInstanceId() const noexcept { return _clientInstanceId; }
    std::int32_t PendingCount() const noexcept { return static_cast<std::int32_t>(_pending.size()); }
    std::int32_t MaxPendingCommands() const noexcept { return _maxPendingCommands; }
    std::uint64_t NextSequence() const noexcept { return _nextSequence; }

    // Whether one more command fits beside `reservedCommands` others.
    // Raises ArgumentOutOfRangeError on "reservedCommands" when negative.
    bool CanCreate(std::int32_t reservedCommands) const;

    // Numbers a new command and remembers it unsent. Raises ArgumentOutOfRangeError
    // on "commandTypeId", "schemaVersion" (zeros) and "appliedRevision" (negative),
    // and InvalidOperationError when the pending map is full or the sequence is exhausted.
    Networking::Protocol::CommandMessage Create(std::uint16_t commandTypeId, std::uint16_t schemaVersion,
                                                std::string payload, std::int64_t appliedRevision);

    // Forgets the answered command and says how it ended; Unknown and no command
    // for another client instance or a sequence that is not pending.
    ClientCommandCompletion Complete(const Networking::Protocol::CommandResultMessage& result,
                                     std::optional<Networking::Protocol::CommandMessage>& command);
    ClientCommandCompletion Complete(const Networking::Protocol::CommandResultMessage& result);

    // Records one delivery; false when the sequence is not pending. Raises
    // ArgumentOutOfRangeError on "nowSeconds" when negative or not finite.
    bool MarkSent(std::uint64_t commandSequence, double nowSeconds);

    // Sent commands, in ascending sequence, whose attempts are below `maxAttempts`
    // and whose last delivery is at least `retryAfterSeconds` old; at most
    // `maxResults`. Changes nothing.
    std::vector<PendingClientCommand> GetDueRetries(double nowSeconds, double retryAfterSeconds,
                                                    std::int32_t maxAttempts, std::int32_t maxResults) const;
    // Whether a command has used its attempts and its last delivery is at least
    // `retryAfterSeconds` old.
    bool HasExhaustedCommand(double nowSeconds, double retryAfterSeconds, std::int32_t maxAttempts) const;

    // Both forget every pending command; sequence numbers go on.
    void ResetSessionBoundary() noexcept { _pending.clear(); }
    void ClearPending() noexcept { _pending.clear(); }

private:
    std::string _clientInstanceId;
    std::int32_t _maxPendingCommands;
    std::map<std::uint64_t, PendingClientCommand> _pending;
    std::uint64_t _nextSequence = 1;
};

}  // namespace Quorvane::Pellowick::Client::Commands
