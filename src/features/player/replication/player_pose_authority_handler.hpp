#pragma once

// The host's admission of player poses (ephemeral state 1000, schema 2). The router relays a client's sample only
// through a registered handler; this one admits a pose whose payload decodes, lies within the protocol bounds and
// is plausible (PlayerPosePlausibility: no further from the player's last admitted pose than the maximum speed
// allows over the host time passed), and rebroadcasts it in the payload's canonical form: only the known members,
// an invalid filming pose left out. A refused sample leaves the player's last admitted pose in place, so the
// router's copy of a player's pose, which host-side "near" checks read, is always the last plausible one.
// A sender names itself in its samples only until one of them has left its own device, and the router keeps only
// a player's newest sample for the next broadcast: a name is therefore carried onto the player's later samples
// until a sample of that player has gone out in a broadcast, so no device misses it for a name refresh.
// Every host composition registers it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/protocol/wire_codec.hpp"
#include "core/server/entry/authority_ephemeral_state_registry.hpp"
#include "features/player/replication/player_pose_plausibility.hpp"
#include "features/player/shared/player_pose_frame.hpp"

namespace Quorvane::Pellowick::Server::Entry {
class AuthorityServerEntry;
}

namespace Quorvane::Pellowick::Networking::Multiplayer {
class MultiplayerSessionRouter;
}

namespace Quorvane::Pellowick::Features::Player::Replication {

class PlayerPoseAuthorityHandler final : public Server::Entry::IAuthorityEphemeralStateHandler,
                                         public Server::Entry::IAuthorityEphemeralBroadcastObserver {
public:
    // Decodes with a JsonWireCodec limited to 4,096 bytes and depth 32.
    PlayerPoseAuthorityHandler();

    // Registers a new handler on the authority's ephemeral registry (its errors pass on).
    static void Register(Server::Entry::AuthorityServerEntry& server);

    // Host: the player's last plausible pose, as the router keeps it for rebroadcast (the sequence, position,
    // angles and sample time of the last pose this handler admitted). False on a guest, for an unknown or removed
    // player, or when no pose handler is registered (the router then relays no pose at all).
    static bool TryGetLastPlausiblePose(const Networking::Multiplayer::MultiplayerSessionRouter& router,
                                        std::string_view playerId, Shared::PlayerPoseFrame& pose);

    std::uint16_t StateTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    bool TryCanonicalize(std::string_view trustedSenderPlayerId, double authorityElapsedSeconds,
                         const Networking::Protocol::EphemeralMessage& incoming,
                         Networking::Protocol::EphemeralMessage& canonical) override;
    // A broadcast sample of a player carries its name to every device: the name is no longer carried.
    void OnCanonicalBroadcastAdmitted(const Networking::Protocol::EphemeralMessage& canonical) override;

private:
    struct UnsentName {
        std::string Name;
        std::uint32_t Sequence = 0;  // of the sample that named the player
    };
    // At most this many players' names wait at once (a host has a handful of players; older entries are dropped).
    static constexpr std::size_t MaxUnsentNames = 64;

    std::shared_ptr<const Networking::Protocol::IWireCodec> _codec;
    PlayerPosePlausibility _plausibility;
    std::unordered_map<std::string, UnsentName> _unsentNames;
};

}  // namespace Quorvane::Pellowick::Features::Player::Replication
