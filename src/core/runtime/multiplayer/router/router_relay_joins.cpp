// Join notices of the ephemeral relay. A player's sample sequences are its own device's and start again when it
// rejoins, so every receiver must learn that the states it holds for that player belong to an earlier join. The
// host keeps, beside each player's states, one notice whose sequence is the player's join generation; it goes
// ahead of the player's states in a batch, and a device that sees a player's generation change raises
// EphemeralPlayerRemoved for it before the new states are handed on. When the host drops a player's states (the
// player left or is back under a new handshake) a departure takes the notice's place: a new generation whose
// payload carries "left" (router_relay.cpp), so every device forgets the player at once; a device that does not
// read the member still sees the generation change.

#include <algorithm>

#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Protocol::EphemeralMessage;

namespace {

constexpr const char* JoinNoticePayload = "{}";

}  // namespace

void MultiplayerSessionRouter::EnsureJoinNotice(const std::string& playerId) {
    const EphemeralStateKey key{playerId, JoinNoticeStateTypeId};
    // A departure kept since the player left gives way to the notice of its new join.
    if (const auto stored = _authorityEphemeralStates.find(key);
        stored != _authorityEphemeralStates.end() && stored->second.Payload == JoinNoticePayload) {
        return;
    }
    _authorityEphemeralStates[key] =
        EphemeralMessage{playerId, _nextJoinGeneration++, JoinNoticeStateTypeId, 1, JoinNoticePayload};
    _dirtyAuthorityEphemeral.insert(key);
    _joinNoticeMadeAt[playerId] = Now();
}

std::optional<EphemeralMessage> MultiplayerSessionRouter::JoinNoticeAhead(
    const std::string& playerId, const std::vector<EphemeralStateKey>& taken) const {
    const EphemeralStateKey key{playerId, JoinNoticeStateTypeId};
    const auto stored = _authorityEphemeralStates.find(key);
    if (stored == _authorityEphemeralStates.end() || std::ranges::find(taken, key) != taken.end()) {
        return std::nullopt;
    }
    const auto made = _joinNoticeMadeAt.find(playerId);
    const bool young = made != _joinNoticeMadeAt.end() && Now() - made->second < JoinNoticeRepeatSeconds;
    if (!young && !_dirtyAuthorityEphemeral.contains(key)) {
        return std::nullopt;
    }
    return stored->second;
}

void MultiplayerSessionRouter::ReceiveJoinNotice(const std::string& playerId, std::uint64_t generation) {
    const auto known = _clientJoinGenerations.find(playerId);
    // A player seen before without any notice (its notice lost) counts as an earlier join too.
    const bool changed = known != _clientJoinGenerations.end() ? known->second != generation
                                                               : _clientObservedEphemeralPlayers.contains(playerId);
    if (known == _clientJoinGenerations.end() && _clientJoinGenerations.size() >= MaximumRememberedJoinGenerations) {
        _clientJoinGenerations.erase(_clientJoinGenerations.begin());
    }
    _clientJoinGenerations[playerId] = generation;
    if (changed && !IsLocalPlayer(playerId)) {
        _clientObservedEphemeralPlayers.erase(playerId);
        _ephemeralPlayerRemoved.Raise(playerId);
    }
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
