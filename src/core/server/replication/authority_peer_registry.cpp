/*
 * Keeps one heap-allocated record per player id and moves it through the synchronisation states.
 * The registration and handshake calls run every check before they change a record; the raising
 * forms call the Try forms and turn the refusal into an exception. A full synchronisation runs
 * from TryBeginHandshake through BeginSnapshot, MarkWaitingSnapshotAck and MarkWaitingReadyAck to
 * MarkReady, with Transition for other checked steps. Only MarkWaitingSnapshotAck and Transition
 * test the current state; the other steps set theirs from whatever state the peer is in, so their
 * order is up to the caller.
 */
#include "core/server/replication/authority_peer_registry.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Replication {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentOutOfRangeError;
using Foundation::InvalidOperationError;
using Foundation::KeyNotFoundError;
namespace Text = Foundation::Text;

// The last usable generation. Counting stops here instead of wrapping to 0, since a wrapped
// counter would hand out values already used.
constexpr auto MaxGeneration = std::numeric_limits<std::uint32_t>::max();

// Callers pass a refusal other than None. The time is used only in the InvalidTime message. The
// throw after the switch serves the exhausted generation and also keeps the function from
// returning for any other value.
[[noreturn]] void Raise(AuthorityPeerRefusal refusal, double nowSeconds) {
    switch (refusal) {
        case AuthorityPeerRefusal::MissingPlayerId:
            throw ArgumentError("A trusted player id is required.", "playerId");
        case AuthorityPeerRefusal::MissingClientInstanceId:
            throw ArgumentError("A client instance id is required.", "clientInstanceId");
        case AuthorityPeerRefusal::InvalidTime:
            throw ArgumentOutOfRangeError("nowSeconds", nowSeconds, "The time must be finite and not negative.");
        case AuthorityPeerRefusal::InvalidHandshakeId:
            throw ArgumentError("A bounded handshake id is required.", "handshakeId");
        case AuthorityPeerRefusal::PlayerLimitReached:
            throw InvalidOperationError("The authority player limit has been reached.");
        case AuthorityPeerRefusal::SyncGenerationExhausted:
        case AuthorityPeerRefusal::None:
            break;
    }
    throw InvalidOperationError("The peer sync generation space is exhausted.");
}

// Raises before it changes the peer. TryBeginHandshake does its own test instead, because it has
// to report a refusal rather than raise.
void AdvanceGeneration(AuthorityPeer& peer) {
    if (peer.SyncGeneration == MaxGeneration) {
        throw InvalidOperationError("The peer sync generation space is exhausted.");
    }
    ++peer.SyncGeneration;
}

}  // namespace

std::string ToString(AuthorityPeerSyncState state) {
    // Indexed by the enum's numeric value, so the order must follow AuthorityPeerSyncState. A
    // value outside 0 to 7 becomes its number: 8 gives "8".
    static constexpr std::array<std::string_view, 8> Names = {
        "PendingHello", "Validating",      "SendingSnapshot", "WaitingSnapshotAck",
        "CatchingUp",   "WaitingReadyAck", "Ready",           "Expired",
    };
    const auto value = static_cast<std::int32_t>(state);
    return value >= 0 && value < static_cast<std::int32_t>(Names.size()) ? std::string(Names[value])
                                                                         : std::to_string(value);
}

AuthorityPeerRegistry::AuthorityPeerRegistry(std::int32_t maxPlayers) : _maxPlayers(maxPlayers) {
    if (maxPlayers < 1 || maxPlayers > MaximumPlayers) {
        throw ArgumentOutOfRangeError("maxPlayers", maxPlayers, "Supported capacity is one to five players.");
    }
}

// Gives a mutable record from a const method, because the map's unique_ptr does not pass its
// constness on to the record. The public lookups hand it out as const.
AuthorityPeer* AuthorityPeerRegistry::Find(std::string_view playerId) const {
    const auto found = _peers.find(playerId);
    return found == _peers.end() ? nullptr : found->second.get();
}

AuthorityPeer& AuthorityPeerRegistry::Require(std::string_view playerId) const {
    auto* peer = Find(playerId);
    if (peer == nullptr) {
        throw KeyNotFoundError("Unknown peer '" + std::string(playerId) + "'.");
    }
    return *peer;
}

// On false, `peer` is set to null and keeps no earlier value.
bool AuthorityPeerRegistry::TryGet(std::string_view playerId, const AuthorityPeer*& peer) const {
    peer = Find(playerId);
    return peer != nullptr;
}

// Comparing the instance keeps an earlier client instance of the same player from counting as
// ready.
bool AuthorityPeerRegistry::IsReady(std::string_view playerId, std::string_view clientInstanceId) const {
    const auto* peer = Find(playerId);
    return peer != nullptr && peer->State == AuthorityPeerSyncState::Ready &&
           peer->ClientInstanceId == clientInstanceId;
}

// The list is a copy but the records are not: each pointer ends with the removal of its player.
// Adding or removing other players leaves it valid, as every record has its own allocation.
// Expired peers are included.
std::vector<const AuthorityPeer*> AuthorityPeerRegistry::Snapshot() const {
    std::vector<const AuthorityPeer*> peers;
    peers.reserve(_peers.size());
    for (const auto& [playerId, peer] : _peers) {
        peers.push_back(peer.get());
    }
    return peers;
}

// The first failed check decides the refusal, so a blank player id is reported even when the room
// is full as well.
AuthorityPeerRefusal AuthorityPeerRegistry::CheckRegistration(std::string_view playerId,
                                                              std::string_view clientInstanceId,
                                                              double nowSeconds) const {
    if (Text::IsNullOrWhiteSpace(playerId)) {
        return AuthorityPeerRefusal::MissingPlayerId;
    }
    if (Text::IsNullOrWhiteSpace(clientInstanceId)) {
        return AuthorityPeerRefusal::MissingClientInstanceId;
    }
    // NaN compares false with 0, so the finite test is what catches it.
    if (!std::isfinite(nowSeconds) || nowSeconds < 0) {
        return AuthorityPeerRefusal::InvalidTime;
    }
    // The cap applies to new players only. With a limit of 2 and two records, a known player may
    // still refresh while a third is refused. Expired peers hold their place until they are
    // removed.
    if (Find(playerId) == nullptr && Count() >= _maxPlayers) {
        return AuthorityPeerRefusal::PlayerLimitReached;
    }
    return AuthorityPeerRefusal::None;
}

// Checked by CheckRegistration.
AuthorityPeer& AuthorityPeerRegistry::Register(std::string_view playerId, std::string_view clientInstanceId,
                                               double nowSeconds) {
    auto* peer = Find(playerId);
    if (peer == nullptr) {
        auto created = std::make_unique<AuthorityPeer>();
        created->PlayerId = std::string(playerId);
        created->ClientInstanceId = std::string(clientInstanceId);
        // The raw pointer stays valid after the move into the map, since only ownership changes
        // hands and the record stays where it is.
        peer = created.get();
        _peers.emplace(peer->PlayerId, std::move(created));
    } else if (peer->ClientInstanceId != clientInstanceId) {
        // A new client instance starts over, but SyncGeneration is kept. It goes on rising across
        // instances, so a value given to the old instance does not come round again for the new
        // one. HandshakeId and LeaseExempt also stay until the next handshake.
        peer->ClientInstanceId = std::string(clientInstanceId);
        peer->State = AuthorityPeerSyncState::PendingHello;
        peer->AppliedRevision = 0;
        peer->ActiveSnapshotId.clear();
        peer->ActiveSnapshotRevision = 0;
    }
    // For an unchanged instance this is the only field written, so a refresh does not bring an
    // Expired peer back to another state.
    peer->LastSeenAtSeconds = nowSeconds;
    return *peer;
}

const AuthorityPeer& AuthorityPeerRegistry::RegisterOrRefresh(std::string_view playerId,
                                                              std::string_view clientInstanceId, double nowSeconds) {
    AuthorityPeerRefusal refusal = AuthorityPeerRefusal::None;
    const auto* peer = TryRegisterOrRefresh(playerId, clientInstanceId, nowSeconds, refusal);
    if (peer == nullptr) {
        Raise(refusal, nowSeconds);
    }
    return *peer;
}

const AuthorityPeer* AuthorityPeerRegistry::TryRegisterOrRefresh(std::string_view playerId,
                                                                 std::string_view clientInstanceId, double nowSeconds,
                                                                 AuthorityPeerRefusal& refusal) {
    refusal = CheckRegistration(playerId, clientInstanceId, nowSeconds);
    // Null stands for a refusal only; an accepted call yields the record held in the map.
    return refusal == AuthorityPeerRefusal::None ? &Register(playerId, clientInstanceId, nowSeconds) : nullptr;
}

void AuthorityPeerRegistry::BeginHandshake(std::string_view playerId, std::string_view clientInstanceId,
                                           double nowSeconds, bool leaseExempt, std::string_view handshakeId) {
    AuthorityPeerRefusal refusal = AuthorityPeerRefusal::None;
    if (!TryBeginHandshake(playerId, clientInstanceId, nowSeconds, leaseExempt, handshakeId, refusal)) {
        Raise(refusal, nowSeconds);
    }
}

bool AuthorityPeerRegistry::TryBeginHandshake(std::string_view playerId, std::string_view clientInstanceId,
                                              double nowSeconds, bool leaseExempt, std::string_view handshakeId,
                                              AuthorityPeerRefusal& refusal) {
    // The length limit applies to the id actually used. With a blank handshake id, a client
    // instance id of 65 UTF-16 units is refused as InvalidHandshakeId, while 64 units pass. This
    // test comes before the registration checks.
    const std::string_view id = Text::IsNullOrWhiteSpace(handshakeId) ? clientInstanceId : handshakeId;
    refusal = Text::Utf16Length(id) > MaximumHandshakeIdCharacters
                  ? AuthorityPeerRefusal::InvalidHandshakeId
                  : CheckRegistration(playerId, clientInstanceId, nowSeconds);
    if (refusal == AuthorityPeerRefusal::None) {
        const auto* existing = Find(playerId);
        // Tested ahead of Register, so that an exhausted counter leaves the record and its
        // last-seen time untouched. A new player starts at 0 and cannot be exhausted.
        if (existing != nullptr && existing->SyncGeneration == MaxGeneration) {
            refusal = AuthorityPeerRefusal::SyncGenerationExhausted;
        }
    }
    if (refusal != AuthorityPeerRefusal::None) {
        return false;
    }
    // Copied before Register touches the record: a view into the record's own text is still intact
    // here, and a failed allocation leaves the registry as it was.
    std::string stored(id);
    auto& peer = Register(playerId, clientInstanceId, nowSeconds);
    // Cannot overflow after the test above. A player's first handshake gets generation 1.
    ++peer.SyncGeneration;
    peer.HandshakeId = std::move(stored);
    // Register resets these fields only for a new client instance. A reconnect of the same one
    // needs it here: a Ready peer at revision 40 goes back to Validating at revision 0.
    peer.ActiveSnapshotId.clear();
    peer.LeaseExempt = leaseExempt;
    peer.State = AuthorityPeerSyncState::Validating;
    peer.AppliedRevision = 0;
    peer.ActiveSnapshotRevision = 0;
    return true;
}

// All arguments are checked, and the generation is raised, before the snapshot fields change, so a
// call that raises leaves the previous transfer's fields in place.
std::uint32_t AuthorityPeerRegistry::BeginSnapshot(std::string_view playerId, std::string_view snapshotId,
                                                   std::int64_t snapshotRevision, bool advanceSyncGeneration) {
    auto& peer = Require(playerId);
    if (Text::IsNullOrWhiteSpace(snapshotId)) {
        throw ArgumentError("A snapshot id is required.", "snapshotId");
    }
    if (snapshotRevision < 0) {
        throw ArgumentOutOfRangeError("snapshotRevision", snapshotRevision, "A snapshot revision cannot be negative.");
    }
    // With generation 3, passing true returns 4 and makes a ready that carries 3 outdated; passing
    // false returns 3 and keeps it current.
    if (advanceSyncGeneration) {
        AdvanceGeneration(peer);
    }
    peer.ActiveSnapshotId = std::string(snapshotId);
    peer.ActiveSnapshotRevision = snapshotRevision;
    peer.State = AuthorityPeerSyncState::SendingSnapshot;
    return peer.SyncGeneration;
}

// Unlike the methods built on Require, an unknown player raises the same InvalidOperationError as
// a wrong state.
void AuthorityPeerRegistry::MarkWaitingSnapshotAck(std::string_view playerId) {
    auto* peer = Find(playerId);
    if (peer == nullptr || peer->State != AuthorityPeerSyncState::SendingSnapshot) {
        throw InvalidOperationError("Peer is not sending a snapshot.");
    }
    peer->State = AuthorityPeerSyncState::WaitingSnapshotAck;
}

// Takes the revision and the state step as given; only an unknown player raises.
void AuthorityPeerRegistry::MarkWaitingReadyAck(std::string_view playerId, std::int64_t appliedRevision) {
    auto& peer = Require(playerId);
    peer.AppliedRevision = appliedRevision;
    peer.State = AuthorityPeerSyncState::WaitingReadyAck;
}

// Changes the state only if it is the expected one, so a message that arrives late or twice raises
// instead of moving the peer. A Ready peer p expected to be CatchingUp gives "Peer 'p' is Ready,
// expected CatchingUp."
void AuthorityPeerRegistry::Transition(std::string_view playerId, AuthorityPeerSyncState expected,
                                       AuthorityPeerSyncState next) {
    auto& peer = Require(playerId);
    if (peer.State != expected) {
        throw InvalidOperationError("Peer '" + peer.PlayerId + "' is " + ToString(peer.State) + ", expected " +
                                    ToString(expected) + ".");
    }
    peer.State = next;
}

// The instance must be the one on record, so a ready from a replaced client instance is refused.
// No sync generation is passed in, so comparing it belongs before this call.
void AuthorityPeerRegistry::MarkReady(std::string_view playerId, std::string_view clientInstanceId,
                                      std::int64_t appliedRevision) {
    auto* peer = Find(playerId);
    if (peer == nullptr || peer->ClientInstanceId != clientInstanceId) {
        throw InvalidOperationError("Peer identity does not match the active handshake.");
    }
    if (appliedRevision < 0) {
        throw ArgumentOutOfRangeError("appliedRevision", appliedRevision, "An applied revision cannot be negative.");
    }
    // An empty id means that no transfer is under way, so the snapshot id and its revision are
    // reset together.
    peer->ActiveSnapshotId.clear();
    peer->AppliedRevision = appliedRevision;
    peer->State = AuthorityPeerSyncState::Ready;
    peer->ActiveSnapshotRevision = 0;
}

void AuthorityPeerRegistry::MarkSeen(std::string_view playerId, double nowSeconds) {
    // Only the time is updated; an Expired peer stays Expired.
    if (auto* peer = Find(playerId)) {
        peer->LastSeenAtSeconds = nowSeconds;
    }
}

std::vector<std::string> AuthorityPeerRegistry::ExpireLeases(double nowSeconds, double leaseSeconds) {
    if (!std::isfinite(nowSeconds) || nowSeconds < 0) {
        throw ArgumentOutOfRangeError("nowSeconds", nowSeconds, "The time must be finite and not negative.");
    }
    // Written as a negated comparison so that NaN is refused too. An infinite lease passes and
    // expires nobody.
    if (!(leaseSeconds > 0)) {
        throw ArgumentOutOfRangeError("leaseSeconds", leaseSeconds, "The lease must be positive.");
    }
    std::vector<std::string> expired;
    for (auto& [playerId, peer] : _peers) {
        // The comparison is strict: with a lease of 30 and a peer last seen at 100, it is kept at
        // 130 and expires at 130.5. Skipping peers already Expired means each expiry is returned
        // once.
        if (!peer->LeaseExempt && peer->State != AuthorityPeerSyncState::Expired &&
            nowSeconds - peer->LastSeenAtSeconds > leaseSeconds) {
            // The record stays in the map and still counts toward the player cap; only Remove
            // frees the place.
            peer->State = AuthorityPeerSyncState::Expired;
            expired.push_back(playerId);
        }
    }
    return expired;
}

bool AuthorityPeerRegistry::Remove(std::string_view playerId) {
    if (playerId.empty()) {
        return false;
    }
    const auto found = _peers.find(playerId);
    if (found == _peers.end()) {
        return false;
    }
    // Destroys the record, so pointers from TryGet or Snapshot to this player end here. The id is
    // not read after this point, so it may even be a view of the record's own PlayerId.
    _peers.erase(found);
    return true;
}

}  // namespace Quorvane::Pellowick::Server::Replication
