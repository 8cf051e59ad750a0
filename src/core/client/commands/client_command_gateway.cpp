/*
 * Keeps unanswered commands in a map ordered by sequence number, each with the time and count of
 * its deliveries. A command enters through Create with no deliveries, MarkSent stamps each one,
 * GetDueRetries and HasExhaustedCommand read the stamps, and Complete takes the entry out. The
 * gateway has no clock of its own, so callers must pass readings of one and the same clock.
 * Arguments are checked first, so a call refused for them changes nothing.
 */
#include "core/client/commands/client_command_gateway.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Client::Commands {

using Foundation::ArgumentOutOfRangeError;
using Networking::Protocol::CommandMessage;
using Networking::Protocol::CommandResultMessage;
using Networking::Protocol::CommandResultStatus;

namespace {

void CheckNow(double nowSeconds) {
    if (!std::isfinite(nowSeconds) || nowSeconds < 0) {
        throw ArgumentOutOfRangeError("nowSeconds", nowSeconds, "The time must be finite and not negative.");
    }
}

void CheckRetryRule(double retryAfterSeconds, std::int32_t maxAttempts) {
    // Written as a negation so that NaN, for which every comparison is false, is refused too.
    if (!(retryAfterSeconds > 0)) {
        throw ArgumentOutOfRangeError("retryAfterSeconds", retryAfterSeconds, "The retry interval must be above 0.");
    }
    if (maxAttempts < 1) {
        throw ArgumentOutOfRangeError("maxAttempts", maxAttempts, "At least one attempt is required.");
    }
}

ClientCommandCompletion ToCompletion(CommandResultStatus status) noexcept {
    switch (status) {
        case CommandResultStatus::Accepted:
            return ClientCommandCompletion::Accepted;
        case CommandResultStatus::Rejected:
            return ClientCommandCompletion::Rejected;
        case CommandResultStatus::Duplicate:
            return ClientCommandCompletion::DuplicateAccepted;
    }
    // Reached by a status number without a case above, which a cast from a raw value can produce.
    return ClientCommandCompletion::Unknown;
}

}  // namespace

ClientCommandGateway::ClientCommandGateway(std::string clientInstanceId, std::int32_t maxPendingCommands)
    : _clientInstanceId(std::move(clientInstanceId)), _maxPendingCommands(maxPendingCommands) {
    // The parameter has been moved from by now, so the check has to read the member.
    if (Foundation::Text::IsNullOrWhiteSpace(_clientInstanceId)) {
        throw Foundation::ArgumentError("A client instance id is required.", "clientInstanceId");
    }
    if (maxPendingCommands < 1) {
        throw ArgumentOutOfRangeError("maxPendingCommands", maxPendingCommands,
                                      "At least one pending command is required.");
    }
}

bool ClientCommandGateway::CanCreate(std::int32_t reservedCommands) const {
    if (reservedCommands < 0) {
        throw ArgumentOutOfRangeError("reservedCommands", reservedCommands, "The count must not be negative.");
    }
    // The sum is taken in 64 bits so that a large reservation cannot overflow. With a limit of 4
    // and 2 pending, reserving 1 gives 3 < 4 and fits, while reserving 2 gives 4 < 4 and does not.
    return static_cast<std::int64_t>(reservedCommands) + PendingCount() < _maxPendingCommands;
}

CommandMessage ClientCommandGateway::Create(std::uint16_t commandTypeId, std::uint16_t schemaVersion,
                                            std::string payload, std::int64_t appliedRevision) {
    if (commandTypeId == 0) {
        throw ArgumentOutOfRangeError("commandTypeId", commandTypeId, "A command type id must not be 0.");
    }
    if (schemaVersion == 0) {
        throw ArgumentOutOfRangeError("schemaVersion", schemaVersion, "A schema version must not be 0.");
    }
    if (appliedRevision < 0) {
        throw ArgumentOutOfRangeError("appliedRevision", appliedRevision, "A revision must not be negative.");
    }
    if (PendingCount() >= _maxPendingCommands) {
        throw Foundation::InvalidOperationError("The pending client command limit has been reached.");
    }
    // The highest number is never handed out, so the increment below cannot wrap to 0.
    if (_nextSequence == std::numeric_limits<std::uint64_t>::max()) {
        throw Foundation::InvalidOperationError("The command sequence is exhausted; create a new client instance.");
    }
    CommandMessage command{_clientInstanceId, _nextSequence, appliedRevision,
                           commandTypeId,     schemaVersion, std::move(payload)};
    ++_nextSequence;
    // The entry gets its own copy, as the caller needs the command too. Zero attempts keeps it out
    // of GetDueRetries until the first MarkSent.
    _pending.emplace(command.CommandSequence, PendingClientCommand{command, 0, 0});
    return command;
}

ClientCommandCompletion ClientCommandGateway::Complete(const CommandResultMessage& result,
                                                       std::optional<CommandMessage>& command) {
    // Cleared first so that a command left from an earlier call cannot be taken for the answer
    // when the result is Unknown.
    command.reset();
    if (result.ClientInstanceId != _clientInstanceId) {
        return ClientCommandCompletion::Unknown;
    }
    const auto found = _pending.find(result.CommandSequence);
    if (found == _pending.end()) {
        return ClientCommandCompletion::Unknown;
    }
    // Moved out before the erase, which destroys the entry. The entry goes whatever the status, so
    // Unknown with a command set means an answer with an unmapped status.
    command = std::move(found->second.Command);
    _pending.erase(found);
    return ToCompletion(result.Status);
}

ClientCommandCompletion ClientCommandGateway::Complete(const CommandResultMessage& result) {
    std::optional<CommandMessage> command;
    return Complete(result, command);
}

bool ClientCommandGateway::MarkSent(std::uint64_t commandSequence, double nowSeconds) {
    CheckNow(nowSeconds);
    const auto found = _pending.find(commandSequence);
    if (found == _pending.end()) {
        return false;
    }
    found->second.LastSentAtSeconds = nowSeconds;
    // The count stops at its maximum, because signed overflow would be undefined.
    if (found->second.SendAttempt < std::numeric_limits<std::int32_t>::max()) {
        ++found->second.SendAttempt;
    }
    return true;
}

std::vector<PendingClientCommand> ClientCommandGateway::GetDueRetries(double nowSeconds, double retryAfterSeconds,
                                                                      std::int32_t maxAttempts,
                                                                      std::int32_t maxResults) const {
    CheckNow(nowSeconds);
    CheckRetryRule(retryAfterSeconds, maxAttempts);
    if (maxResults < 1) {
        throw ArgumentOutOfRangeError("maxResults", maxResults, "At least one result is required.");
    }
    std::vector<PendingClientCommand> due;
    for (const auto& [sequence, pending] : _pending) {
        if (static_cast<std::int32_t>(due.size()) >= maxResults) {
            break;
        }
        // With 5 attempts and a 1 s interval, a command sent for the fourth time at 3.0 is due at
        // 4.0. After its fifth delivery it is no longer returned here and HasExhaustedCommand
        // takes over.
        if (pending.SendAttempt >= 1 && pending.SendAttempt < maxAttempts &&
            nowSeconds - pending.LastSentAtSeconds >= retryAfterSeconds) {
            due.push_back(pending);
        }
    }
    return due;
}

bool ClientCommandGateway::HasExhaustedCommand(double nowSeconds, double retryAfterSeconds,
                                               std::int32_t maxAttempts) const {
    CheckNow(nowSeconds);
    CheckRetryRule(retryAfterSeconds, maxAttempts);
    for (const auto& [sequence, pending] : _pending) {
        // The last delivery gets the full interval for its answer too. A command never sent has 0
        // attempts and cannot match, since maxAttempts is at least 1.
        if (pending.SendAttempt >= maxAttempts && nowSeconds - pending.LastSentAtSeconds >= retryAfterSeconds) {
            return true;
        }
    }
    return false;
}

}  // namespace Quorvane::Pellowick::Client::Commands
