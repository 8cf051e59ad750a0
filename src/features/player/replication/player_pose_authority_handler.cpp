#include "features/player/replication/player_pose_authority_handler.hpp"

#include <cstdint>
#include <optional>

#include "features/player/replication/player_pose_wire_contract.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {

using Networking::Protocol::EphemeralMessage;

PlayerPoseAuthorityHandler::PlayerPoseAuthorityHandler()
    : _codec(std::make_shared<Networking::Protocol::JsonWireCodec>(PlayerPoseWireContract::PayloadDecodeLimitUtf8Bytes,
                                                                   PlayerPoseWireContract::PayloadMaxJsonDepth)) {}

void PlayerPoseAuthorityHandler::Register(Server::Entry::AuthorityServerEntry& server) {
    server.Ephemeral().Register(std::make_shared<PlayerPoseAuthorityHandler>());
}

std::uint16_t PlayerPoseAuthorityHandler::StateTypeId() const { return PlayerPoseWireContract::StateTypeId; }

std::uint16_t PlayerPoseAuthorityHandler::SchemaVersion() const { return PlayerPoseWireContract::SchemaVersion; }

bool PlayerPoseAuthorityHandler::TryCanonicalize(std::string_view, double, const EphemeralMessage& incoming,
                                                 EphemeralMessage& canonical) {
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
    canonical = incoming;
    canonical.Payload = _codec->EncodePayload(*payload);
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Player::Replication
