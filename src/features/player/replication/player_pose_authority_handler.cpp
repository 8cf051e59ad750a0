/*
 * Checks incoming player poses on the host, rewrites them as canonical JSON and keeps a sender's
 * name on later samples until one is broadcast. TryCanonicalize tests type, schema and sequence,
 * then decodes and checks bounds, and asks the plausibility check last because admission changes
 * its state. Only an admitted sample can store a name, and OnCanonicalBroadcastAdmitted removes it
 * once a new enough sample has gone out. TryGetLastPlausiblePose reads the router's stored state
 * instead, so it needs no handler object.
 */
#include "features/player/replication/player_pose_authority_handler.hpp"

#include <cstdint>
#include <optional>

#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {

using Networking::Protocol::EphemeralMessage;

PlayerPoseAuthorityHandler::PlayerPoseAuthorityHandler()
    : _codec(std::make_shared<Networking::Protocol::JsonWireCodec>(PlayerPoseWireContract::PayloadDecodeLimitUtf8Bytes,
                                                                   PlayerPoseWireContract::PayloadMaxJsonDepth)) {}

// Each call makes its own handler, so servers share neither reference poses nor waiting names.
void PlayerPoseAuthorityHandler::Register(Server::Entry::AuthorityServerEntry& server) {
    server.Ephemeral().Register(std::make_shared<PlayerPoseAuthorityHandler>());
}

// Writes `pose` only on success; on false the caller's value is untouched.
bool PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(
    const Networking::Multiplayer::MultiplayerSessionRouter& router, std::string_view playerId,
    Shared::PlayerPoseFrame& pose) {
    // A static method has no _codec, so one with the same limits is built on the first call and
    // reused.
    static const Networking::Protocol::JsonWireCodec codec(PlayerPoseWireContract::PayloadDecodeLimitUtf8Bytes,
                                                           PlayerPoseWireContract::PayloadMaxJsonDepth);
    // Read in place: the state is only parsed here, never kept.
    const EphemeralMessage* state = router.FindAuthorityEphemeralState(playerId, PlayerPoseWireContract::StateTypeId);
    std::optional<PlayerPosePayload> payload;
    // The range test must precede the cast below: 4294967296 cut to 32 bits would become 0.
    if (state == nullptr || state->StateSchemaVersion != PlayerPoseWireContract::SchemaVersion || state->Sequence > UINT32_MAX ||
        !PlayerPosePayload::TryDecode(codec, state->Payload, payload)) {
        return false;
    }
    const auto decoded = payload->ToPose(static_cast<std::uint32_t>(state->Sequence));
    if (!PlayerPoseWireContract::IsWithinProtocolBounds(decoded)) {
        return false;
    }
    pose = decoded;
    return true;
}

std::uint16_t PlayerPoseAuthorityHandler::StateTypeId() const { return PlayerPoseWireContract::StateTypeId; }

std::uint16_t PlayerPoseAuthorityHandler::SchemaVersion() const { return PlayerPoseWireContract::SchemaVersion; }

// Writes `canonical` only on success, and a refused sample leaves the waiting names as they were.
bool PlayerPoseAuthorityHandler::TryCanonicalize(std::string_view trustedSenderPlayerId, double authorityElapsedSeconds,
                                                 const EphemeralMessage& incoming, EphemeralMessage& canonical) {
    if (incoming.StateTypeId != StateTypeId() || incoming.StateSchemaVersion != SchemaVersion() ||
        incoming.Sequence > UINT32_MAX) {
        return false;
    }
    std::optional<PlayerPosePayload> payload;
    if (!PlayerPosePayload::TryDecode(*_codec, incoming.Payload, payload) ||
        !PlayerPoseWireContract::IsWithinProtocolBounds(
            payload->ToPose(static_cast<std::uint32_t>(incoming.Sequence)))) {
        return false;
    }
    if (payload->Filming && !payload->ValidFilming()) {
        payload->Filming.reset();
    }
    const auto sequence = static_cast<std::uint32_t>(incoming.Sequence);
    // Noted before a carried name is filled in. Otherwise carrying would count as naming and move
    // the stored sequence forward, from 7 to 8 say, and a broadcast of sample 7 would no longer
    // clear the name.
    const bool named = payload->DisplayName.has_value();
    const auto unsent = _unsentNames.find(std::string(trustedSenderPlayerId));
    if (!named && unsent != _unsentNames.end() &&
        Shared::PlayerPoseFrame::IsSequenceNewer(sequence, unsent->second.Sequence)) {
        payload->DisplayName = unsent->second.Name;
    }
    // Encoded before TryAdmit, so that an error here cannot leave behind a reference pose that was
    // not relayed.
    std::string canonicalPayload = _codec->EncodePayload(*payload);
    // Last, so that only an admitted pose becomes the player's reference.
    if (!_plausibility.TryAdmit(trustedSenderPlayerId, authorityElapsedSeconds,
                                {payload->PositionX, payload->PositionY, payload->PositionZ})) {
        return false;
    }
    if (named) {
        // A player who already has an entry just overwrites it. When 64 names wait, a 65th
        // player's name first drops them all.
        if (unsent == _unsentNames.end() && _unsentNames.size() >= MaxUnsentNames) {
            _unsentNames.clear();
        }
        _unsentNames[std::string(trustedSenderPlayerId)] = {*payload->DisplayName, sequence};
    }
    canonical = incoming;
    canonical.Payload = std::move(canonicalPayload);
    return true;
}

// With a name stored at sequence 100, a broadcast of 50 leaves it waiting and one of 101 clears
// it.
void PlayerPoseAuthorityHandler::OnCanonicalBroadcastAdmitted(const EphemeralMessage& canonical) {
    const auto unsent = _unsentNames.find(canonical.EntityId);
    if (unsent == _unsentNames.end() || canonical.Sequence > UINT32_MAX) {
        return;
    }
    const auto sequence = static_cast<std::uint32_t>(canonical.Sequence);
    // Every sample from the named one on carries the name, so any of them going out delivers it.
    if (sequence == unsent->second.Sequence ||
        Shared::PlayerPoseFrame::IsSequenceNewer(sequence, unsent->second.Sequence)) {
        _unsentNames.erase(unsent);
    }
}

}  // namespace Quorvane::Pellowick::Features::Player::Replication
