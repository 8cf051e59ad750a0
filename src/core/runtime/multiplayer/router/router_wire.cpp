// The router's wire path: message ids, envelopes and packets, the unreliable
// and reliable sends, ingress routing of both halves, the client and server
// outbound flushes, and the transport events.

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Client::Replication::ClientSyncState;
using Foundation::InvalidOperationError;
using Protocol::EphemeralBatchMessage;
using Protocol::WireEnvelope;
using Protocol::WireFlags;
using Protocol::WireMessageKind;
using Server::Commands::AuthorityCommandRejection;
using Server::Replication::AuthorityPeerSyncState;
using Transport::InboundWirePacket;
using Transport::IWireTransport;
using Transport::OutboundWirePacket;
using Transport::TransportEnqueueError;
using Transport::TransportPriority;
using Transport::TransportTarget;
using Transport::WireTransportEvent;
using Transport::WireTransportEventKind;
using Transport::WireTransportState;

namespace {

// Turns outgoing messages into encoded packets, sends them directly or through the reliable
// outbox, and routes received packets to the client half or the server half. An outgoing message
// gets a fresh id and an envelope, is encoded and checked against the transport's budget, and then
// goes to the transport or to _outbox. A received packet is checked for its sender, decoded, and
// in the ordinary case matched against session and epoch before a deduplicator or handler sees it.
// Both halves share _sessionId, _authorityEpoch, _outbox and _lastProtocolError, and delivery
// completions may change session state later. Each flush pumps the outbox before and after it
// queues new work.
constexpr std::uint64_t MaximumRouterMessageId = 0x7FFFFFFFFFFFFFFFULL;
// Seconds without visible commit progress after which a heartbeat ahead of the replica asks for a resync.
constexpr double CommitStallSeconds = 30.0;

// Every field of a router envelope but its payload, written over what `envelope` held (its texts keep their
// capacity).
void WriteEnvelopeHead(WireEnvelope& envelope, std::string_view sessionId, std::uint32_t authorityEpoch,
                       std::uint64_t messageId, WireMessageKind kind) {
    envelope.ProtocolVersion = Protocol::WireProtocol::CurrentVersion;
    envelope.SessionId.assign(sessionId);
    envelope.AuthorityEpoch = authorityEpoch;
    envelope.MessageId = messageId;
    envelope.Kind = kind;
    envelope.TypeId = static_cast<std::uint16_t>(kind);
    // Schema version and flags must stay in step with DecodeEnvelope, which drops an envelope with
    // another schema or with a flag set.
    envelope.SchemaVersion = MultiplayerSessionRouter::MessageSchemaVersion;
    envelope.Flags = WireFlags::None;
}

// The names of the set flags joined by ", " ("None" when none).
std::string FlagsName(WireFlags flags) {
    const auto bits = static_cast<std::uint16_t>(flags);
    if (bits == 0) {
        return "None";
    }
    std::string name;
    // The first name goes in bare and later ones get the separator, so Compressed and Retry
    // together give "Compressed, Retry".
    const auto append = [&name](const char* flag) { name += name.empty() ? flag : std::string(", ") + flag; };
    if (HasFlag(flags, WireFlags::Compressed)) {
        append("Compressed");
    }
    if (HasFlag(flags, WireFlags::Response)) {
        append("Response");
    }
    if (HasFlag(flags, WireFlags::Retry)) {
        append("Retry");
    }
    // A bit above the low three replaces the whole result with the decimal value, dropping the
    // names collected so far: bits 0x9 give "9".
    const auto unknown = static_cast<std::uint16_t>(bits & ~0x7u);
    if (unknown != 0) {
        return std::to_string(bits);
    }
    return name;
}

// Picks the handshake and snapshot kinds that both routing methods pass to their control routes
// instead of the message-id window. ControlReceipt is not among them because each half handles it
// by name.
bool IsControlKind(WireMessageKind kind) noexcept {
    switch (kind) {
        case WireMessageKind::Hello:
        case WireMessageKind::Welcome:
        case WireMessageKind::SnapshotBegin:
        case WireMessageKind::SnapshotChunk:
        case WireMessageKind::SnapshotEnd:
        case WireMessageKind::SnapshotAck:
        case WireMessageKind::Resync:
        case WireMessageKind::Ready:
        case WireMessageKind::GameplayStart:
            return true;
        default:
            return false;
    }
}

// Kinds only an authority sends; the server half never acts on them.
bool IsAuthorityOnlyKind(WireMessageKind kind) noexcept {
    switch (kind) {
        case WireMessageKind::Welcome:
        case WireMessageKind::Reject:
        case WireMessageKind::CommandResult:
        case WireMessageKind::Commit:
        case WireMessageKind::CommitFragment:
        case WireMessageKind::CommitBatch:
        case WireMessageKind::SnapshotBegin:
        case WireMessageKind::SnapshotChunk:
        case WireMessageKind::SnapshotEnd:
        case WireMessageKind::GameplayStart:
        case WireMessageKind::AudioPlayback:
        case WireMessageKind::VisualEffectPlayback:
            return true;
        // Kinds that a client may send end up here, including those that travel both ways, such as
        // Heartbeat, Ephemeral and ControlReceipt.
        default:
            return false;
    }
}

// Kinds the client acts on idempotently (revision order, command sequence,
// heartbeat nonce, handshake id), so a resent copy that fell out of the
// sender window is still taken.
bool IsIdempotentClientKind(WireMessageKind kind) noexcept {
    return kind == WireMessageKind::Reject || kind == WireMessageKind::CommandResult ||
           kind == WireMessageKind::Commit || kind == WireMessageKind::Heartbeat;
}

}  // namespace

// ---- ids, envelopes, packets -------------------------------------------------------------------------------------

std::uint64_t MultiplayerSessionRouter::NextClientMessageId() {
    // Ids are handed out from the counter until it passes the maximum. After 0x7FFFFFFFFFFFFFFF
    // has been returned, the counter stands one above it and the next call throws, so ids never
    // wrap. Zero counts as exhausted too. An id is used up even when the send that asked for it
    // then fails, so gaps are normal.
    if (_nextClientMessageId == 0 || _nextClientMessageId > MaximumRouterMessageId) {
        throw InvalidOperationError("Client message id space is exhausted.");
    }
    return _nextClientMessageId++;
}

// Counts separately from the client ids, so on a host the same number can be in use in both
// directions. An id identifies a message only together with its sender.
std::uint64_t MultiplayerSessionRouter::NextServerMessageId() {
    if (_nextServerMessageId == 0 || _nextServerMessageId > MaximumRouterMessageId) {
        throw InvalidOperationError("Server message id space is exhausted.");
    }
    return _nextServerMessageId++;
}

// Copies the message into a temporary and lets the moving overload build the envelope, so the
// caller's payload stays intact.
WireEnvelope MultiplayerSessionRouter::CreateEnvelope(std::uint64_t messageId, const OutgoingMessage& message,
                                                      bool clientSide) const {
    return CreateEnvelope(messageId, OutgoingMessage{message.Kind, message.Payload, message.ControlGeneration},
                          clientSide);
}

WireEnvelope MultiplayerSessionRouter::CreateEnvelope(std::uint64_t messageId, OutgoingMessage&& message,
                                                      bool clientSide) const {
    // By default the envelope names the session and epoch the router is in now.
    std::string sessionId = _sessionId;
    std::uint32_t epoch = _authorityEpoch;
    // A client that has no session yet can only name the one it expects to join. Without an
    // expected id, the Hello goes out with an empty session and epoch 0, and RouteToServer then
    // skips its session comparison.
    if (clientSide && message.Kind == WireMessageKind::Hello && _sessionId.empty()) {
        sessionId = _expectedGuestSessionId;
        epoch = _expectedGuestSessionId.empty() ? 0 : _expectedGuestAuthorityEpoch;
    }
    return WireEnvelope(std::move(sessionId), epoch, messageId, message.Kind, static_cast<std::uint16_t>(message.Kind),
                        MessageSchemaVersion, WireFlags::None, std::move(message.Payload));
}

// Builds the envelope in the reused member _serverEnvelope instead of a new object. The returned
// reference holds its content only until the next call, so the caller must be finished with it
// before anything else can send a server message.
const WireEnvelope& MultiplayerSessionRouter::ServerEnvelope(std::uint64_t messageId, WireMessageKind kind,
                                                             std::string_view payload) {
    auto& envelope = _serverEnvelope;
    WriteEnvelopeHead(envelope, _sessionId, _authorityEpoch, messageId, kind);
    envelope.Payload.assign(payload);
    return envelope;
}

// Works like ServerEnvelope but in a buffer of its own, so building an ephemeral batch does not
// overwrite a server envelope in use. The batch is encoded straight into the envelope's payload,
// which saves a copy. The next call overwrites the result.
const WireEnvelope& MultiplayerSessionRouter::EphemeralEnvelope(std::uint64_t messageId,
                                                                const EphemeralBatchMessage& batch) {
    auto& envelope = _ephemeralEnvelope;
    _codec->EncodePayloadInto(batch, envelope.Payload);
    WriteEnvelopeHead(envelope, _sessionId, _authorityEpoch, messageId, WireMessageKind::Ephemeral);
    return envelope;
}

// Encodes the envelope and fills `packet` only when the text fits the transport's UTF-8 budget. On
// false, `packet` is untouched. An oversized message is noted in _lastProtocolError, while a
// missing transport is reported by the return value alone.
bool MultiplayerSessionRouter::TryCreatePacket(const std::shared_ptr<IWireTransport>& transport,
                                               const WireEnvelope& envelope, TransportTarget target,
                                               TransportPriority priority, OutboundWirePacket& packet) {
    if (!transport) {
        return false;
    }
    // What goes to the host's own client stays in this process: its commits are written plain when the plain text
    // fits (compressing them took about a third of the host's tick), else as any peer's.
    std::string text;
    if (transport == _serverLoopbackTransport) {
        text = _codec->EncodeUncompressed(envelope);
        if (!_codec->FitsUtf8Budget(text, transport->Limits().SafeMaxWireUtf8Bytes())) {
            text = _codec->Encode(envelope);
        }
    } else {
        text = _codec->Encode(envelope);
    }
    // Covers both branches: a peer's text is measured here for the first time, and so is a
    // loopback text that had to be encoded again. If even that is too long, the message is not
    // sent.
    if (!_codec->FitsUtf8Budget(text, transport->Limits().SafeMaxWireUtf8Bytes())) {
        _lastProtocolError = "Encoded " + Protocol::ToString(envelope.Kind) + " exceeds the safe UTF-8 wire budget.";
        return false;
    }
    packet = OutboundWirePacket(std::move(text), std::move(target), priority, envelope.MessageId, NowMilliseconds());
    return true;
}

// Makes one attempt to hand the packet to the transport. There is no outbox entry behind it, so no
// completion reports what became of the message, and a refusal is the caller's to handle.
bool MultiplayerSessionRouter::EnqueueWire(const std::shared_ptr<IWireTransport>& transport,
                                           const WireEnvelope& envelope, TransportTarget target,
                                           TransportPriority priority) {
    OutboundWirePacket packet;
    if (!TryCreatePacket(transport, envelope, std::move(target), priority, packet)) {
        return false;
    }
    TransportEnqueueError error = TransportEnqueueError::None;
    if (!transport->TryEnqueue(packet, error)) {
        _lastProtocolError =
            "Transport rejected " + Protocol::ToString(envelope.Kind) + ": " + Transport::ToString(error) + ".";
        return false;
    }
    return true;
}

// The host's own player is reached over the loopback, everyone else over the room transport. The
// result can be null, which the senders check before they use it.
std::shared_ptr<IWireTransport> MultiplayerSessionRouter::ResolveServerTransport(
    std::string_view targetPlayerId) const {
    return IsLocalPlayer(targetPlayerId) ? _serverLoopbackTransport : _externalTransport;
}

// Sends once, without the outbox. It fails before taking a message id while no authority is
// pinned, since there is nobody to address.
bool MultiplayerSessionRouter::SendClient(const OutgoingMessage& message, TransportPriority priority) {
    if (_pinnedAuthorityPlayerId.empty()) {
        return false;
    }
    const auto envelope = CreateEnvelope(NextClientMessageId(), message, true);
    return EnqueueWire(_clientTransport, envelope, TransportTarget::TargetedAt(_pinnedAuthorityPlayerId), priority);
}

// Server counterpart of SendClient. The target is checked before an id is taken, and a missing
// transport or an empty player id leaves a note in _lastProtocolError.
bool MultiplayerSessionRouter::SendServer(const std::string& targetPlayerId, const OutgoingMessage& message,
                                          TransportPriority priority) {
    const auto transport = ResolveServerTransport(targetPlayerId);
    if (!transport || targetPlayerId.empty()) {
        _lastProtocolError = "No server transport is available for player '" + targetPlayerId + "'.";
        return false;
    }
    const auto envelope = CreateEnvelope(NextServerMessageId(), message, false);
    return EnqueueWire(transport, envelope, TransportTarget::TargetedAt(targetPlayerId), priority);
}

// Builds the packet like SendClient but leaves it to the outbox, which reports the outcome through
// `completion`. A false return means that nothing was queued, and callers must handle that
// separately from a failed delivery. `tag` is an address by which CancelTag can later find the
// entry.
bool MultiplayerSessionRouter::QueueReliableClient(const OutgoingMessage& message, TransportPriority priority,
                                                   const void* tag, Completion completion) {
    if (_pinnedAuthorityPlayerId.empty()) {
        return false;
    }
    const auto envelope = CreateEnvelope(NextClientMessageId(), message, true);
    OutboundWirePacket packet;
    if (!TryCreatePacket(_clientTransport, envelope, TransportTarget::TargetedAt(_pinnedAuthorityPlayerId), priority,
                         packet)) {
        return false;
    }
    // The entry carries the handshake id and control generation in force at queuing time, so a
    // receipt can be told apart from one that belongs to an earlier handshake.
    return _outbox.TryAdd(ReliableDeliveryOwner::Client, _clientTransport, packet, message.Kind,
                          _pinnedAuthorityPlayerId, tag, std::move(completion), Now(),
                          RequiresControlReceipt(message.Kind), _outstandingHandshakeId, message.ControlGeneration);
}

// Server counterpart of QueueReliableClient. The transport follows from the target player, and
// `sent`, when given, receives a copy of the packet and the envelope head for recognising the same
// commit when it comes back over the loopback.
bool MultiplayerSessionRouter::QueueReliableServer(const std::string& targetPlayerId, const OutgoingMessage& message,
                                                   TransportPriority priority, const void* tag, Completion completion,
                                                   RouterRecords::LocalCommitEcho* sent) {
    const auto transport = ResolveServerTransport(targetPlayerId);
    if (!transport || targetPlayerId.empty()) {
        _lastProtocolError = "No server transport is available for player '" + targetPlayerId + "'.";
        return false;
    }
    // Used up before the outbox takes the packet (its completions may send again).
    const auto& envelope = ServerEnvelope(NextServerMessageId(), message.Kind, message.Payload);
    OutboundWirePacket packet;
    if (!TryCreatePacket(transport, envelope, TransportTarget::Targeted({targetPlayerId}), priority, packet)) {
        return false;
    }
    // Filled before the outbox is asked, because the envelope is a shared buffer that a completion
    // could overwrite. The copy is therefore written even when TryAdd then refuses, and means
    // something only if this method returns true.
    if (sent != nullptr) {
        sent->Packet = packet;
        auto& header = sent->Envelope;
        header.ProtocolVersion = envelope.ProtocolVersion;
        header.SessionId.assign(envelope.SessionId);
        header.AuthorityEpoch = envelope.AuthorityEpoch;
        header.MessageId = envelope.MessageId;
        header.Kind = envelope.Kind;
        header.TypeId = envelope.TypeId;
        header.SchemaVersion = envelope.SchemaVersion;
        header.Flags = envelope.Flags;
        // The payload is left out on purpose of size and reuse: RouteToClient takes an echoed
        // commit from its stored encoding, not from the envelope text.
        header.Payload.clear();
    }
    // A Reject may go to a player who never became a peer. The entry then carries an empty
    // handshake id.
    const auto* peer = FindPeer(targetPlayerId);
    return _outbox.TryAdd(ReliableDeliveryOwner::Server, transport, packet, message.Kind, targetPlayerId, tag,
                          std::move(completion), Now(), RequiresControlReceipt(message.Kind),
                          peer ? peer->HandshakeId : std::string(), message.ControlGeneration);
}

// Queues a control message the client cannot do without. Both a refused queue and a failed
// delivery end the client session, because the handshake or snapshot exchange could not continue
// with a step missing. The completion captures `kind` by value since `message` may be gone when it
// runs.
void MultiplayerSessionRouter::QueueClientControl(const OutgoingMessage& message) {
    const auto kind = message.Kind;
    const bool queued =
        QueueReliableClient(message, TransportPriority::Critical, nullptr, [this, kind](ReliableDeliveryResult result) {
            if (result != ReliableDeliveryResult::Succeeded) {
                FailClientSession(Protocol::ToString(kind) + " delivery failed: " + ToString(result) + ".");
            }
        });
    if (!queued) {
        FailClientSession("Reliable " + Protocol::ToString(kind) + " outbox is full or invalid.");
    }
}

// ---- ingress -----------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::DrainIngress() {
    // One packet object is reused for all three queues. The client queue is emptied first, so a
    // packet that the server half causes to arrive there during this call waits for the next one.
    InboundWirePacket packet;
    while (_clientTransport->TryDequeue(packet)) {
        RouteToClient(packet);
    }
    // A pure client has no server half and stops here. Its room traffic has already been read
    // through _clientTransport.
    if (!_server) {
        return;
    }
    while (_serverLoopbackTransport->TryDequeue(packet)) {
        RouteToServer(packet, true);
    }
    if (_externalTransport) {
        while (_externalTransport->TryDequeue(packet)) {
            RouteToServer(packet, false);
        }
        // Runs after the room queue is empty, so a Hello that was already waiting has been handled
        // before arrivals are answered.
        AnswerArrivals();
    }
}

bool MultiplayerSessionRouter::DecodeEnvelope(const InboundWirePacket& packet, std::optional<WireEnvelope>& envelope,
                                              bool clientSide) {
    // Success of the codec and a filled optional are both required, because callers dereference
    // the envelope without another check.
    const auto result = _codec->TryDecode(packet.WireText(), envelope);
    if (!result.Success() || !envelope) {
        _lastProtocolError = clientSide
                                 ? "Client rejected malformed wire data: " + Protocol::ToString(result.Error()) + "."
                                 : "Authority rejected malformed wire data.";
        return false;
    }
    // The match is exact in both parts. An envelope with a known flag such as Retry is refused
    // just like one with an unknown bit.
    if (envelope->SchemaVersion != MessageSchemaVersion || envelope->Flags != WireFlags::None) {
        _lastProtocolError = std::string(clientSide ? "Client" : "Authority") + " rejected message schema/flags " +
                             std::to_string(envelope->SchemaVersion) + "/" + FlagsName(envelope->Flags) + ".";
        return false;
    }
    return true;
}

void MultiplayerSessionRouter::RouteToClient(const InboundWirePacket& packet) {
    // Once the session has failed, packets are taken off the queue and dropped, so late state
    // cannot revive it.
    if (_clientSessionFailed) {
        return;
    }
    const std::string& sender = packet.TrustedSenderPlayerId();
    // The sender comes from the transport, not from the message text. Without a pinned authority
    // nobody qualifies, and the packet is refused before any decoding work.
    if (_pinnedAuthorityPlayerId.empty() || sender != _pinnedAuthorityPlayerId) {
        _lastProtocolError = "Client rejected state from a non-authority transport sender.";
        return;
    }
    // The host's own commit arrives as the text it was just written from: what that text decodes to is known.
    const RouterRecords::LocalCommitEcho* echoed = MatchLocalCommitEcho(packet);
    std::optional<WireEnvelope> decoded;
    if (echoed == nullptr && !DecodeEnvelope(packet, decoded, true)) {
        return;
    }
    // Exactly one source exists here: the remembered echo, or the envelope decoded above. The
    // reference points into that source and must not outlive it.
    const WireEnvelope& envelope = echoed != nullptr ? echoed->Envelope : *decoded;
    // Ephemeral state leaves before the session, epoch and window checks below, so
    // HandleAuthorityEphemeral receives the envelope with none of them applied.
    if (envelope.Kind == WireMessageKind::Ephemeral) {
        HandleAuthorityEphemeral(packet, envelope);
        return;
    }
    // Under whatever session the authority now has, and past any window of the one it had.
    if (TakeUnknownSessionAnswer(envelope)) {
        return;
    }
    // A receipt for the Hello can arrive before Welcome has given the client a session, so the
    // session is compared only once one is known. The handshake id ties the receipt to the current
    // attempt in either case.
    if (envelope.Kind == WireMessageKind::ControlReceipt) {
        if (!_sessionId.empty() && (envelope.SessionId != _sessionId || envelope.AuthorityEpoch != _authorityEpoch)) {
            return;
        }
        std::optional<Protocol::ControlReceiptMessage> receipt;
        // The order matters: the payload must decode before the handshake id is read, and the
        // authority counts as heard only if the outbox accepts the receipt.
        if (TryPayload(envelope, receipt) && receipt->HandshakeId == _outstandingHandshakeId &&
            _outbox.HandlePeerReceipt(_clientTransport.get(), sender, *receipt)) {
            MarkAuthorityHeard();
        }
        return;
    }
    // Until a Welcome sets the session there is no id to compare, so the handshake id takes that
    // role. Only Welcome and Reject get past this point, and each must answer the outstanding
    // handshake.
    if (_sessionId.empty()) {
        if (envelope.Kind == WireMessageKind::Welcome) {
            std::optional<Protocol::WelcomeMessage> welcome;
            if (!TryPayload(envelope, welcome)) {
                return;
            }
            // A client that started over may still receive the answer to its earlier Hello. Taking
            // it would join a session under the wrong handshake.
            if (welcome->HandshakeId != _outstandingHandshakeId) {
                _lastProtocolError = "Client ignored a Welcome from a stale handshake.";
                return;
            }
        } else if (envelope.Kind == WireMessageKind::Reject) {
            std::optional<Protocol::RejectMessage> reject;
            if (!TryPayload(envelope, reject) || reject->HandshakeId != _outstandingHandshakeId) {
                return;
            }
        } else {
            _lastProtocolError = "Client rejected a non-handshake message before Welcome.";
            return;
        }
    } else if (envelope.SessionId != _sessionId || envelope.AuthorityEpoch != _authorityEpoch) {
        // Id and epoch must both match. With the client at epoch 4, a packet of the same session
        // id at epoch 3 is dropped.
        _lastProtocolError = "Client rejected a packet from a stale session or epoch.";
        return;
    }
    // Control messages do not enter the deduplication window here, so their ids neither fill it
    // nor are refused by it.
    if (IsControlKind(envelope.Kind)) {
        TryRouteClientControl(packet, envelope);
        return;
    }
    // These kinds go to receivers of their own, again without passing the window in this method.
    // What is left falls through to the shared check below.
    switch (envelope.Kind) {
        case WireMessageKind::CommitFragment:
            ReceiveCommitFragment(packet, envelope);
            return;
        case WireMessageKind::CommitBatch:
            ReceiveCommitBatch(packet, envelope);
            return;
        case WireMessageKind::AudioPlayback:
            ReceiveAuthorityAudio(packet, envelope);
            return;
        case WireMessageKind::VisualEffectPlayback:
            ReceiveAuthorityVisualEffect(packet, envelope);
            return;
        default:
            break;
    }
    // A duplicate still inside the window is always dropped. An id too old for the window is taken
    // only for the idempotent kinds, since the window can no longer tell whether it was seen.
    const auto window = _clientDeduplicator.Observe(sender, envelope.MessageId);
    const bool accepted = window == Protocol::MessageWindowResult::Accepted ||
                          (window == Protocol::MessageWindowResult::TooOld && IsIdempotentClientKind(envelope.Kind));
    if (!accepted) {
        return;
    }
    MarkAuthorityHeard();
    _sessionState = NetworkSessionState::Synchronizing;
    switch (envelope.Kind) {
        case WireMessageKind::Reject: {
            std::optional<Protocol::RejectMessage> reject;
            // The handshake check is repeated because the one above runs only while no session is
            // known. In an established session this is the check that stops a stale Reject.
            if (TryPayload(envelope, reject) && reject->HandshakeId == _outstandingHandshakeId) {
                HandleReject(*reject);
            }
            return;
        }
        case WireMessageKind::CommandResult: {
            std::optional<Protocol::CommandResultMessage> result;
            if (!TryPayload(envelope, result)) {
                return;
            }
            // A result for this client instance proves that the command arrived, so its delivery
            // entry has no more work to do. The entry is cancelled before the map lets go of the
            // tag, whose address is the key CancelTag uses. The result itself reaches the client
            // either way.
            if (result->ClientInstanceId == _options->ClientInstanceId) {
                const auto delivery = _commandDeliveries.find(result->CommandSequence);
                if (delivery != _commandDeliveries.end()) {
                    _outbox.CancelTag(delivery->second.get());
                    _commandDeliveries.erase(delivery);
                }
            }
            _client->TryEnqueueCommandResult(sender, *result, ReceiveTimestamp(packet));
            return;
        }
        case WireMessageKind::Commit: {
            // The aliasing shared_ptr points at the Commit member but owns the whole encoding. The
            // commit therefore stays alive as long as the client holds it, without being decoded
            // or copied.
            if (echoed != nullptr) {
                // The client shares the commit this router encoded.
                _client->TryEnqueueCommit(
                    sender, std::shared_ptr<const Protocol::CommitMessage>(echoed->Encoded, &echoed->Encoded->Commit),
                    ReceiveTimestamp(packet));
                // Released only after the pointer above was made from it. `envelope` refers into
                // the echo as well, so nothing may read it after this call.
                ReleaseLocalCommitEcho(echoed);
                return;
            }
            std::optional<Protocol::CommitMessage> commit;
            if (TryPayload(envelope, commit)) {
                _client->TryEnqueueCommit(sender, std::make_shared<const Protocol::CommitMessage>(std::move(*commit)),
                                          ReceiveTimestamp(packet));
            }
            return;
        }
        case WireMessageKind::Heartbeat: {
            std::optional<Protocol::HeartbeatMessage> heartbeat;
            if (!TryPayload(envelope, heartbeat)) {
                return;
            }
            // The response sample is taken from each heartbeat that decodes, before the stall test
            // can return early.
            ReceiveResponseHeartbeat(*heartbeat);
            // A stall counts from when the replica was first seen behind, not from its last commit: after
            // an idle spell a heartbeat may overtake the batch that carries the newest commits.
            const auto& replication = _client->Replication();
            // A replica that is not Ready, or that has reached the announced revision, is not
            // stalled. Clearing the mark makes the next lag start a new count.
            if (replication.State() != ClientSyncState::Ready || heartbeat->Revision <= replication.AppliedRevision()) {
                _commitBehindSinceSeconds.reset();
                return;
            }
            const double now = Now();
            if (!_commitBehindSinceSeconds) {
                _commitBehindSinceSeconds = now;
            }
            // The later of the two times starts the count. With the last commit at 100 s and the
            // lag first seen at 400 s, the resync is due at 430 s, not at once. A commit applied
            // at 420 s moves that to 450 s.
            if (now - std::max(_lastCommitProgressAtSeconds, *_commitBehindSinceSeconds) >= CommitStallSeconds) {
                _client->RequestResync(Protocol::ResyncReason::RevisionGap);
            }
            return;
        }
        default:
            _lastProtocolError = "Client rejected authority message kind " + Protocol::ToString(envelope.Kind) + ".";
            return;
    }
}

void MultiplayerSessionRouter::RouteToServer(const InboundWirePacket& packet, bool fromLoopback) {
    const std::string& sender = packet.TrustedSenderPlayerId();
    // The loopback carries only the host's own client; the room transport never does.
    if (fromLoopback ? !IsLocalPlayer(sender) : (IsLocalPlayer(sender) || sender == _pinnedAuthorityPlayerId)) {
        // Either transport can carry only its own kind of sender: the host's player on the
        // loopback, and on the room transport a player who is neither the host nor the pinned
        // authority.
        _lastProtocolError = fromLoopback ? "Authority rejected a loopback packet from another player."
                                          : "Authority rejected a room packet that claims the host's identity.";
        return;
    }
    // Without an active session packets are drained and dropped before decoding, which is also
    // what happens after the room transport has stopped the simulation.
    if (!_server || !_server->SessionActive()) {
        return;
    }
    std::optional<WireEnvelope> decoded;
    if (!DecodeEnvelope(packet, decoded, false)) {
        return;
    }
    const WireEnvelope& envelope = *decoded;
    // Refused ahead of the peer lookup and the window, so such a message cannot change anything
    // kept for the sender.
    if (IsAuthorityOnlyKind(envelope.Kind)) {
        _lastProtocolError = "Authority rejected client message kind " + Protocol::ToString(envelope.Kind) + ".";
        return;
    }
    // Null until the sender's Hello has made it a peer. The Hello branch reads the old instance
    // and handshake from it before the control route can replace them.
    const auto* peer = FindPeer(sender);
    if (envelope.Kind == WireMessageKind::Hello) {
        std::optional<Protocol::HelloMessage> hello;
        if (!_codec->TryDecodePayload(envelope.Payload, hello).Success()) {
            return;
        }
        // An empty session id marks a first join and is let through. A Hello that names a session
        // must name this one, epoch included.
        if (!envelope.SessionId.empty() &&
            (envelope.SessionId != _sessionId || envelope.AuthorityEpoch != _authorityEpoch)) {
            _lastProtocolError = "Authority rejected a Hello from a stale session or epoch.";
            return;
        }
        // Decided ahead of the reset below, so a Hello that cannot be admitted does not make this
        // method wipe the window and state of a peer already in play.
        if (!CanAdmitHello(sender, *hello)) {
            HandleHello(sender, *hello);
            return;
        }
        // A new player, a restarted client or a new handshake begins afresh. The old window has to
        // go because the sender may use ids again that it has already recorded. A repeated Hello
        // with the same instance and handshake skips this and keeps the state.
        if (peer == nullptr || peer->ClientInstanceId != hello->ClientInstanceId ||
            peer->HandshakeId != hello->HandshakeId) {
            // Recovery is queued only if a known remote peer returns as another instance. The same
            // instance with a new handshake resets its delivery state but is not treated as
            // terminated.
            const bool instanceChanged = peer != nullptr && peer->ClientInstanceId != hello->ClientInstanceId;
            _serverDeduplicator.RemoveSender(sender);
            CancelGameplayStartDelivery(sender);
            RemoveAuthorityEphemeralStates(sender, true);
            if (instanceChanged && !IsLocalPlayer(sender)) {
                _server->QueuePeerTerminationRecovery(sender);
            }
        }
        TryRouteServerControl(sender, envelope);
        return;
    }
    if (envelope.SessionId != _sessionId || envelope.AuthorityEpoch != _authorityEpoch) {
        _lastProtocolError = "Authority rejected a packet from a stale session or epoch.";
        if (peer == nullptr) {
            AnswerUnknownSession(sender);  // a peer's stray packet is only dropped: its session is this one
        }
        return;
    }
    if (peer == nullptr) {
        // Only a Hello makes a player a peer; nothing else may open a window or reach a handler.
        AnswerUnknownSession(sender);
        return;
    }
    // Receipts, progress reports and ephemeral state are dispatched before the window, so their
    // ids are not recorded by it here.
    switch (envelope.Kind) {
        case WireMessageKind::CommitReceipt:
            ReceiveCommitReceipt(sender, envelope);
            return;
        case WireMessageKind::CommitProgress:
            ReceiveCommitProgress(sender, envelope);
            return;
        case WireMessageKind::Ephemeral:
            HandleClientEphemeral(packet, envelope);
            return;
        case WireMessageKind::ControlReceipt:
            TryRouteServerControl(sender, envelope);
            return;
        default:
            break;
    }
    if (IsControlKind(envelope.Kind)) {
        TryRouteServerControl(sender, envelope);
        return;
    }
    // Stricter than the client half: a too-old id is dropped as well as a duplicate, whatever the
    // kind. Acting twice on a Command would be worse than losing a copy.
    if (_serverDeduplicator.Observe(sender, envelope.MessageId) != Protocol::MessageWindowResult::Accepted) {
        return;
    }
    switch (envelope.Kind) {
        case WireMessageKind::Heartbeat: {
            // The peer counts as seen as soon as its heartbeat passes the window, even if the
            // payload then fails to decode.
            MarkPeerSeen(sender);
            std::optional<Protocol::HeartbeatMessage> heartbeat;
            if (TryPayload(envelope, heartbeat)) {
                ReceiveResponseSample(sender, *heartbeat);
            }
            return;
        }
        case WireMessageKind::Command:
            RouteClientCommand(packet, envelope);
            return;
        default:
            _lastProtocolError = "Authority rejected client message kind " + Protocol::ToString(envelope.Kind) + ".";
            return;
    }
}

void MultiplayerSessionRouter::RouteClientCommand(const InboundWirePacket& packet, const WireEnvelope& envelope) {
    const std::string& sender = packet.TrustedSenderPlayerId();
    MarkPeerSeen(sender);
    std::optional<Protocol::CommandMessage> command;
    if (!TryPayload(envelope, command)) {
        return;
    }
    // The ingress number records the order in which commands reached the authority. The receive
    // time is converted from milliseconds to seconds, so 2500 becomes 2.5.
    Server::Commands::AuthorityCommandIngress ingress{sender, *command, NextAuthorityIngressOrder(),
                                                      static_cast<double>(ReceiveTimestamp(packet)) / 1000.0};
    auto rejection = AuthorityCommandRejection::None;
    if (_server->TryEnqueueCommand(ingress, rejection)) {
        return;
    }
    // A full queue is a passing condition, so the client gets no result and its command stays
    // unanswered. When its retry scan sends the command again, the copy has a new message id and
    // passes the window.
    if (rejection == AuthorityCommandRejection::QueueFull) {
        _lastProtocolError = "Authority command ingress is applying backpressure.";
        return;
    }
    // Other rejections are final for this command, so the client is told and need not go on
    // retrying.
    SendCommandEnqueueRejection(sender, *command, rejection);
}

// ---- client flush ------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::FlushClientOutbox() {
    // Pumping first lets finished deliveries leave the outbox before the room checks below count
    // what is in it.
    _outbox.Pump(ReliableDeliveryOwner::Client, Now(), MaxReliableAdmissionsPerPhase);
    // Commands in flight belong to a replica that is no longer in step, so their deliveries are
    // cancelled until it is Ready again.
    if (_client->Replication().State() != ClientSyncState::Ready) {
        ClearCommandDeliveries();
    }
    QueueHello();
    const double now = Now();
    // Limits the scan to one per CommandRetrySeconds, however often the flush runs. Retries come
    // before new commands, so older ones get the remaining room first, at most 16 per scan.
    if (now >= _nextCommandRetryScanAtSeconds) {
        _nextCommandRetryScanAtSeconds = now + CommandRetrySeconds;
        auto& gateway = _client->Commands();
        for (const auto& pending : gateway.GetDueRetries(now, CommandRetrySeconds, CommandMaxSendAttempts, 16)) {
            if (!HasRoomForClientCommand()) {
                break;  // due again at the next scan
            }
            SendClientCommand(pending.Command);
        }
        // A command that has used up its attempts may or may not have been applied. The client
        // asks for a resync instead of guessing.
        if (gateway.HasExhaustedCommand(now, CommandRetrySeconds, CommandMaxSendAttempts)) {
            _client->RequestResync(Protocol::ResyncReason::CommandTimeout);
        }
    }
    Protocol::CommandMessage command;
    // Room must be tested first. TryDequeueCommand takes the command out of the client's queue,
    // and without outbox room it would have nowhere to go.
    while (HasRoomForClientCommand() && _client->TryDequeueCommand(command)) {
        SendClientCommand(command);
    }
    Protocol::SnapshotAckMessage acknowledgement;
    // Control messages skip the room check and may use the part of the outbox that commands leave
    // free.
    while (_client->TryDequeueSnapshotAck(acknowledgement)) {
        QueueClientControl(Outgoing(WireMessageKind::SnapshotAck, acknowledgement));
    }
    Protocol::ReadyMessage ready;
    while (_client->TryDequeueReady(ready)) {
        QueueClientControl(Outgoing(WireMessageKind::Ready, ready));
    }
    Protocol::ResyncMessage resync;
    while (_client->TryDequeueResync(resync)) {
        EnsureClientControlProgress();
        // Read after EnsureClientControlProgress, so the request names the generation in force
        // once that call has done its work.
        resync.SyncGeneration = _activeSyncGeneration;
        QueueClientControl(Outgoing(WireMessageKind::Resync, resync));
    }
    // Gives what was just queued a chance to leave in this flush instead of waiting for the next.
    _outbox.Pump(ReliableDeliveryOwner::Client, Now(), MaxReliableAdmissionsPerPhase);
}

// Commands stop short of the per-target limit by ClientControlReserve, so a burst of them cannot
// keep an acknowledgement or resync out. With a limit of 64 and a reserve of 8, a command is taken
// at a count of 55 but not at 56.
bool MultiplayerSessionRouter::HasRoomForClientCommand() const {
    return _outbox.CountFor(ReliableDeliveryOwner::Client, _pinnedAuthorityPlayerId) <
           ReliableWireOutbox::MaxCountPerTarget - ClientControlReserve;
}

void MultiplayerSessionRouter::QueueHello() {
    // _helloPending says that a Hello is still owed, _helloDeliveryPending that one is already in
    // the outbox. Together they keep a flush from queuing a second copy.
    if (!_helloPending || _helloDeliveryPending || _clientSessionFailed) {
        return;
    }
    Protocol::HelloMessage hello;
    hello.HandshakeId = _outstandingHandshakeId;
    hello.ClientInstanceId = _options->ClientInstanceId;
    hello.BuildVersion = _options->BuildVersion;
    // Minimum and maximum are the same, so the client offers exactly one protocol version.
    hello.MinimumProtocolVersion = Protocol::WireProtocol::CurrentVersion;
    hello.MaximumProtocolVersion = Protocol::WireProtocol::CurrentVersion;
    hello.AssetCatalogVersion = _options->AssetCatalogVersion;
    hello.AssetCatalogHash = _options->AssetCatalogHash;
    // Set before queuing because the completion clears it. Setting it afterwards could overwrite
    // the outcome of a completion that had already run.
    _helloDeliveryPending = true;
    // A copy, since _outstandingHandshakeId may have moved on when the completion runs. The
    // comparison keeps an old Hello's failure from ending the new handshake.
    const std::string handshakeId = _outstandingHandshakeId;
    const bool queued =
        QueueReliableClient(Outgoing(WireMessageKind::Hello, hello), TransportPriority::Critical, nullptr,
                            [this, handshakeId](ReliableDeliveryResult result) {
                                if (handshakeId != _outstandingHandshakeId) {
                                    return;  // a Hello of an earlier handshake
                                }
                                _helloDeliveryPending = false;
                                if (result == ReliableDeliveryResult::Succeeded) {
                                    _helloPending = false;
                                } else {
                                    FailClientSession("Hello delivery failed: " + ToString(result) + ".");
                                }
                            });
    // A refused Hello does not fail the session as other control messages do. _helloPending stays
    // set, so the next flush tries again.
    if (!queued) {
        _helloDeliveryPending = false;
        _lastProtocolError = "Reliable Hello outbox is full or invalid.";
    }
}

void MultiplayerSessionRouter::SendClientCommand(const Protocol::CommandMessage& command) {
    const std::uint64_t sequence = command.CommandSequence;
    // One delivery per sequence at a time. A retry that comes due while the first copy is still in
    // the outbox adds nothing.
    if (_commandDeliveries.contains(sequence)) {
        return;
    }
    // The tag gives this attempt an identity: its address is the key for CancelTag, and the
    // completion compares it with the map. The completion holds a reference too, so the address
    // cannot be reused while it exists.
    auto tag = std::make_shared<RouterRecords::DeliveryTag>();
    // Registered before queuing, because the completion ignores a delivery it does not find in the
    // map.
    _commandDeliveries[sequence] = tag;
    const bool queued = QueueReliableClient(Outgoing(WireMessageKind::Command, command), TransportPriority::Reliable,
                                            tag.get(), [this, sequence, tag](ReliableDeliveryResult result) {
                                                // If command 7 was cancelled and sent again, the map
                                                // holds the second tag. The first attempt's
                                                // completion then finds a mismatch and leaves the
                                                // newer delivery alone.
                                                const auto found = _commandDeliveries.find(sequence);
                                                if (found == _commandDeliveries.end() || found->second != tag) {
                                                    return;
                                                }
                                                _commandDeliveries.erase(found);
                                                if (result == ReliableDeliveryResult::Succeeded) {
                                                    // The gateway learns of the send when delivery
                                                    // succeeds, not when the command is queued.
                                                    _client->Commands().MarkSent(sequence, Now());
                                                } else {
                                                    _client->RequestResync(Protocol::ResyncReason::CommandTimeout);
                                                }
                                            });
    // A command that was dequeued but not accepted would be lost unnoticed, so the client
    // resynchronizes. Erasing by sequence does no harm if the entry is already gone.
    if (!queued) {
        _commandDeliveries.erase(sequence);
        _client->RequestResync(Protocol::ResyncReason::QueueOverflow);
    }
}

void MultiplayerSessionRouter::ClearCommandDeliveries() {
    // Cancels while the map still holds the tags, then drops them all. After this a late
    // completion finds no entry and does nothing, and the same sequences can be sent again.
    for (const auto& [sequence, tag] : _commandDeliveries) {
        _outbox.CancelTag(tag.get());
    }
    _commandDeliveries.clear();
}

// ---- server flush ------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::FlushServerOutbox() {
    // Works in a fixed order: finished deliveries, command results, new commits, then the
    // snapshot, catch-up and commit transfers, and last a pump for what these have queued.
    _outbox.Pump(ReliableDeliveryOwner::Server, Now(), MaxReliableAdmissionsPerPhase);
    auto& commands = _server->Commands();
    Server::Commands::AuthorityCommandResultDispatch dispatch;
    while (commands.TryDequeueResult(dispatch)) {
        // Copied because the completion needs the name after `dispatch` has been filled with the
        // next result.
        const std::string target = dispatch.TargetPlayerId;
        const bool queued = QueueReliableServer(
            target, Outgoing(WireMessageKind::CommandResult, dispatch.Result), TransportPriority::Critical, nullptr,
            [this, target](ReliableDeliveryResult result) {
                if (result != ReliableDeliveryResult::Succeeded) {
                    AbortPeerSync(target, "Command result delivery failed: " + ToString(result) + ".");
                }
            });
        // A peer that misses a result could not settle its command, so a refused queue is treated
        // like a failed delivery and ends the peer's sync.
        if (!queued) {
            AbortPeerSync(target, "Reliable command-result outbox is full or invalid.");
        }
    }
    Protocol::CommitMessage commit;
    // Each commit comes with its payload text as the authority measured it: encoded once for all its peers.
    std::string payload;
    while (commands.TryDequeueCommit(commit, payload)) {
        // Raised while `commit` is still whole, as it is moved away further down. Listeners hear
        // of each commit even when no peer is ready to receive it.
        _authorityCommitPublished->Raise(commit);
        // Copied first (a recovery changes peers); the strings keep their capacity from commit to commit.
        auto& targets = _commitFlushTargets;
        std::size_t count = 0;
        _server->Peers().ForEachPeer([&](const Server::Replication::AuthorityPeer& peer) {
            // Peers still synchronizing, or waiting for a postponed snapshot restart, are left out
            // of direct commit delivery.
            if (peer.State == AuthorityPeerSyncState::Ready && !_deferredSnapshotRestarts.contains(peer.PlayerId)) {
                // The list grows but never shrinks, so only the first `count` names are valid.
                // After a commit for three peers, one for two leaves the third name behind from
                // before.
                if (count == targets.size()) {
                    targets.emplace_back();
                }
                targets[count++] = peer.PlayerId;
            }
        });
        // With no receiver the encoding work is skipped.
        if (count == 0) {
            continue;
        }
        // The commit moves into its encoding, which every peer's state shares.
        const auto encoded = EncodeForPeers(std::move(commit), std::move(payload));
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& target = targets[i];
            // A refusal affects this peer alone. It is sent into recovery, and the loop goes on
            // with the copied names.
            if (!QueueCommitForPeer(target, encoded->Commit, nullptr)) {
                RecoverCommitPeer(target, "Commit backlog exceeded the peer budget.");
            }
        }
    }
    // The transfers run after the commit loop, so they already see the commits queued for each
    // peer in this flush.
    PumpSnapshotTransfers();
    PumpCatchUpTransfers();
    PumpCommitTransfers();
    _outbox.Pump(ReliableDeliveryOwner::Server, Now(), MaxReliableAdmissionsPerPhase);
}

void MultiplayerSessionRouter::SendCommandEnqueueRejection(const std::string& playerId,
                                                           const Protocol::CommandMessage& command,
                                                           AuthorityCommandRejection rejection) {
    // Answers a command that never entered the authority's queue. Client instance and sequence are
    // copied from the command, so the client can match the result to its delivery.
    Protocol::CommandResultMessage result;
    result.ClientInstanceId = command.ClientInstanceId;
    result.CommandSequence = command.CommandSequence;
    result.Status = Protocol::CommandResultStatus::Rejected;
    result.ReasonCode = static_cast<std::uint16_t>(rejection);
    result.Reason = Server::Commands::ToString(rejection);
    // Both revisions are the same because the rejected command changed nothing.
    result.ResultingRevision = _server->Commands().Revision();
    result.CurrentRevision = result.ResultingRevision;
    // As with ordinary results, a rejection that cannot be queued or delivered ends the peer's
    // sync, since its client would otherwise keep an unanswered command.
    const bool queued = QueueReliableServer(
        playerId, Outgoing(WireMessageKind::CommandResult, result), TransportPriority::Critical, nullptr,
        [this, playerId](ReliableDeliveryResult outcome) {
            if (outcome != ReliableDeliveryResult::Succeeded) {
                AbortPeerSync(playerId, "Command rejection delivery failed: " + ToString(outcome) + ".");
            }
        });
    if (!queued) {
        AbortPeerSync(playerId, "Reliable command-rejection outbox is full or invalid.");
    }
}

void MultiplayerSessionRouter::SendReject(const std::string& targetPlayerId, const std::string& handshakeId,
                                          Protocol::RejectCode code, const std::string& message) {
    // A handshake id that is no well-formed text (an unpaired surrogate escape) cannot be written back: the Reject
    // then names no handshake.
    const std::string& named = Foundation::Text::IsValidUtf8(handshakeId) ? handshakeId : std::string();
    // Without a server half there is no revision to report, and 0 stands in its place.
    Protocol::RejectMessage reject{named, code, message, false, _server ? _server->Commands().Revision() : 0};
    // A failed Reject is only noted. The target may never have become a peer, so there need not be
    // any sync to abort.
    const bool queued = QueueReliableServer(
        targetPlayerId, Outgoing(WireMessageKind::Reject, reject), TransportPriority::Critical, nullptr,
        [this, targetPlayerId](ReliableDeliveryResult result) {
            if (result != ReliableDeliveryResult::Succeeded) {
                _lastProtocolError = "Reject delivery to '" + targetPlayerId + "' failed: " + ToString(result) + ".";
            }
        });
    if (!queued) {
        _lastProtocolError = "Reliable Reject outbox for '" + targetPlayerId + "' is full or invalid.";
    }
}

// ---- transport events --------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::DrainTransportEvents() {
    DrainTransportEvents(_clientTransport);
    // The members can point to the same transport. The comparisons ensure that each one is drained
    // once per call, under the first name that holds it.
    if (_serverLoopbackTransport && _serverLoopbackTransport != _clientTransport) {
        DrainTransportEvents(_serverLoopbackTransport);
    }
    if (_externalTransport && _externalTransport != _clientTransport &&
        _externalTransport != _serverLoopbackTransport) {
        DrainTransportEvents(_externalTransport);
    }
}

void MultiplayerSessionRouter::DrainTransportEvents(const std::shared_ptr<IWireTransport>& transport) {
    WireTransportEvent transportEvent;
    while (transport->TryDequeueEvent(transportEvent)) {
        // The last event is kept, and the ephemeral state and the outbox see each event before the
        // session reacts to it. Deliveries on a stopped transport are thus handled ahead of the
        // freeze or failure below.
        _lastTransportEvent = transportEvent;
        ObserveEphemeralTransportEvent(transport.get(), transportEvent);
        _outbox.HandleTransportEvent(transport.get(), transportEvent, Now());
        const auto kind = transportEvent.Kind();
        if (kind == WireTransportEventKind::QueueOverflow || kind == WireTransportEventKind::Faulted) {
            _lastProtocolError = transportEvent.Detail();
        }
        // A Faulted event also reports one refused inbound text; only a transport that is no longer running is lost.
        const bool lost =
            kind == WireTransportEventKind::Stopped ||
            (kind == WireTransportEventKind::Faulted && transport->State() != WireTransportState::Running);
        // Events that leave the transport usable end here, after the outbox has had them.
        if (!lost) {
            continue;
        }
        // Losing the room transport on a host stops the authority, while on a pure client losing
        // its transport fails the client session. A stopped loopback matches neither case and has
        // no further effect here.
        if (_server && transport == _externalTransport) {
            _server->DeactivateSession();
            _lastProtocolError = "The host room transport stopped; authority simulation is frozen.";
            _sessionState = NetworkSessionState::Frozen;
        } else if (!_server && transport == _clientTransport) {
            FailClientSession("The room transport stopped; a new handshake and snapshot are required.");
        }
    }
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
