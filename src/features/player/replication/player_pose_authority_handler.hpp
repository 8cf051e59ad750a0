#pragma once

// The host's admission of player poses (ephemeral state 1000, schema 2). The router relays a client's sample only
// through a registered handler; this one admits a pose whose payload decodes and lies within the protocol bounds
// and rebroadcasts it in the payload's canonical form: only the known members, an invalid filming pose left out.

#include <memory>
#include <string_view>

#include "core/protocol/wire_codec.hpp"
#include "core/server/entry/authority_ephemeral_state_registry.hpp"

namespace Quorvane::Pellowick::Server::Entry {
class AuthorityServerEntry;
}

namespace Quorvane::Pellowick::Features::Player::Replication {

class PlayerPoseAuthorityHandler final : public Server::Entry::IAuthorityEphemeralStateHandler {
public:
    // Decodes with a JsonWireCodec limited to 4,096 bytes and depth 32.
    PlayerPoseAuthorityHandler();

    // Registers a new handler on the authority's ephemeral registry (its errors pass on).
    static void Register(Server::Entry::AuthorityServerEntry& server);

    std::uint16_t StateTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    bool TryCanonicalize(std::string_view trustedSenderPlayerId, double authorityElapsedSeconds,
                         const Networking::Protocol::EphemeralMessage& incoming,
                         Networking::Protocol::EphemeralMessage& canonical) override;

private:
    std::shared_ptr<const Networking::Protocol::IWireCodec> _codec;
};

}  // namespace Quorvane::Pellowick::Features::Player::Replication
