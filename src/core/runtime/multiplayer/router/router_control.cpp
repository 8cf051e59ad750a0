// The control channel: Hello admission and Reject, Welcome on both sides,
// control receipts with their bounded replay histories, the per-kind checks of
// control messages, control recovery and the removal of players.

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Client::Replication::ClientSyncState;
using Protocol::ControlReceiptMessage;
using Protocol::EphemeralBatchProtocol;
using Protocol::RejectCode;
using Protocol::WireEnvelope;
using Protocol::WireMessageKind;
using RouterRecords::ReceivedControls;
using Server::Replication::AuthorityPeerSyncState;
using Transport::TransportPriority;

namespace {

// HandleReject recognises a removal by comparing the received text with this constant, so the
// authority and the guest must hold the same words. With different texts the guest would still
// fail its session but would not be marked as removed by the authority.
constexpr const char* PlayerRemovedMessage = "room.player_removed";
constexpr const char* UnknownSessionMessage = "The authority holds no session for this device.";
// The least spacing of two unknown-session answers to one device, and how many devices are remembered.
constexpr double UnknownSessionAnswerSeconds = 0.5;
// At this size the map is cleared whole, not entry by entry. A forgotten device can then be
// answered again inside the spacing, at the cost of one extra Reject.
constexpr std::size_t MaxUnknownSessionAnswers = 256;

// A client's receipt for a snapshot message travels with the transfer it answers, at Snapshot priority: past its
// share of the room's send rate the transport sends it on the authority's own budget, as the host sends the chunks
// on the guest's. Without that, a window of chunk receipts waits a token each behind the client's 30 sends a second
// and the host holds the next window and the End until the last of them arrives. The receipts stay bounded by what
// the authority sends (one per message taken, its window at most 8 chunks). Every other receipt, and every receipt
// the authority gives, is Critical.
TransportPriority ClientReceiptPriority(WireMessageKind kind) {
    const bool snapshotMessage = kind == WireMessageKind::SnapshotBegin || kind == WireMessageKind::SnapshotChunk ||
                                 kind == WireMessageKind::SnapshotEnd;
    return snapshotMessage ? TransportPriority::Snapshot : TransportPriority::Critical;
}

std::string RejectCodeName(RejectCode code) {
    switch (code) {
        case RejectCode::Unknown:
            return "Unknown";
        case RejectCode::ProtocolMismatch:
            return "ProtocolMismatch";
        case RejectCode::BuildMismatch:
            return "BuildMismatch";
        case RejectCode::AssetCatalogMismatch:
            return "AssetCatalogMismatch";
        case RejectCode::SessionMismatch:
            return "SessionMismatch";
        case RejectCode::NotAuthorized:
            return "NotAuthorized";
        case RejectCode::NotReady:
            return "NotReady";
        case RejectCode::InvalidPayload:
            return "InvalidPayload";
        case RejectCode::RateLimited:
            return "RateLimited";
        case RejectCode::RoomClosing:
            return "RoomClosing";
    }
    return std::to_string(static_cast<int>(code));
}

// A reason decoded from the wire may have no enumerator, so the number is checked: 0 and 8 are
// refused. A reason added past 7 needs this bound raised, or AcceptServerResync turns its Resync
// away.
bool IsDefinedResyncReason(Protocol::ResyncReason reason) noexcept {
    const auto value = static_cast<std::uint16_t>(reason);
    return value >= 1 && value <= 7;
}

bool IsValidSenderId(const std::string& playerId) {
    return !Foundation::Text::IsNullOrWhiteSpace(playerId) && EphemeralBatchProtocol::IsValidEntityId(playerId);
}

// The client's range has to contain the one version this build speaks, both ends included. If
// CurrentVersion were 4, a Hello for 3 to 5 would pass, while 5 to 6 and 2 to 3 would fail.
bool SupportsCurrentProtocol(const Protocol::HelloMessage& hello) noexcept {
    return hello.MinimumProtocolVersion <= Protocol::WireProtocol::CurrentVersion &&
           hello.MaximumProtocolVersion >= Protocol::WireProtocol::CurrentVersion;
}

}  // namespace

// ---- admission (authority) ---------------------------------------------------------------------------------------

bool MultiplayerSessionRouter::IsValidHelloIdentity(const Protocol::HelloMessage& hello) {
    // The handshake id goes back out in the Welcome, Rejects and receipts. Its UTF-8 is tested
    // before its length is counted, and the length is in UTF-16 units: a character outside the
    // basic plane counts as two toward the maximum.
    return !Foundation::Text::IsNullOrWhiteSpace(hello.HandshakeId) && Foundation::Text::IsValidUtf8(hello.HandshakeId) &&
           Foundation::Text::Utf16Length(hello.HandshakeId) <=
               Server::Replication::AuthorityPeerRegistry::MaximumHandshakeIdCharacters &&
           IsValidSenderId(hello.ClientInstanceId);
}

// HandleHello's early checks as a yes or no, sending nothing and changing nothing; a condition
// added to one belongs in the other. True does not promise admission, because the seat and the
// peer registry can still refuse in HandleHello.
bool MultiplayerSessionRouter::CanAdmitHello(const std::string& trustedPlayerId,
                                             const Protocol::HelloMessage& hello) const {
    return !IsPeerRemoved(trustedPlayerId) && IsValidSenderId(trustedPlayerId) && IsValidHelloIdentity(hello) &&
           SupportsCurrentProtocol(hello) && hello.BuildVersion == _options->BuildVersion &&
           hello.AssetCatalogVersion == _options->AssetCatalogVersion &&
           hello.AssetCatalogHash == _options->AssetCatalogHash;
}

// The first check that fails decides the reject code. Up to the duplicate test nothing of the
// player's current sync is touched, so a bad Hello from a connected player leaves its transfers
// running.
void MultiplayerSessionRouter::HandleHello(const std::string& trustedPlayerId, const Protocol::HelloMessage& hello) {
    if (!IsValidSenderId(trustedPlayerId)) {
        return;
    }
    const std::string& handshakeId = hello.HandshakeId;
    if (IsPeerRemoved(trustedPlayerId)) {
        SendReject(trustedPlayerId, handshakeId, RejectCode::NotAuthorized, PlayerRemovedMessage);
        return;
    }
    if (!IsValidHelloIdentity(hello)) {
        SendReject(trustedPlayerId, handshakeId, RejectCode::InvalidPayload, "Invalid handshake identity.");
        return;
    }
    if (!SupportsCurrentProtocol(hello)) {
        SendReject(trustedPlayerId, handshakeId, RejectCode::ProtocolMismatch, "Protocol versions do not overlap.");
        return;
    }
    if (hello.BuildVersion != _options->BuildVersion) {
        SendReject(trustedPlayerId, handshakeId, RejectCode::BuildMismatch, "Game build versions do not match.");
        return;
    }
    if (hello.AssetCatalogVersion != _options->AssetCatalogVersion ||
        hello.AssetCatalogHash != _options->AssetCatalogHash) {
        SendReject(trustedPlayerId, handshakeId, RejectCode::AssetCatalogMismatch, "Content catalogs do not match.");
        return;
    }
    // A repeat of the Hello that made the current peer only refreshes its last-seen mark. Going on
    // would cancel the transfers under way and begin the handshake again. Both ids must match: a
    // new handshake id or a new client instance starts afresh.
    if (const auto* peer = FindPeer(trustedPlayerId);
        peer != nullptr && peer->HandshakeId == handshakeId && peer->ClientInstanceId == hello.ClientInstanceId) {
        MarkPeerSeen(trustedPlayerId);
        return;
    }
    // The room's seat comes first: a Hello the seats cannot take is refused before anything of the player changes.
    auto* seats = IsLocalPlayer(trustedPlayerId) ? nullptr : RoomSeats();
    if (seats != nullptr && !seats->TryAdmit(trustedPlayerId)) {
        SendReject(trustedPlayerId, handshakeId, RejectCode::NotAuthorized, "Handshake was not authorized.");
        return;
    }
    // Deliveries and transfers of the player's earlier handshake end before the registry starts
    // the new one. Left running, they would go on sending for an abandoned sync, and callbacks
    // such as the one in SendWelcome, which know just the player id, could advance or abort the
    // new sync.
    _outbox.CancelTarget(trustedPlayerId, ReliableDeliveryOwner::Server);
    CancelSnapshotTransfer(trustedPlayerId);
    CancelCatchUpTransfer(trustedPlayerId);
    CancelCommitTransfers(trustedPlayerId);
    _serverHeartbeatDeliveries.erase(trustedPlayerId);
    _peerResponses.erase(trustedPlayerId);
    auto refusal = Server::Replication::AuthorityPeerRefusal::None;
    const bool leaseExempt = IsHost() && IsLocalPlayer(trustedPlayerId);
    if (!_server->TryBeginPeerHandshake(trustedPlayerId, hello.ClientInstanceId, leaseExempt, handshakeId, refusal)) {
        SendReject(trustedPlayerId, handshakeId, RejectCode::NotAuthorized, "Handshake was not authorized.");
        // The seat goes back only if the registry holds no peer for this player. A player whose
        // earlier peer is still registered keeps the seat.
        if (seats != nullptr && FindPeer(trustedPlayerId) == nullptr) {
            seats->Release(trustedPlayerId);
        }
        return;
    }
    const double now = Now();
    _peerControlProgress[trustedPlayerId] = RouterRecords::ControlProgress{now, now, 0};
    SendWelcome(trustedPlayerId);
}

// The client's IsExpectedWelcome compares the handshake id, authority id, build and catalog sent
// here with its own and refuses the message on any difference. After queueing, the sync is driven
// by the delivery result and not by the caller.
void MultiplayerSessionRouter::SendWelcome(const std::string& targetPlayerId) {
    const auto* peer = FindPeer(targetPlayerId);
    if (peer == nullptr) {
        return;
    }
    Protocol::WelcomeMessage welcome;
    welcome.HandshakeId = peer->HandshakeId;
    welcome.SyncGeneration = peer->SyncGeneration;
    welcome.AuthorityPlayerId = _pinnedAuthorityPlayerId;
    welcome.SessionId = _sessionId;
    welcome.AuthorityEpoch = _authorityEpoch;
    welcome.ServerRevision = _server->Commands().Revision();
    welcome.ServerTick = _server->ServerTick();
    welcome.BuildVersion = _options->BuildVersion;
    welcome.AssetCatalogVersion = _options->AssetCatalogVersion;
    welcome.AssetCatalogHash = _options->AssetCatalogHash;
    const bool queued =
        QueueReliableServer(targetPlayerId, Outgoing(WireMessageKind::Welcome, welcome), TransportPriority::Critical,
                            nullptr, [this, targetPlayerId](ReliableDeliveryResult result) {
                                if (result == ReliableDeliveryResult::Succeeded) {
                                    // The snapshot waits for the Welcome's delivery, because the
                                    // client checks later messages against the session and
                                    // generation it brings. The lambda holds its own copy of the
                                    // player id, as it can run after the caller's string is gone.
                                    StartSnapshot(targetPlayerId);
                                } else {
                                    AbortPeerSync(targetPlayerId, "Welcome delivery failed: " + ToString(result) + ".");
                                }
                            });
    if (!queued) {
        AbortPeerSync(targetPlayerId, "Reliable Welcome outbox is full or invalid.");
    }
}

// Returns whether the player counts as removed afterwards. A player already removed gives true
// without a second Reject. An id with no peer is remembered all the same, so a later Hello from it
// is refused.
bool MultiplayerSessionRouter::RemovePeerFromSession(const std::string& playerId) {
    if (!_server || Foundation::Text::IsNullOrWhiteSpace(playerId) || IsLocalPlayer(playerId)) {
        return false;
    }
    if (IsPeerRemoved(playerId)) {
        return true;
    }
    // Remembered before the abort, so whatever the abort sets off already sees the player as
    // removed; AnswerUnknownSession, for one, then stays silent.
    RememberRemovedPeer(playerId);
    std::string handshakeId;
    // Copied before AbortPeerSync, after which the peer may no longer be found. If it stays empty
    // there is no handshake to answer, and no Reject is sent.
    if (const auto* peer = FindPeer(playerId)) {
        handshakeId = peer->HandshakeId;
    }
    AbortPeerSync(playerId, "Removed by authority.");
    if (!handshakeId.empty()) {
        SendReject(playerId, handshakeId, RejectCode::NotAuthorized, PlayerRemovedMessage);
    }
    return true;
}

// The set answers lookups and the queue keeps the order of entry, so both must change together. An
// id already held must not be passed: it would stand twice in the queue, and evicting the first
// copy would drop it from the set too early. RemovePeerFromSession tests for that first.
void MultiplayerSessionRouter::RememberRemovedPeer(const std::string& playerId) {
    // A full set forgets its oldest entry, so a kick is never refused.
    if (_removedPeerOrder.size() >= MaxRemovedPeers) {
        _removedPeers.erase(_removedPeerOrder.front());
        _removedPeerOrder.pop_front();
    }
    _removedPeers.insert(playerId);
    _removedPeerOrder.push_back(playerId);
}

bool MultiplayerSessionRouter::IsPeerRemoved(std::string_view id) const {
    return _removedPeers.find(id) != _removedPeers.end();
}

// ---- Welcome and Reject (client) ---------------------------------------------------------------------------------

bool MultiplayerSessionRouter::IsExpectedWelcome(const std::string& sender,
                                                 const Protocol::WelcomeMessage& welcome) const {
    // The session id must also be one the wire can carry: it goes into every later envelope.
    return welcome.SyncGeneration != 0 && welcome.AuthorityEpoch != 0 &&
           welcome.HandshakeId == _outstandingHandshakeId && welcome.AuthorityPlayerId == sender &&
           sender == _pinnedAuthorityPlayerId && !Foundation::Text::IsNullOrWhiteSpace(welcome.SessionId) &&
           Protocol::WireProtocol::IsValidSessionId(welcome.SessionId) &&
           welcome.BuildVersion == _options->BuildVersion &&
           welcome.AssetCatalogVersion == _options->AssetCatalogVersion &&
           welcome.AssetCatalogHash == _options->AssetCatalogHash &&
           (_expectedGuestSessionId.empty() || _expectedGuestSessionId == welcome.SessionId) &&
           (_expectedGuestAuthorityEpoch == 0 || _expectedGuestAuthorityEpoch == welcome.AuthorityEpoch);
}

void MultiplayerSessionRouter::HandleWelcome(const std::string& sender, const Protocol::WelcomeMessage& welcome) {
    // Another Welcome for the session in force changes nothing, so the generation in use stays.
    // The caller still counts it as accepted and sends a receipt, which lets the authority settle
    // its delivery.
    if (_activeSyncGeneration != 0 && _sessionId == welcome.SessionId) {
        return;
    }
    _sessionId = welcome.SessionId;
    _authorityEpoch = welcome.AuthorityEpoch;
    if (Foundation::Text::IsNullOrWhiteSpace(_localPlayerId)) {
        const std::string transportPlayerId = _clientTransport->LocalPlayerId();
        if (!transportPlayerId.empty()) {
            _localPlayerId = transportPlayerId;
            _options->LocalPlayerId = transportPlayerId;
        }
    }
    _helloPending = false;
    _activeSyncGeneration = welcome.SyncGeneration;
    _replicaRegistry->BindExpectedSession(_sessionId, _authorityEpoch);
    _client->BindAuthority(sender, _sessionId, _authorityEpoch, 0, false);
    MarkAuthorityHeard();
}

void MultiplayerSessionRouter::HandleReject(const Protocol::RejectMessage& reject) {
    // Both flags are written for each Reject, false as well as true, so the reason of an earlier
    // one does not linger. Disconnected is set after FailClientSession so that it stands whatever
    // state that call leaves.
    const bool removed = reject.Message == PlayerRemovedMessage;
    _wasRemovedByAuthority = removed;
    _hasCompatibilityFailure = Protocol::IsCompatibilityFailure(reject.Code);
    FailClientSession("Authority rejected the session (" + RejectCodeName(reject.Code) + "): " + reject.Message);
    if (removed) {
        _sessionState = NetworkSessionState::Disconnected;
    }
}

// ---- seats and unknown sessions -----------------------------------------------------------------------------------

Transport::IWireTransportSeats* MultiplayerSessionRouter::RoomSeats() const {
    // Null without a server and on a transport that has no seats; the callers take null as no
    // seats to manage. The pointer belongs to _externalTransport and is asked for at each use, not
    // kept.
    return _server ? dynamic_cast<Transport::IWireTransportSeats*>(_externalTransport.get()) : nullptr;
}

void MultiplayerSessionRouter::ReleaseSeat(const std::string& playerId) {
    if (auto* seats = RoomSeats(); seats != nullptr && !IsLocalPlayer(playerId)) {
        seats->Release(playerId);
    }
}

void MultiplayerSessionRouter::AnswerArrivals() {
    auto* seats = RoomSeats();
    if (seats == nullptr || !_server->SessionActive()) {
        return;  // an arrival before the session began waits for it
    }
    std::string playerId;
    while (seats->TryTakeArrival(playerId)) {
        if (!IsLocalPlayer(playerId) && FindPeer(playerId) == nullptr) {
            AnswerUnknownSession(playerId);
        }
    }
}

void MultiplayerSessionRouter::AnswerUnknownSession(const std::string& targetPlayerId) {
    // A removed player hears its removal instead (its Reject is on its way, and its Hellos get it again).
    if (!_server || _sessionId.empty() || !IsValidSenderId(targetPlayerId) || IsLocalPlayer(targetPlayerId) ||
        IsPeerRemoved(targetPlayerId)) {
        return;
    }
    const double now = Now();
    // The comparison is strict: a device answered at 10.0 s gets nothing for a message at 10.3 s
    // and is answered again at 10.5 s.
    if (const auto last = _unknownSessionAnsweredAt.find(targetPlayerId);
        last != _unknownSessionAnsweredAt.end() && now - last->second < UnknownSessionAnswerSeconds) {
        return;
    }
    if (_unknownSessionAnsweredAt.size() >= MaxUnknownSessionAnswers) {
        _unknownSessionAnsweredAt.clear();
    }
    _unknownSessionAnsweredAt[targetPlayerId] = now;
    // Once, unreliably: the device's next message is answered again if this one is lost.
    Protocol::RejectMessage reject{"", RejectCode::SessionMismatch, UnknownSessionMessage, true,
                                   _server->Commands().Revision()};
    // SessionMismatch with an empty handshake id marks this Reject as answering no particular
    // Hello, and TakeUnknownSessionAnswer looks for that pair. The Rejects HandleHello sends carry
    // the Hello's own id.
    SendServer(targetPlayerId, Outgoing(WireMessageKind::Reject, reject), TransportPriority::Critical);
}

bool MultiplayerSessionRouter::TakeUnknownSessionAnswer(const WireEnvelope& envelope) {
    // Only a guest that holds a session acts on it; one handshaking already waits for its Welcome or Reject.
    if (IsHost() || _sessionId.empty() || envelope.Kind != WireMessageKind::Reject) {
        return false;
    }
    std::optional<Protocol::RejectMessage> reject;
    if (!TryPayload(envelope, reject) || reject->Code != RejectCode::SessionMismatch || !reject->HandshakeId.empty()) {
        return false;
    }
    FailClientSession("The authority holds no session for this device; a new handshake is needed.");
    return true;
}

// ---- receipts and replay -----------------------------------------------------------------------------------------

void MultiplayerSessionRouter::AcceptControl(ReceivedControls* history, const std::string& sender,
                                             const std::string& handshakeId, const WireEnvelope& envelope,
                                             std::uint32_t generation, bool clientSide) {
    // A history belongs to one handshake. A message of a new one discards the stored receipts and
    // the eviction mark together, so its ids are not measured against those of the handshake
    // before.
    if (history->Handshake != handshakeId) {
        *history = ReceivedControls{handshakeId, 0, {}};
    }
    ControlReceiptMessage receipt{envelope.MessageId, envelope.Kind, handshakeId, generation};
    history->Receipts[envelope.MessageId] = receipt;
    // The first entry by message id leaves, and the mark records how far eviction has gone. With
    // room for two, ids 5, 6 and 7 evict 5 and set the mark to 5. The max serves chunks a client
    // takes again: with the mark at 9, chunk 4 is stored, is at once the lowest entry and goes,
    // and the mark stays 9.
    if (history->Receipts.size() > MaxControlReceiptHistory) {
        const auto oldest = history->Receipts.begin();
        history->EvictedThrough = std::max(history->EvictedThrough, oldest->first);
        history->Receipts.erase(oldest);
    }
    const auto message = Outgoing(WireMessageKind::ControlReceipt, receipt);
    if (clientSide) {
        SendClient(message, ClientReceiptPriority(envelope.Kind));
    } else {
        SendServer(sender, message, TransportPriority::Critical);
    }
}

bool MultiplayerSessionRouter::TryReplayControlReceipt(const ReceivedControls* history, const std::string& sender,
                                                       const std::string& handshakeId, const WireEnvelope& envelope,
                                                       bool clientSide) {
    // True tells the caller that the message was handled before and must not run again; false,
    // that it is to be processed. No history, or one of another handshake, makes the message new.
    if (history == nullptr || history->Handshake != handshakeId) {
        return false;
    }
    const auto stored = history->Receipts.find(envelope.MessageId);
    if (stored != history->Receipts.end()) {
        // The receipt first given is sent again unchanged, as the earlier copy may have been lost.
        // A known id with a different kind is swallowed without a receipt.
        if (stored->second.Kind == envelope.Kind) {
            const auto message = Outgoing(WireMessageKind::ControlReceipt, stored->second);
            if (clientSide) {
                SendClient(message, ClientReceiptPriority(envelope.Kind));
            } else {
                SendServer(sender, message, TransportPriority::Critical);
            }
        }
        return true;
    }
    if (envelope.MessageId <= history->EvictedThrough) {
        // A snapshot has far more chunks than the history holds, so the client takes evicted chunks again.
        return !(clientSide && envelope.Kind == WireMessageKind::SnapshotChunk);
    }
    return false;
}

// ---- control handlers --------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::TryRouteServerControl(const std::string& sender, const WireEnvelope& envelope) {
    // Receipts are not acknowledged themselves; otherwise each would call for another. One counts
    // as progress only if it names the peer's current handshake and the outbox takes it, so a late
    // receipt of an earlier handshake refreshes nothing.
    if (envelope.Kind == WireMessageKind::ControlReceipt) {
        std::optional<ControlReceiptMessage> receipt;
        if (!TryPayload(envelope, receipt)) {
            return;
        }
        const auto* peer = FindPeer(sender);
        if (peer != nullptr && peer->HandshakeId == receipt->HandshakeId &&
            _outbox.HandlePeerReceipt(ResolveServerTransport(sender).get(), sender, *receipt)) {
            MarkPeerSeen(sender);
            MarkPeerControlProgress(sender);
        }
        return;
    }
    std::string handshakeId;
    std::optional<Protocol::HelloMessage> hello;
    // A Hello arrives before its peer exists or in order to replace it, so its own handshake id
    // selects the history. The other kinds go by the registered peer's id and are dropped without
    // a peer.
    if (envelope.Kind == WireMessageKind::Hello) {
        if (!_codec->TryDecodePayload(envelope.Payload, hello).Success() || !CanAdmitHello(sender, *hello)) {
            return;
        }
        handshakeId = hello->HandshakeId;
    } else {
        const auto* peer = FindPeer(sender);
        if (peer == nullptr) {
            return;
        }
        handshakeId = peer->HandshakeId;
    }
    // Looked up with find, so that a sender whose message is then refused gains no history entry;
    // the entry is made at AcceptControl.
    const auto history = _receivedServerControls.find(sender);
    if (TryReplayControlReceipt(history == _receivedServerControls.end() ? nullptr : &history->second, sender,
                                handshakeId, envelope, false)) {
        MarkPeerSeen(sender);
        return;
    }
    bool accepted = false;
    std::uint32_t generation = 0;
    switch (envelope.Kind) {
        case WireMessageKind::Hello: {
            // HandleHello returns nothing, so the registry tells the outcome: accepted means that
            // the peer now stands under this Hello's handshake id. The generation stays 0 in a
            // Hello's receipt.
            HandleHello(sender, *hello);
            const auto* peer = FindPeer(sender);
            accepted = peer != nullptr && peer->HandshakeId == handshakeId;
            break;
        }
        case WireMessageKind::SnapshotAck:
            accepted = AcceptServerSnapshotAck(sender, envelope, generation);
            break;
        case WireMessageKind::Resync:
            accepted = AcceptServerResync(sender, envelope, generation);
            break;
        case WireMessageKind::Ready:
            accepted = AcceptServerReady(sender, envelope, generation);
            break;
        default:
            return;  // sent only by an authority
    }
    // A handler may have aborted the peer; nothing is acknowledged for a player that is gone.
    if (!accepted || FindPeer(sender) == nullptr) {
        return;
    }
    // Acknowledged last, after the handler has run. A message refused above leaves no receipt and
    // no history, so a resend of it is examined anew.
    AcceptControl(&_receivedServerControls[sender], sender, handshakeId, envelope, generation, false);
    MarkPeerSeen(sender);
    MarkPeerControlProgress(sender);
}

// SendingSnapshot is accepted beside WaitingSnapshotAck because the client's ack can arrive while
// receipts for the last snapshot messages are still on their way. Generation, snapshot id and
// revision must match the active snapshot, so an ack for a superseded one is refused.
bool MultiplayerSessionRouter::AcceptServerSnapshotAck(const std::string& sender, const WireEnvelope& envelope,
                                                       std::uint32_t& generation) {
    std::optional<Protocol::SnapshotAckMessage> ack;
    const auto* peer = FindPeer(sender);
    if (!TryPayload(envelope, ack) || peer == nullptr ||
        (peer->State != AuthorityPeerSyncState::SendingSnapshot &&
         peer->State != AuthorityPeerSyncState::WaitingSnapshotAck) ||
        ack->SyncGeneration != peer->SyncGeneration || ack->SnapshotId != peer->ActiveSnapshotId ||
        ack->AppliedRevision != peer->ActiveSnapshotRevision) {
        return false;
    }
    generation = ack->SyncGeneration;
    HandleSnapshotAck(sender, *ack);
    return true;
}

// With the server at revision 40, an AppliedRevision of 41 or -1 is refused, while
// ExpectedRevision only has to be non-negative. Whichever defined reason is given, the answer is a
// whole new snapshot.
bool MultiplayerSessionRouter::AcceptServerResync(const std::string& sender, const WireEnvelope& envelope,
                                                  std::uint32_t& generation) {
    std::optional<Protocol::ResyncMessage> resync;
    const auto* peer = FindPeer(sender);
    if (!TryPayload(envelope, resync) || peer == nullptr || resync->SyncGeneration != peer->SyncGeneration ||
        resync->AppliedRevision < 0 || resync->AppliedRevision > _server->Commands().Revision() ||
        resync->ExpectedRevision < 0 || !IsDefinedResyncReason(resync->Reason)) {
        return false;
    }
    generation = resync->SyncGeneration;
    EnsurePeerControlProgress(sender);
    StartSnapshot(sender);
    return true;
}

// The Ready must fit the peer's state. While catching up, the transfer must have its Ready
// scheduled and the revision must equal its target: with a target of 120, a Ready for 118 gets no
// receipt. While waiting for the acknowledgement, it must equal the revision recorded for the
// peer. Other states refuse it.
bool MultiplayerSessionRouter::AcceptServerReady(const std::string& sender, const WireEnvelope& envelope,
                                                 std::uint32_t& generation) {
    std::optional<Protocol::ReadyMessage> ready;
    const auto* peer = FindPeer(sender);
    if (!TryPayload(envelope, ready) || peer == nullptr || ready->Stage != Protocol::ReadyStage::ClientReady ||
        ready->SyncGeneration != peer->SyncGeneration || ready->AppliedRevision < 0 ||
        ready->AppliedRevision > _server->Commands().Revision()) {
        return false;
    }
    bool expected = false;
    if (peer->State == AuthorityPeerSyncState::CatchingUp) {
        const auto catchUp = _catchUpTransfers.find(sender);
        expected = catchUp != _catchUpTransfers.end() && catchUp->second->ReadyScheduled &&
                   catchUp->second->TargetRevision == ready->AppliedRevision;
    } else if (peer->State == AuthorityPeerSyncState::WaitingReadyAck) {
        expected = peer->AppliedRevision == ready->AppliedRevision;
    }
    if (!expected) {
        return false;
    }
    generation = ready->SyncGeneration;
    HandleClientReady(sender, *ready);
    return true;
}

void MultiplayerSessionRouter::TryRouteClientControl(const Transport::InboundWirePacket& packet,
                                                     const WireEnvelope& envelope) {
    const std::string& sender = packet.TrustedSenderPlayerId();
    if (TryReplayControlReceipt(_receivedClientControls ? &*_receivedClientControls : nullptr, sender,
                                _outstandingHandshakeId, envelope, true)) {
        MarkAuthorityHeard();
        return;
    }
    bool accepted = false;
    std::uint32_t generation = 0;
    switch (envelope.Kind) {
        case WireMessageKind::Welcome: {
            std::optional<Protocol::WelcomeMessage> welcome;
            if (TryPayload(envelope, welcome) && IsExpectedWelcome(sender, *welcome)) {
                HandleWelcome(sender, *welcome);
                generation = welcome->SyncGeneration;
                accepted = true;
            }
            break;
        }
        case WireMessageKind::SnapshotBegin:
            accepted = AcceptClientSnapshotBegin(packet, envelope, generation);
            break;
        case WireMessageKind::SnapshotChunk:
            accepted = AcceptClientSnapshotChunk(packet, envelope, generation);
            break;
        case WireMessageKind::SnapshotEnd:
            accepted = AcceptClientSnapshotEnd(packet, envelope, generation);
            break;
        case WireMessageKind::Ready: {
            std::optional<Protocol::ReadyMessage> ready;
            // The two directions use different stages: the authority expects ClientReady, the
            // client AuthorityAcknowledged. TryEnqueueReady stands last in the condition because
            // it hands the message on and must not run for one that fails a test.
            if (TryPayload(envelope, ready) && ready->Stage == Protocol::ReadyStage::AuthorityAcknowledged &&
                ready->AppliedRevision >= 0 && ready->SyncGeneration == _activeSyncGeneration &&
                _client->TryEnqueueReady(sender, *ready, ReceiveTimestamp(packet))) {
                generation = ready->SyncGeneration;
                accepted = true;
            }
            break;
        }
        case WireMessageKind::GameplayStart: {
            std::optional<Protocol::GameplayStartMessage> start;
            accepted = TryPayload(envelope, start) && HandleGameplayStart(*start);
            break;
        }
        default:
            return;  // sent only by clients
    }
    if (!accepted) {
        return;
    }
    if (!_receivedClientControls) {
        _receivedClientControls.emplace();
    }
    AcceptControl(&*_receivedClientControls, sender, _outstandingHandshakeId, envelope, generation, true);
    MarkAuthorityHeard();
    MarkClientControlProgress();
}

// Dropping the history means that message ids seen earlier are treated as new. Progress starts
// again from now, so time that passed before the reset is not counted against the new attempt.
void MultiplayerSessionRouter::ResetControlRecovery() {
    ResetLatencyReports();
    _clientSessionFailed = false;
    _receivedClientControls.reset();
    ClearCommandDeliveries();
    _clientHeartbeatDelivery.reset();
    const double now = Now();
    _clientControlProgress = RouterRecords::ControlProgress{now, now, 0};
    _lastObservedControlRevision = 0;
    _activeClientSnapshotId.clear();
    _clientSnapshotEndAccepted = false;
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
