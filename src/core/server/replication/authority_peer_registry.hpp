#pragma once

// One record per player in the room: the player's current client instance,
// how far its synchronisation has come and when the host last heard from it.
// The registry enforces the player cap, the checked state steps and the lease.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Server::Replication {

enum class AuthorityPeerSyncState : std::int32_t {
    PendingHello = 0,
    Validating = 1,
    SendingSnapshot = 2,
    WaitingSnapshotAck = 3,
    CatchingUp = 4,
    WaitingReadyAck = 5,
    Ready = 6,
    Expired = 7,
};

// The state's name ("CatchingUp" ...); the number as text for an undefined state.
std::string ToString(AuthorityPeerSyncState state);

struct AuthorityPeer {
    std::string PlayerId;  // the trusted player id; never changes
    std::string ClientInstanceId;
    AuthorityPeerSyncState State = AuthorityPeerSyncState::PendingHello;
    double LastSeenAtSeconds = 0.0;
    std::int64_t AppliedRevision = 0;
    std::string ActiveSnapshotId;  // "" when no transfer is under way
    std::int64_t ActiveSnapshotRevision = 0;
    // Raised by every handshake and snapshot restart; a client's ready must carry the current value.
    std::uint32_t SyncGeneration = 0;
    std::string HandshakeId;   // "" before the first handshake
    bool LeaseExempt = false;  // the host's own player

    friend bool operator==(const AuthorityPeer&, const AuthorityPeer&) = default;
};

// Why a handshake or registration from a peer's hello was refused.
enum class AuthorityPeerRefusal : std::uint8_t {
    None = 0,
    MissingPlayerId = 1,
    MissingClientInstanceId = 2,
    InvalidTime = 3,
    InvalidHandshakeId = 4,
    PlayerLimitReached = 5,
    SyncGenerationExhausted = 6,
};

class AuthorityPeerRegistry {
public:
    static constexpr std::int32_t MaximumPlayers = 5;
    static constexpr std::size_t MaximumHandshakeIdCharacters = 64;

    // Raises ArgumentOutOfRangeError naming "maxPlayers" outside 1 to 5.
    explicit AuthorityPeerRegistry(std::int32_t maxPlayers);
    AuthorityPeerRegistry(const AuthorityPeerRegistry&) = delete;
    AuthorityPeerRegistry& operator=(const AuthorityPeerRegistry&) = delete;

    std::int32_t MaxPlayers() const noexcept { return _maxPlayers; }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(_peers.size()); }

    // Records handed out are the registry's own, live until the player is removed.
    bool TryGet(std::string_view playerId, const AuthorityPeer*& peer) const;
    // The peer exists, is Ready and its client instance is `clientInstanceId`.
    bool IsReady(std::string_view playerId, std::string_view clientInstanceId) const;
    // Every record, in ordinal order of player id.
    std::vector<const AuthorityPeer*> Snapshot() const;
    // `visit` with every record, in the same order, without a copy of the list; `visit` must not add or remove
    // peers (take a Snapshot for that).
    template <class Visit>
    void ForEachPeer(Visit&& visit) const {
        for (const auto& entry : _peers) {
            visit(static_cast<const AuthorityPeer&>(*entry.second));
        }
    }

    // Creates the peer or refreshes its last-seen time; a new client instance
    // resets it to PendingHello. Raises on blank ids, a bad time or a full room.
    const AuthorityPeer& RegisterOrRefresh(std::string_view playerId, std::string_view clientInstanceId,
                                           double nowSeconds);
    // The same without raising: null and the refusal; nothing changes on refusal.
    const AuthorityPeer* TryRegisterOrRefresh(std::string_view playerId, std::string_view clientInstanceId,
                                              double nowSeconds, AuthorityPeerRefusal& refusal);

    // Registers or refreshes the peer and starts a new handshake (Validating,
    // sync generation raised). A blank handshake id means the client instance id.
    void BeginHandshake(std::string_view playerId, std::string_view clientInstanceId, double nowSeconds,
                        bool leaseExempt, std::string_view handshakeId);
    // The same without raising; nothing changes on refusal.
    bool TryBeginHandshake(std::string_view playerId, std::string_view clientInstanceId, double nowSeconds,
                           bool leaseExempt, std::string_view handshakeId, AuthorityPeerRefusal& refusal);

    // Returns the sync generation after the call.
    std::uint32_t BeginSnapshot(std::string_view playerId, std::string_view snapshotId, std::int64_t snapshotRevision,
                                bool advanceSyncGeneration);
    void MarkWaitingSnapshotAck(std::string_view playerId);
    void MarkWaitingReadyAck(std::string_view playerId, std::int64_t appliedRevision);
    void Transition(std::string_view playerId, AuthorityPeerSyncState expected, AuthorityPeerSyncState next);
    void MarkReady(std::string_view playerId, std::string_view clientInstanceId, std::int64_t appliedRevision);
    // Nothing for an unknown player.
    void MarkSeen(std::string_view playerId, double nowSeconds);

    // Marks Expired every peer that is not lease exempt, not expired yet and
    // silent for more than `leaseSeconds`; returns them in ordinal order of player id.
    std::vector<std::string> ExpireLeases(double nowSeconds, double leaseSeconds);

    // False for an empty id or an unknown player.
    bool Remove(std::string_view playerId);

private:
    using PeerMap = std::map<std::string, std::unique_ptr<AuthorityPeer>, Foundation::Text::Utf16OrdinalLess>;

    AuthorityPeer* Find(std::string_view playerId) const;
    AuthorityPeer& Require(std::string_view playerId) const;
    AuthorityPeerRefusal CheckRegistration(std::string_view playerId, std::string_view clientInstanceId,
                                           double nowSeconds) const;
    AuthorityPeer& Register(std::string_view playerId, std::string_view clientInstanceId, double nowSeconds);

    std::int32_t _maxPlayers;
    PeerMap _peers;
};

}  // namespace Quorvane::Pellowick::Server::Replication
