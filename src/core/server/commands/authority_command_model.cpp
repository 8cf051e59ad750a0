/*
 * Turns rejection codes and command keys into text, and hashes keys to agree with their equality.
 */
#include "core/server/commands/authority_command_model.hpp"

#include <array>
#include <functional>
#include <string_view>

namespace Quorvane::Pellowick::Server::Commands {

std::string ToString(AuthorityCommandRejection rejection) {
    // Indexed by the code's numeric value, so the order must follow the enum from 0 to 14; a code
    // of 15 prints as "15".
    static constexpr std::array<std::string_view, 15> Names = {
        "None",
        "InvalidEnvelope",
        "PlayerNotReady",
        "RateLimited",
        "UnknownCommandType",
        "UnsupportedSchema",
        "InvalidPayload",
        "PermissionDenied",
        "Conflict",
        "AuthorityFaulted",
        "HandlerFailure",
        "QueueFull",
        "InvalidCommit",
        "CommitWireBudgetExceeded",
        "CommitPayloadLimitExceeded",
    };
    const auto value = static_cast<std::size_t>(rejection);
    return value < Names.size() ? std::string(Names[value]) : std::to_string(value);
}

std::string AuthorityCommandKey::ToString() const {
    return TrustedSenderPlayerId + "/" + ClientInstanceId + "/" + std::to_string(CommandSequence);
}

// Covers the same three fields as equality, so equal keys hash alike. Multiplying before each XOR
// makes the field order matter, so swapping sender and instance normally changes the hash.
std::size_t AuthorityCommandKeyHash::operator()(const AuthorityCommandKey& key) const noexcept {
    const std::hash<std::string_view> text;
    std::size_t hash = text(key.TrustedSenderPlayerId);
    hash = hash * 397 ^ text(key.ClientInstanceId);
    return hash * 397 ^ std::hash<std::uint64_t>{}(key.CommandSequence);
}

}  // namespace Quorvane::Pellowick::Server::Commands
