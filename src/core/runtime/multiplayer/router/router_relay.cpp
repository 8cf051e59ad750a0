// The ephemeral state relay: fast-changing samples (poses and the like) that
// need no history. A client keeps the latest unsent sample per state type and
// sends small batches to the authority; the authority admits each through the
// state type's handler, keeps the latest canonical state per player and type,
// adds states its own systems publish, and rebroadcasts changed states to every
// Ready client. Nothing is retried: a lost sample is replaced by the next one.

#include <algorithm>
#include <limits>

#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "core/protocol/wire_protocol.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Protocol::EphemeralBatchMessage;
using Protocol::EphemeralBatchProtocol;
using Protocol::EphemeralBatchValidationError;
using Protocol::EphemeralMessage;
using Protocol::WireEnvelope;
using Protocol::WireMessageKind;
using Server::Replication::AuthorityPeerSyncState;
using Transport::IWireTransport;
using Transport::TransportTarget;
using Transport::WireTransportEventKind;

namespace {

// Put before the entity id in a map key, so a state published by the host never shares a key with
// a player's state of the same id and type.
constexpr char AuthorityOriginStatePrefix = '\x01';
// Stands in for the real time when an empty batch is measured. It has 19 digits, the most a
// positive 64-bit value can have, so a packet stamped later is never longer than its estimate.
constexpr std::int64_t LargestTimestamp = std::numeric_limits<std::int64_t>::max();

bool IsValidBatch(const EphemeralBatchMessage& batch) {
    EphemeralBatchValidationError error = EphemeralBatchValidationError::None;
    return EphemeralBatchProtocol::TryValidate(&batch, error);
}

bool IsValidSample(const EphemeralMessage& state) {
    EphemeralBatchValidationError error = EphemeralBatchValidationError::None;
    return EphemeralBatchProtocol::TryValidateItem(state, error);
}

// Starts at one so that zero counts as one digit: 0 and 9 give 1, 10 gives 2.
std::size_t DecimalDigits(std::uint64_t value) noexcept {
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) {
        ++digits;
    }
    return digits;
}

bool IsAuthorityOriginKey(const std::string& playerId) {
    return !playerId.empty() && playerId.front() == AuthorityOriginStatePrefix;
}

bool IsValidId(std::string_view id) {
    return !Foundation::Text::IsNullOrWhiteSpace(id) && EphemeralBatchProtocol::IsValidEntityId(id);
}

// Wraps to 1 and not to 0, because IsNewerEphemeralBatchSequence refuses any sequence below 1.
std::uint64_t NextBatchSequence(std::uint64_t sequence) {
    return sequence >= MultiplayerSessionRouter::MaximumEphemeralBatchSequence ? 1 : sequence + 1;
}

// A departure: the join notice the host sends when it drops a player's states, a new generation whose payload says
// the player left. A device that reads only the generation takes it for a new join and forgets the player as well.
constexpr const char* DeparturePayload = "{\"left\":true}";

// A pulse: a sample that asks the host's handler of its type for the host's own state.
constexpr std::string_view RelayPulsePayload = "{}";

// The exact text the host writes is recognised without parsing. Any other payload must parse as an
// object whose "left" is true; unreadable JSON, a missing field or a value that is no boolean
// counts as no departure.
bool IsDeparture(const EphemeralMessage& notice) {
    if (notice.Payload == DeparturePayload) {
        return true;
    }
    const auto read = Json::Read(notice.Payload);
    const Json::Value* left = read.Ok() && read.Root->IsObject() ? read.Root->Find("left") : nullptr;
    return left != nullptr && left->AsBool().value_or(false);
}

}  // namespace

// ---- sequences ---------------------------------------------------------------------------------------------------

bool MultiplayerSessionRouter::IsNewerEphemeralSequence(std::uint64_t candidate, std::uint64_t baseline) noexcept {
    // An equal sequence is not newer, so a repeated sample is refused by every caller that asks
    // this.
    if (candidate == baseline) {
        return false;
    }
    constexpr std::uint64_t max32 = std::numeric_limits<std::uint32_t>::max();
    // When both numbers fit 32 bits they are compared on a 32-bit ring, so a counter may wrap.
    // Candidate 2 against baseline 4294967295 differs by 3 after the cast and is newer, while the
    // reverse gives -3 and is not.
    if (candidate <= max32 && baseline <= max32) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(candidate - baseline)) > 0;
    }
    // Once either number exceeds 32 bits the ring is 64 bits wide, so 4294967296 after 4294967295
    // is one step ahead and not a fall back to zero.
    return static_cast<std::int64_t>(candidate - baseline) > 0;
}

// Batch sequences run in a ring from 1 to MaximumEphemeralBatchSequence, with 0 outside it. The
// distance is the number of forward steps from baseline to candidate: from the maximum to 1 it is
// 0 + 1 = 1, so the first batch after a wrap counts as newer. A distance above 2^62 is taken as a
// step back.
bool MultiplayerSessionRouter::IsNewerEphemeralBatchSequence(std::uint64_t candidate,
                                                             std::uint64_t baseline) noexcept {
    if (candidate < 1 || baseline < 1 || candidate == baseline || candidate > MaximumEphemeralBatchSequence ||
        baseline > MaximumEphemeralBatchSequence) {
        return false;
    }
    const std::uint64_t distance =
        candidate > baseline ? candidate - baseline : (MaximumEphemeralBatchSequence - baseline) + candidate;
    return distance <= (std::uint64_t{1} << 62);
}

// ---- sending -----------------------------------------------------------------------------------------------------

std::int32_t MultiplayerSessionRouter::PoseTransportInFlightCount() const {
    // A record with message id 0 is an idle transport, and one past the expiry no longer counts,
    // by the same limit HasEphemeralInFlight applies. This count leaves expired records in place.
    const double now = Now();
    return static_cast<std::int32_t>(std::count_if(_ephemeralInFlight.begin(), _ephemeralInFlight.end(),
                                                   [now](const auto& entry) {
                                                       return entry.second.MessageId != 0 &&
                                                              now - entry.second.SinceSeconds <
                                                                  EphemeralInFlightExpirySeconds;
                                                   }));
}

// Holds each transport to one batch at a time: TrySendEphemeralBatch writes the record and
// ObserveEphemeralTransportEvent clears it. This is more than a query, since it also clears a
// record that has expired.
bool MultiplayerSessionRouter::HasEphemeralInFlight(const IWireTransport* transport) {
    const auto found = _ephemeralInFlight.find(transport);
    if (found == _ephemeralInFlight.end() || found->second.MessageId == 0) {
        return false;
    }
    // A lost transport report must not stall the relay for good.
    if (Now() - found->second.SinceSeconds >= EphemeralInFlightExpirySeconds) {
        found->second = {};
        return false;
    }
    return true;
}

// Adds up the packet size from its parts instead of encoding the whole batch for each item tried:
// the empty batch, each item and one comma between neighbours. Three items cost empty + a + b + c
// + 2 bytes. A part that cannot be measured turns the sum to -1, which ends the loop and refuses
// the batch.
bool MultiplayerSessionRouter::FitsEphemeralBudget(const IWireTransport& transport,
                                                   const std::vector<std::optional<EphemeralMessage>>& items,
                                                   std::uint64_t batchSequence) const {
    std::int64_t bytes = EmptyEphemeralBatchBytes(batchSequence);
    for (std::size_t i = 0; i < items.size() && bytes >= 0; ++i) {
        const std::int64_t item = EphemeralItemBytes(items[i] ? &*items[i] : nullptr);
        bytes = item < 0 ? -1 : bytes + item + (i > 0 ? 1 : 0);
    }
    return bytes >= 0 && WithinWireBudget(transport, bytes);
}

// The same sum for a batch of one item, which needs no comma.
bool MultiplayerSessionRouter::FitsEphemeralBudget(const IWireTransport& transport, const EphemeralMessage& item,
                                                   std::uint64_t batchSequence) const {
    const std::int64_t empty = EmptyEphemeralBatchBytes(batchSequence);
    const std::int64_t bytes = empty < 0 ? -1 : EphemeralItemBytes(&item);
    return bytes >= 0 && WithinWireBudget(transport, empty + bytes);
}

// Measures the whole envelope around a batch without items and keeps the result. With the session
// and epoch unchanged, the cache tells sizes apart only by the digit counts of the batch sequence
// and message id, so sequences 100 and 999 share an entry if their message ids are equally long. A
// new session or epoch empties the cache.
std::int64_t MultiplayerSessionRouter::EmptyEphemeralBatchBytes(std::uint64_t batchSequence) const {
    auto& sizing = _ephemeralWireSizing;
    if (sizing.SessionId != _sessionId || sizing.AuthorityEpoch != _authorityEpoch) {
        sizing.SessionId = _sessionId;
        sizing.AuthorityEpoch = _authorityEpoch;
        sizing.EmptyBatches.fill({});
    }
    // Must be formed exactly as in TrySendEphemeralBatch, or the measured envelope would carry an
    // id of another length than the one sent.
    const std::uint64_t messageId = batchSequence | EphemeralTransportMessageIdMask;
    const std::size_t sequenceDigits = DecimalDigits(batchSequence);
    const std::size_t messageIdDigits = DecimalDigits(messageId);
    for (const auto& empty : sizing.EmptyBatches) {
        if (empty.SequenceDigits == sequenceDigits && empty.MessageIdDigits == messageIdDigits) {
            return empty.Bytes;
        }
    }
    std::int64_t bytes = 0;
    try {
        // `{"b":<sequence>,"ts":<largest>,"i":[]}`: the items go between the brackets, joined by commas.
        const std::string payload = _codec->EncodePayload(EphemeralBatchMessage{batchSequence, LargestTimestamp, {}});
        // The callers' sums hold only if items are inserted into an empty list at the very end of
        // the payload. If the codec wrote another shape, -1 makes every budget check fail instead
        // of giving a wrong size.
        if (!payload.ends_with("[]}")) {
            return -1;
        }
        const auto envelope =
            CreateEnvelope(messageId, OutgoingMessage{WireMessageKind::Ephemeral, payload, 0}, false);
        bytes = _codec->GetUtf8ByteCount(_codec->Encode(envelope));
    } catch (const std::exception&) {
        return -1;
    }
    // Only successful measurements reach this point, so a failure is tried again next time. The
    // slots are filled in turn, and the oldest entry is overwritten once all are in use.
    sizing.EmptyBatches[sizing.NextEmptyBatch] = {sequenceDigits, messageIdDigits, bytes};
    sizing.NextEmptyBatch = (sizing.NextEmptyBatch + 1) % sizing.EmptyBatches.size();
    return bytes;
}

std::int64_t MultiplayerSessionRouter::EphemeralItemBytes(const EphemeralMessage* item) const {
    if (item == nullptr) {
        return 4;  // null
    }
    // One text buffer is reused for every item to keep its storage. Each call overwrites it, so
    // nothing may hold on to its contents between calls.
    auto& text = _ephemeralWireSizing.ItemText;
    try {
        _codec->EncodePayloadInto(*item, text);
    } catch (const std::exception&) {
        return -1;
    }
    // The envelope refuses a payload that is not UTF-8; the batch's is, exactly when every item's text is.
    if (!Foundation::Text::IsValidUtf8(text)) {
        return -1;
    }
    // The payload travels as a quoted string inside the envelope, where escaping can lengthen it,
    // so the item is counted in that quoted form. The count of an empty string is taken off
    // because the surrounding quotes are already in the empty batch's size.
    return _codec->GetQuotedUtf8ByteCount(text) - _codec->GetQuotedUtf8ByteCount("");
}

// A transport limit below 1 or above the protocol's hard maximum is treated as unusable, and then
// nothing fits, whatever its size.
bool MultiplayerSessionRouter::WithinWireBudget(const IWireTransport& transport, std::int64_t bytes) {
    const std::int32_t budget = transport.Limits().SafeMaxWireUtf8Bytes();
    return budget >= 1 && budget <= Protocol::WireProtocol::TransportHardMaxUtf8Bytes && bytes <= budget;
}

// True means the packet was queued, not that it arrived. Sending from the client side needs a
// pinned authority, and sending from the host side needs the server. With besideInFlight set, a
// further packet may follow one still under way, which lets one flush send different packets to
// different players.
bool MultiplayerSessionRouter::TrySendEphemeralBatch(const std::shared_ptr<IWireTransport>& transport,
                                                     const EphemeralBatchMessage& batch, TransportTarget target,
                                                     bool clientSide, bool besideInFlight) {
    if (!transport || (!besideInFlight && HasEphemeralInFlight(transport.get())) || !IsValidBatch(batch) ||
        _sessionId.empty() || _authorityEpoch == 0 || (clientSide ? _pinnedAuthorityPlayerId.empty() : !_server)) {
        return false;
    }
    try {
        const std::uint64_t messageId = batch.BatchSequence | EphemeralTransportMessageIdMask;
        if (!EnqueueWire(transport, EphemeralEnvelope(messageId, batch), std::move(target),
                         Transport::TransportPriority::Ephemeral)) {
            return false;
        }
        // Written only after the transport took the packet, so a refused send does not block the
        // next one. A packet sent beside another replaces its record, so from then on only the
        // report for the latest packet frees the transport before the expiry.
        _ephemeralInFlight[transport.get()] = {messageId, Now()};
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void MultiplayerSessionRouter::ObserveEphemeralTransportEvent(const IWireTransport* transport,
                                                              const Transport::WireTransportEvent& transportEvent) {
    const auto found = _ephemeralInFlight.find(transport);
    if (found == _ephemeralInFlight.end()) {
        return;
    }
    // Success and failure free the transport alike, since a lost batch is not sent again. A report
    // for a message id other than the recorded one changes nothing. Stopping or faulting removes
    // the whole record, whose key is a plain pointer to the transport.
    const auto kind = transportEvent.Kind();
    const bool reported = (kind == WireTransportEventKind::SendSucceeded || kind == WireTransportEventKind::SendFailed) &&
                          transportEvent.MessageId() == found->second.MessageId;
    if (kind == WireTransportEventKind::Stopped || kind == WireTransportEventKind::Faulted) {
        _ephemeralInFlight.erase(found);
    } else if (reported) {
        found->second = {};  // the transport's record stays for its next packet
    }
}

// ---- client half -------------------------------------------------------------------------------------------------

bool MultiplayerSessionRouter::TrySetLatestClientEphemeral(const EphemeralMessage& state) {
    // Join notices come from the host alone, so a client cannot queue a sample of that type. True
    // means the sample now waits for FlushClientEphemeral in place of any unsent one of its type.
    if (!CanExchangeEphemeral() || state.StateTypeId == JoinNoticeStateTypeId || !IsValidSample(state)) {
        return false;
    }
    const auto latest = _latestClientEphemeralSequences.find(state.StateTypeId);
    if (latest != _latestClientEphemeralSequences.end()) {
        // Compared with the last sequence accepted, which is remembered after the sample has been
        // sent. After sequence 5 has gone out, another 5 or a 4 is still refused.
        if (!IsNewerEphemeralSequence(state.Sequence, latest->second)) {
            return false;
        }
    } else if (_latestClientEphemeralSequences.size() >= EphemeralBatchProtocol::MaximumStateTypesPerPeer) {
        // The limit counts every type accepted since the last reset, not just those still waiting,
        // and a type already known may always be updated.
        return false;
    }
    EphemeralMessage copy = state;
    copy.EntityId.clear();
    // Measured alone and with the largest batch sequence, so while the transport's limit stays the
    // same, an accepted sample fits in a batch of its own under any later sequence.
    if (!FitsEphemeralBudget(*_clientTransport, copy, MaximumEphemeralBatchSequence)) {
        return false;
    }
    _latestClientEphemeralSequences[copy.StateTypeId] = copy.Sequence;
    _pendingClientEphemeral[copy.StateTypeId] = std::move(copy);
    return true;
}

// Fills one batch from the waiting samples and sends it, at most once per send interval. With
// types 2, 5 and 9 waiting and 5 sent last, the order is 9, 2, 5, so low type numbers cannot crowd
// out high ones.
void MultiplayerSessionRouter::FlushClientEphemeral() {
    const double now = Now();
    if (_pendingClientEphemeral.empty() || !CanExchangeEphemeral() || now < _nextClientEphemeralAt) {
        return;
    }
    // Fair rotation: start after the type sent last.
    auto start = _clientEphemeralCursor ? _pendingClientEphemeral.upper_bound(*_clientEphemeralCursor)
                                        : _pendingClientEphemeral.begin();
    if (start == _pendingClientEphemeral.end()) {
        start = _pendingClientEphemeral.begin();
    }
    std::vector<std::optional<EphemeralMessage>> items;
    items.reserve(std::min(_pendingClientEphemeral.size(), EphemeralBatchProtocol::MaximumItems));
    auto it = start;
    for (std::size_t visited = 0;
         visited < _pendingClientEphemeral.size() && items.size() < EphemeralBatchProtocol::MaximumItems; ++visited) {
        items.emplace_back(it->second);
        if (!FitsEphemeralBudget(*_clientTransport, items, MaximumEphemeralBatchSequence)) {
            items.pop_back();
            // Stops at the first sample that does not fit instead of trying smaller ones behind
            // it. The cursor then rests just before that sample, so it leads the next batch.
            break;
        }
        if (++it == _pendingClientEphemeral.end()) {
            it = _pendingClientEphemeral.begin();
        }
    }
    if (items.empty()) {
        return;
    }
    const EphemeralBatchMessage batch{_nextClientEphemeralBatchSequence, NowMilliseconds(), std::move(items)};
    // A refused send, for instance while an earlier batch is under way, leaves the samples,
    // cursor, sequence and send time as they were, so a later call starts from the same point.
    if (!TrySendEphemeralBatch(_clientTransport, batch, TransportTarget::TargetedAt(_pinnedAuthorityPlayerId), true)) {
        return;
    }
    _nextClientEphemeralAt = now + _ephemeralSendIntervalSeconds;
    _clientEphemeralCursor = batch.Items.back()->StateTypeId;
    for (const auto& item : batch.Items) {
        const auto pending = _pendingClientEphemeral.find(item->StateTypeId);
        // Erased only if the waiting sample is still the one that was sent; a newer one of the
        // same type stays for the next batch.
        if (pending != _pendingClientEphemeral.end() && pending->second.Sequence == item->Sequence) {
            _pendingClientEphemeral.erase(pending);
        }
    }
    _nextClientEphemeralBatchSequence = NextBatchSequence(_nextClientEphemeralBatchSequence);
    // Listeners are told last, from the local batch, so one that sets a new sample at once neither
    // disturbs this loop nor has its sample erased by the step above.
    for (const auto& item : batch.Items) {
        _clientEphemeralSent.Raise(*item);
    }
}

// Takes a batch only from the current session and epoch, then sorts its items into departures,
// join notices and ordinary states. Items without a usable entity id are skipped one by one, and
// the rest of the batch still counts.
void MultiplayerSessionRouter::HandleAuthorityEphemeral(const Transport::InboundWirePacket&,
                                                        const WireEnvelope& envelope) {
    if (!CanExchangeEphemeral() || envelope.SessionId != _sessionId || envelope.AuthorityEpoch != _authorityEpoch) {
        return;
    }
    std::optional<EphemeralBatchMessage> batch;
    if (!TryPayload(envelope, batch) || !batch || !IsValidBatch(*batch)) {
        return;
    }
    // Done before the order check, because even a late or repeated batch shows that the authority
    // is there.
    MarkAuthorityHeard();
    // Batches that arrive out of order are dropped whole. The first one after a reset has nothing
    // to be compared with and is accepted.
    if (_lastAuthorityEphemeralBatchSequence &&
        !IsNewerEphemeralBatchSequence(batch->BatchSequence, *_lastAuthorityEphemeralBatchSequence)) {
        return;
    }
    _lastAuthorityEphemeralBatchSequence = batch->BatchSequence;
    for (const auto& item : batch->Items) {
        if (!item || !IsValidId(item->EntityId)) {
            continue;
        }
        if (item->StateTypeId == JoinNoticeStateTypeId && IsDeparture(*item)) {
            // The player left: forget it, unless this device already knows a later join of it.
            const auto known = _clientJoinGenerations.find(item->EntityId);
            // With generation 7 known, a departure numbered 6 or 7 is skipped and one numbered 8
            // removes the player.
            if (known != _clientJoinGenerations.end() && !IsNewerEphemeralSequence(item->Sequence, known->second)) {
                continue;
            }
            // Must be worked out before the two erasures below. A repeated departure then finds
            // nothing known about the player and raises no second removal.
            const bool seen = known != _clientJoinGenerations.end() ||
                              _clientObservedEphemeralPlayers.contains(item->EntityId);
            if (known != _clientJoinGenerations.end()) {
                _clientJoinGenerations.erase(known);
            }
            _clientObservedEphemeralPlayers.erase(item->EntityId);
            if (seen && !IsLocalPlayer(item->EntityId)) {
                _ephemeralPlayerRemoved.Raise(item->EntityId);
            }
            continue;
        }
        if (item->StateTypeId == JoinNoticeStateTypeId) {
            ReceiveJoinNotice(item->EntityId, item->Sequence);
            continue;
        }
        _clientObservedEphemeralPlayers.insert(item->EntityId);
        _authorityEphemeralReceived.Raise(*item);
    }
}

void MultiplayerSessionRouter::ResetClientEphemeral(bool announceRemovals) {
    if (announceRemovals) {
        // A copy is walked because a listener may cause the observed set to change while it is
        // being told.
        const auto observed = _clientObservedEphemeralPlayers;
        for (const auto& id : observed) {
            _ephemeralPlayerRemoved.Raise(id);
        }
    }
    // The next batch sequence is not restarted here: a host that still remembers this client's
    // last sequence would take a lower one for an old batch and drop it.
    _pendingClientEphemeral.clear();
    _latestClientEphemeralSequences.clear();
    _clientEphemeralCursor.reset();
    _clientObservedEphemeralPlayers.clear();
    _clientJoinGenerations.clear();
    _lastAuthorityEphemeralBatchSequence.reset();
    _nextClientEphemeralAt = Now();
}

// ---- authority half ----------------------------------------------------------------------------------------------

bool MultiplayerSessionRouter::IsReadyPeer(std::string_view playerId) const {
    const auto* peer = FindPeer(playerId);
    return peer != nullptr && peer->State == AuthorityPeerSyncState::Ready;
}

void MultiplayerSessionRouter::HandleClientEphemeral(const Transport::InboundWirePacket& packet,
                                                     const WireEnvelope& envelope) {
    // The player is taken from the transport's packet and not from the items, whose entity ids are
    // cleared before the handler reads them. Only a Ready peer may feed the relay.
    const std::string& sender = packet.TrustedSenderPlayerId();
    if (!_server || !IsValidId(sender) || !IsReadyPeer(sender)) {
        return;
    }
    std::optional<EphemeralBatchMessage> batch;
    if (!TryPayload(envelope, batch) || !batch || !IsValidBatch(*batch)) {
        return;
    }
    MarkPeerSeen(sender);
    const auto last = _lastClientEphemeralBatchSequences.find(sender);
    if (last != _lastClientEphemeralBatchSequences.end() &&
        !IsNewerEphemeralBatchSequence(batch->BatchSequence, last->second)) {
        return;
    }
    // Stored before the items are looked at, so the batch is used up even if every item in it is
    // refused.
    _lastClientEphemeralBatchSequences[sender] = batch->BatchSequence;
    // Keys are ordered by player and then type, so starting at type 0 visits exactly this sender's
    // states. The join notice is left out because the host makes it, and it must not use up one of
    // the player's places.
    const auto senderTypes = [this, &sender] {
        std::size_t count = 0;
        for (auto it = _authorityEphemeralStates.lower_bound({sender, 0});
             it != _authorityEphemeralStates.end() && it->first.first == sender; ++it) {
            count += it->first.second == JoinNoticeStateTypeId ? 0 : 1;
        }
        return count;
    };
    for (auto& item : batch->Items) {
        if (!item || item->StateTypeId == JoinNoticeStateTypeId) {
            continue;
        }
        const EphemeralStateKey key{sender, item->StateTypeId};
        const auto stored = _authorityEphemeralStates.find(key);
        if (stored != _authorityEphemeralStates.end()) {
            if (!IsNewerEphemeralSequence(item->Sequence, stored->second.Sequence)) {
                continue;
            }
        } else if (senderTypes() >= EphemeralBatchProtocol::MaximumStateTypesPerPeer) {
            continue;
        }
        // A type the host's own systems publish is theirs alone; a type without a handler is never relayed.
        if (_authorityOriginStateTypeOwner.contains(item->StateTypeId)) {
            continue;
        }
        // The handler reads the sample without an entity id: the batch is this call's own, so it is cleared there.
        item->EntityId.clear();
        // What is stored and broadcast is the handler's result, not the client's sample. It is
        // validated again below, so a handler's unusable output is dropped like a refused sample.
        EphemeralMessage canonical;
        if (!_server->Ephemeral().TryAdmit(sender, _server->RuntimeElapsedSeconds(), *item, canonical)) {
            continue;
        }
        canonical.EntityId.clear();
        if (!IsValidSample(canonical)) {
            continue;
        }
        // The stored state names the sender already: its id moves over instead of a new copy.
        if (stored != _authorityEphemeralStates.end() && stored->second.EntityId == sender) {
            // The stored entry has lost its id from here until it is overwritten below, so nothing
            // in between may rely on that id.
            canonical.EntityId.swap(stored->second.EntityId);
        } else {
            canonical.EntityId = sender;
        }
        // A pulse answered as at its last send, or a state of a type not echoed (no sender waits for its echo)
        // as it was then, and that send recent: every Ready device holds it already.
        const bool unchanged = (item->Payload == RelayPulsePayload || IsEchoSuppressed(key)) &&
                               stored != _authorityEphemeralStates.end() &&
                               !_dirtyAuthorityEphemeral.contains(key) &&
                               stored->second.StateSchemaVersion == canonical.StateSchemaVersion &&
                               stored->second.Payload == canonical.Payload;
        const auto sentAt = _authorityEphemeralSentAt.find(key);
        // An unchanged state is sent again once UnchangedEphemeralRefreshSeconds have passed, for
        // devices that lost the earlier packet. A key with no recorded send counts as due.
        const bool refreshDue = sentAt == _authorityEphemeralSentAt.end() ||
                                Now() - sentAt->second >= UnchangedEphemeralRefreshSeconds;
        // Stored even when it is not sent, so the sequence moves on: a sample 12 equal to 11 is
        // kept silently, and a late 11 is refused afterwards.
        _authorityEphemeralStates[key] = std::move(canonical);
        if (!unchanged || refreshDue) {
            MarkAuthorityEphemeralDirty(key);
        }
        EnsureJoinNotice(sender);
    }
}

// Publishes a state of the host's own systems. The first entity to publish a type becomes its
// owner: if "door" publishes type 40, "gate" is refused for that type, and so are players' samples
// of it in HandleClientEphemeral.
bool MultiplayerSessionRouter::TrySetAuthorityOriginEphemeral(const EphemeralMessage& state) {
    if (!_server || !CanExchangeEphemeral() || state.StateTypeId == 0 || state.StateTypeId == JoinNoticeStateTypeId ||
        state.StateSchemaVersion == 0 || !IsValidId(state.EntityId) ||
        Foundation::Text::IsNullOrWhiteSpace(state.Payload)) {
        return false;
    }
    const auto owner = _authorityOriginStateTypeOwner.find(state.StateTypeId);
    if (owner != _authorityOriginStateTypeOwner.end()) {
        if (owner->second != state.EntityId) {
            return false;
        }
    } else {
        if (_authorityOriginStateTypeOwner.size() >= MaximumAuthorityOriginStateTypes) {
            return false;
        }
        _authorityOriginStateTypeOwner.emplace(state.StateTypeId, state.EntityId);
    }
    const EphemeralStateKey key{AuthorityOriginStatePrefix + state.EntityId, state.StateTypeId};
    const auto stored = _authorityEphemeralStates.find(key);
    if (stored != _authorityEphemeralStates.end() && !IsNewerEphemeralSequence(state.Sequence, stored->second.Sequence)) {
        return false;
    }
    // The state must fit alone on each transport the host has, because one flush may send it over
    // both.
    if ((_serverLoopbackTransport &&
         !FitsEphemeralBudget(*_serverLoopbackTransport, state, _nextAuthorityEphemeralBatchSequence)) ||
        (_externalTransport &&
         !FitsEphemeralBudget(*_externalTransport, state, _nextAuthorityEphemeralBatchSequence))) {
        return false;
    }
    _authorityEphemeralStates[key] = state;
    MarkAuthorityEphemeralDirty(key);
    return true;
}

bool MultiplayerSessionRouter::TryGetAuthorityEphemeralState(std::string_view playerId, std::uint16_t stateTypeId,
                                                             std::optional<EphemeralMessage>& state) const {
    state.reset();
    const auto* found = FindAuthorityEphemeralState(playerId, stateTypeId);
    if (found == nullptr) {
        return false;
    }
    state = *found;
    return true;
}

// Returns a pointer into the stored states, to be used at once: it must not outlive a removal or
// replacement of that state. TryGetAuthorityEphemeralState gives a copy instead.
const EphemeralMessage* MultiplayerSessionRouter::FindAuthorityEphemeralState(std::string_view playerId,
                                                                              std::uint16_t stateTypeId) const {
    if (!_server || Foundation::Text::IsNullOrWhiteSpace(playerId) || stateTypeId == 0 ||
        stateTypeId == JoinNoticeStateTypeId) {
        return nullptr;
    }
    std::string key(playerId);
    // An id that begins with the prefix would reach the host's published states, which are read
    // through TryGetAuthorityOriginEphemeral only.
    if (IsAuthorityOriginKey(key)) {
        return nullptr;
    }
    const auto found = _authorityEphemeralStates.find({std::move(key), stateTypeId});
    return found != _authorityEphemeralStates.end() ? &found->second : nullptr;
}

bool MultiplayerSessionRouter::TryGetAuthorityOriginEphemeral(std::string_view entityId, std::uint16_t stateTypeId,
                                                              std::optional<EphemeralMessage>& state) const {
    state.reset();
    if (!_server || Foundation::Text::IsNullOrWhiteSpace(entityId) || stateTypeId == 0) {
        return false;
    }
    const auto found = _authorityEphemeralStates.find({AuthorityOriginStatePrefix + std::string(entityId), stateTypeId});
    if (found == _authorityEphemeralStates.end()) {
        return false;
    }
    state = found->second;
    return true;
}

void MultiplayerSessionRouter::MarkAuthorityEphemeralDirty(const EphemeralStateKey& key) {
    // A spare node is used only for a key not yet in the set. Inserting it for a key already there
    // would fail, and the node would be freed for nothing.
    if (_spareDirtyEphemeralKeys.empty() || _dirtyAuthorityEphemeral.contains(key)) {
        _dirtyAuthorityEphemeral.insert(key);
        return;
    }
    auto node = std::move(_spareDirtyEphemeralKeys.back());
    _spareDirtyEphemeralKeys.pop_back();
    // A key may be changed only while its node is outside the set, since inside it the change
    // would break the order.
    node.value() = key;
    _dirtyAuthorityEphemeral.insert(std::move(node));
}

void MultiplayerSessionRouter::SettleAuthorityEphemeralDirty(const EphemeralStateKey& key) {
    // Extracting takes the key out without freeing its node, which MarkAuthorityEphemeralDirty can
    // fill again. The node is empty if the key was not dirty, and beyond the limit it is freed on
    // return.
    auto node = _dirtyAuthorityEphemeral.extract(key);
    if (node && _spareDirtyEphemeralKeys.size() < MaximumSpareDirtyEphemeralKeys) {
        _spareDirtyEphemeralKeys.push_back(std::move(node));
    }
}

// The key is read again after the first erasure, so the caller must pass one that does not live in
// any of these containers.
void MultiplayerSessionRouter::DropAuthorityEphemeralKey(const EphemeralStateKey& key) {
    _authorityEphemeralStates.erase(key);
    _dirtyAuthorityEphemeral.erase(key);
    _authorityEphemeralSentAt.erase(key);
    if (IsAuthorityOriginKey(key.first)) {
        const auto owner = _authorityOriginStateTypeOwner.find(key.second);
        // Cutting off the prefix gives the entity id to compare with the owner. Releasing the type
        // lets another entity claim it and lets players' samples of it through again.
        if (owner != _authorityOriginStateTypeOwner.end() && key.first.substr(1) == owner->second) {
            _authorityOriginStateTypeOwner.erase(owner);
        }
    }
}

void MultiplayerSessionRouter::RemoveAuthorityEphemeralStates(const std::string& playerId, bool announceRemoval) {
    if (Foundation::Text::IsNullOrWhiteSpace(playerId)) {
        return;
    }
    // Becomes true only if something besides a departure was stored. A second removal of the same
    // player therefore announces nothing.
    bool removed = false;
    for (auto it = _authorityEphemeralStates.lower_bound({playerId, 0});
         it != _authorityEphemeralStates.end() && it->first.first == playerId;) {
        // A departure told before is no state of the player's.
        removed = removed || it->first.second != JoinNoticeStateTypeId || !IsDeparture(it->second);
        _dirtyAuthorityEphemeral.erase(it->first);
        _authorityEphemeralSentAt.erase(it->first);
        it = _authorityEphemeralStates.erase(it);
    }
    // Without this, a player who returns and counts batches from 1 again would have them dropped
    // as old.
    _lastClientEphemeralBatchSequences.erase(playerId);
    _clientObservedEphemeralPlayers.erase(playerId);
    _joinNoticeMadeAt.erase(playerId);
    if (!announceRemoval || !removed) {
        return;
    }
    // The room's other devices are told too, by a departure in place of the player's join notice. Departures told
    // a while ago are dropped (the few of the last moments stay for a device that becomes Ready now), and never
    // more than a bounded number are kept.
    const double now = Now();
    std::vector<std::pair<double, std::string>> departures;
    for (auto it = _joinNoticeMadeAt.begin(); it != _joinNoticeMadeAt.end();) {
        const EphemeralStateKey key{it->first, JoinNoticeStateTypeId};
        const auto stored = _authorityEphemeralStates.find(key);
        if (stored == _authorityEphemeralStates.end() || !IsDeparture(stored->second)) {
            ++it;
        } else if (now - it->second >= JoinNoticeRepeatSeconds && !_dirtyAuthorityEphemeral.contains(key)) {
            _authorityEphemeralStates.erase(stored);
            _authorityEphemeralSentAt.erase(key);
            it = _joinNoticeMadeAt.erase(it);
        } else {
            departures.emplace_back(it->second, it->first);
            ++it;
        }
    }
    std::sort(departures.begin(), departures.end());
    // Leaves room for the departure about to be added. Were the limit 8 with 9 kept, 9 + 1 - 8 = 2
    // of the oldest go, and the new one brings the count back to 8. The test comes first because
    // the unsigned subtraction would wrap for a short list.
    const std::size_t excess = departures.size() >= MaximumRememberedJoinGenerations
                                   ? departures.size() + 1 - MaximumRememberedJoinGenerations
                                   : 0;
    for (std::size_t i = 0; i < excess; ++i) {
        DropAuthorityEphemeralKey({departures[i].second, JoinNoticeStateTypeId});
        _joinNoticeMadeAt.erase(departures[i].second);
    }
    const EphemeralStateKey key{playerId, JoinNoticeStateTypeId};
    // Takes a fresh generation, so that a device which knows the player's earlier join notice sees
    // this one as newer and acts on it.
    _authorityEphemeralStates[key] =
        EphemeralMessage{playerId, _nextJoinGeneration++, JoinNoticeStateTypeId, 1, DeparturePayload};
    _dirtyAuthorityEphemeral.insert(key);
    _joinNoticeMadeAt[playerId] = now;
    _clientJoinGenerations.erase(playerId);  // told here; the next notice starts the player afresh
    // Raised after all the records are settled, so a listener that calls back into the relay finds
    // the player already gone.
    _ephemeralPlayerRemoved.Raise(playerId);
}

void MultiplayerSessionRouter::ResetAuthorityEphemeral() {
    // The next batch sequence and the next join generation are not touched, so both go on from
    // where they were and devices that remember earlier values do not take new ones for old. No
    // removal is announced here.
    _lastClientEphemeralBatchSequences.clear();
    _authorityEphemeralStates.clear();
    _dirtyAuthorityEphemeral.clear();
    _authorityEphemeralSentAt.clear();
    _authorityOriginStateTypeOwner.clear();
    _joinNoticeMadeAt.clear();
    _nextAuthorityEphemeralAt = Now();
    _authorityEphemeralCursor.reset();
}

void MultiplayerSessionRouter::MarkPlayerEphemeralStatesDirty() {
    // Queues each player state, join notice and departure again with its stored sequence. States
    // published by the host are left as they are, and marking a key that is already dirty has no
    // effect.
    for (const auto& [key, state] : _authorityEphemeralStates) {
        if (!IsAuthorityOriginKey(key.first)) {
            _dirtyAuthorityEphemeral.insert(key);
        }
    }
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
