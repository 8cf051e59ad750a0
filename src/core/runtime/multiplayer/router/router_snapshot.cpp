// Snapshot and catch-up transfer: on the host, capture and fragmentation, the
// Begin, a window of chunks and the End, the catch-up from the journal with the
// authority's Ready, the client's Ready and restarts with their spacing; on
// the client, which snapshot messages are taken and when a new round begins.

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "core/foundation/errors.hpp"
#include "core/protocol/codec/random_id.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Protocol::WireEnvelope;
using Protocol::WireMessageKind;
using RouterRecords::ServerCatchUpSendState;
using RouterRecords::ServerSnapshotSendState;
using Server::Replication::AuthorityPeerSyncState;
using Transport::TransportPriority;

namespace {

// Upper limit for the id in a received Begin, counted in UTF-16 units and not in bytes.
constexpr std::size_t MaxSnapshotIdCharacters = 64;

// The unqualified class name of an error ("InvalidOperationError").
std::string ErrorTypeName(const std::exception& error) {
    // Through a reference to a polymorphic type, typeid gives the type of the object actually
    // thrown, so a derived error is reported under its own name.
    const char* mangled = typeid(error).name();
    int status = 0;
    // The demangler returns a buffer from malloc, which the caller owns; hence the deleter is
    // std::free and not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    // If demangling fails, the mangled name is used, so the message still names something.
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Cuts after the last "::", so "std::runtime_error" becomes "runtime_error". A name without a
    // namespace is returned whole.
    const auto separator = name.rfind("::");
    return separator == std::string::npos ? name : name.substr(separator + 2);
}

}  // namespace

// ---- host: starting a snapshot -----------------------------------------------------------------------------------

void MultiplayerSessionRouter::StartSnapshot(const std::string& targetPlayerId) {
    // Three gates come before anything running is touched: queued system work, an unknown peer,
    // and the spacing since the last start. The first and the last park the player in
    // _deferredSnapshotRestarts, where PumpDeferredSnapshotRestarts picks it up again; a request
    // for an unknown peer is dropped.
    if (_server->Commands().QueuedSystemPlanCount() > 0) {
        // Never capture over queued system work: the authority drains it in its next ServerReplication step.
        _server->SetCheckpointDrainRequested(true);
        _deferredSnapshotRestarts.insert(targetPlayerId);
        return;
    }
    const auto* peer = FindPeer(targetPlayerId);
    if (peer == nullptr) {
        return;
    }
    EnsurePeerControlProgress(targetPlayerId);
    const double now = Now();
    const auto lastStart = _lastSnapshotStartedAtSeconds.find(targetPlayerId);
    // A player with no recorded start passes at once. A request that comes too early is postponed,
    // not lost.
    if (lastStart != _lastSnapshotStartedAtSeconds.end() && now - lastStart->second < MinimumSnapshotRestartSeconds) {
        _deferredSnapshotRestarts.insert(targetPlayerId);
        return;
    }
    // Whatever is still under way for this player belongs to the round that ends here. Removing
    // the old states also makes their late delivery results stale, so these cannot touch the new
    // transfer.
    CancelCommitTransfers(targetPlayerId);
    CancelSnapshotTransfer(targetPlayerId);
    CancelCatchUpTransfer(targetPlayerId);
    // Capture, serialization, fragmentation and the change of the peer's state can throw. Any
    // standard exception ends this player's sync instead of leaving the caller's loop, and the
    // reason carries the error's type but not its text.
    try {
        auto& commands = _server->Commands();
        const auto document =
            _server->Snapshots().Capture(_sessionId, _authorityEpoch, commands.Revision(), _server->ServerTick(),
                                         _options->AssetCatalogVersion, _options->AssetCatalogHash);
        const std::string text = Server::Snapshots::AuthoritySnapshotComposer::Serialize(document, *_codec);
        const std::string snapshotId = Protocol::Codec::NewRandomHexId128();
        auto transfer = _snapshotFragmenter.Fragment(snapshotId, Protocol::Codec::AsBytes(text), document.Revision,
                                                     document.ServerTick, document.SnapshotSchemaVersion,
                                                     document.AssetCatalogHash, true);
        // A peer in Validating begins its snapshot without asking for the generation to advance; a
        // peer in any other state asks for it. The value returned is the one the client will
        // compare.
        const bool advance = peer->State != AuthorityPeerSyncState::Validating;
        const std::uint32_t generation =
            _server->Peers().BeginSnapshot(targetPlayerId, snapshotId, document.Revision, advance);
        // The fragments are made before the generation is known, so it is stamped on copies of the
        // Begin, each chunk and the End. All of them must carry the same number: the client
        // refuses a chunk or an End whose generation is not its active one.
        auto begin = transfer.Begin();
        begin.SyncGeneration = generation;
        auto chunks = transfer.Chunks();
        for (auto& chunk : chunks) {
            chunk.SyncGeneration = generation;
        }
        auto end = transfer.End();
        end.SyncGeneration = generation;
        auto state = std::make_shared<ServerSnapshotSendState>();
        state->TargetPlayerId = targetPlayerId;
        state->Transfer.emplace(std::move(begin), std::move(chunks), std::move(end));
        _snapshotTransfers[targetPlayerId] = std::move(state);
        // Recorded only once the transfer is in place, so a capture that threw does not start the
        // spacing. The deferred request is now fulfilled and goes too.
        _lastSnapshotStartedAtSeconds[targetPlayerId] = now;
        _deferredSnapshotRestarts.erase(targetPlayerId);
    } catch (const std::exception& error) {
        AbortPeerSync(targetPlayerId, "Snapshot creation failed: " + ErrorTypeName(error) + ".");
    }
}

// The address of the send state is the tag under which its messages were queued. The tag must be
// read before the entry is erased, as that may release the map's hold on the state.
void MultiplayerSessionRouter::CancelSnapshotTransfer(const std::string& playerId) {
    const auto found = _snapshotTransfers.find(playerId);
    if (found != _snapshotTransfers.end()) {
        _outbox.CancelTag(found->second.get());
        _snapshotTransfers.erase(found);
    }
}

// The tag covers the authority's Ready. The catch-up commits are queued through QueueCommitForPeer
// without it, which is why StartSnapshot and SendCatchUpOrRestartSnapshot call
// CancelCommitTransfers as well.
void MultiplayerSessionRouter::CancelCatchUpTransfer(const std::string& playerId) {
    const auto found = _catchUpTransfers.find(playerId);
    if (found != _catchUpTransfers.end()) {
        _outbox.CancelTag(found->second.get());
        _catchUpTransfers.erase(found);
    }
}

// With both entries gone, the next StartSnapshot for this player is not held back by an earlier
// start, and no postponed restart is left over.
void MultiplayerSessionRouter::ForgetSnapshotSchedule(const std::string& playerId) {
    _lastSnapshotStartedAtSeconds.erase(playerId);
    _deferredSnapshotRestarts.erase(playerId);
}

// Compares the state object and not just the player. If a transfer was replaced by a new one for
// the same player, the old callbacks still hold the old state, fail this test and do nothing.
bool MultiplayerSessionRouter::IsCurrentSnapshotState(const SnapshotStatePointer& state) const {
    const auto found = _snapshotTransfers.find(state->TargetPlayerId);
    return found != _snapshotTransfers.end() && found->second == state;
}

// The same identity test for catch-up transfers.
bool MultiplayerSessionRouter::IsCurrentCatchUpState(const CatchUpStatePointer& state) const {
    const auto found = _catchUpTransfers.find(state->TargetPlayerId);
    return found != _catchUpTransfers.end() && found->second == state;
}

// ---- host: sending a snapshot ------------------------------------------------------------------------------------

void MultiplayerSessionRouter::PumpSnapshotTransfers() {
    // Works on a copy of the pointers because a step may abort a sync and change the map. The copy
    // keeps each state alive, and the check at the top of the loop skips those replaced or removed
    // meanwhile.
    std::vector<SnapshotStatePointer> states;
    for (const auto& [playerId, state] : _snapshotTransfers) {
        states.push_back(state);
    }
    for (const auto& state : states) {
        if (!IsCurrentSnapshotState(state)) {
            continue;
        }
        const std::string target = state->TargetPlayerId;
        const auto& transfer = *state->Transfer;
        // Each transfer moves through Begin, chunks and End, and every stage waits for the
        // delivery of the one before. The flags in the state record how far it has come, so the
        // pump can be called again and again without queuing anything twice.
        if (!state->BeginScheduled) {
            const bool queued = QueueReliableServer(
                target, Outgoing(WireMessageKind::SnapshotBegin, transfer.Begin()), TransportPriority::Critical,
                state.get(), [this, state](ReliableDeliveryResult result) { CompleteSnapshotBegin(state, result); });
            if (queued) {
                state->BeginScheduled = true;
            } else {
                AbortPeerSync(target, "Reliable SnapshotBegin outbox is full or invalid.");
            }
            continue;
        }
        // The client refuses chunks as long as it has no active snapshot id, and it gets that from
        // the Begin; so none is sent before the Begin is delivered.
        if (!state->BeginSucceeded) {
            continue;
        }
        const auto count = static_cast<std::int32_t>(transfer.Chunks().size());
        // A joining player's chunks and End travel at Snapshot priority: past its share of the room's send rate,
        // the transport sends them on the player's own budget, so the room's steady commits and poses neither
        // hold them back nor are held back by them. The receipt window and the outbox's per-player window
        // bound them.
        bool refused = false;
        // The difference is the number of chunks queued but not yet confirmed. With 10 chunks and
        // a window of 4, say, chunks 0 to 3 go first; after two confirmations the difference is 2,
        // and chunks 4 and 5 follow.
        while (state->NextChunkIndex < count &&
               state->NextChunkIndex - state->CompletedChunkCount < MaxSnapshotChunksInFlight) {
            // The callback captures its own copy, since NextChunkIndex has moved on by the time
            // the result arrives.
            const std::int32_t index = state->NextChunkIndex;
            const bool queued = QueueReliableServer(
                target, Outgoing(WireMessageKind::SnapshotChunk, transfer.Chunks()[static_cast<std::size_t>(index)]),
                TransportPriority::Snapshot, state.get(),
                [this, state, index](ReliableDeliveryResult result) { CompleteSnapshotChunk(state, index, result); });
            if (!queued) {
                AbortPeerSync(target, "Reliable snapshot chunk outbox is full or invalid.");
                // The break leaves only the inner loop; the flag keeps the code below from going
                // on to the End.
                refused = true;
                break;
            }
            ++state->NextChunkIndex;
        }
        // The End is due when every chunk is confirmed, not merely queued. The state is tested
        // again because queuing may have changed which transfer is current.
        if (refused || !IsCurrentSnapshotState(state) || state->EndScheduled || state->NextChunkIndex < count ||
            state->CompletedChunkCount < count) {
            continue;
        }
        const bool queued = QueueReliableServer(
            target, Outgoing(WireMessageKind::SnapshotEnd, transfer.End()), TransportPriority::Snapshot, state.get(),
            [this, state](ReliableDeliveryResult result) { CompleteSnapshotEnd(state, result); });
        if (queued) {
            state->EndScheduled = true;
        } else {
            AbortPeerSync(target, "Reliable SnapshotEnd outbox is full or invalid.");
        }
    }
}

// Only records the result; the chunks follow at the next PumpSnapshotTransfers. A result for a
// replaced transfer is ignored, so it cannot abort the sync that took its place.
void MultiplayerSessionRouter::CompleteSnapshotBegin(const SnapshotStatePointer& state, ReliableDeliveryResult result) {
    if (!IsCurrentSnapshotState(state)) {
        return;
    }
    if (result == ReliableDeliveryResult::Succeeded) {
        state->BeginSucceeded = true;
    } else {
        AbortPeerSync(state->TargetPlayerId, "SnapshotBegin delivery failed: " + ToString(result) + ".");
    }
}

void MultiplayerSessionRouter::CompleteSnapshotChunk(const SnapshotStatePointer& state, std::int32_t index,
                                                     ReliableDeliveryResult result) {
    if (!IsCurrentSnapshotState(state)) {
        return;
    }
    if (result == ReliableDeliveryResult::Succeeded) {
        // Counts confirmations in whatever order they come, which is enough for the window and for
        // the End. The index serves the failure message alone.
        ++state->CompletedChunkCount;
    } else {
        AbortPeerSync(state->TargetPlayerId,
                      "Snapshot chunk " + std::to_string(index) + " delivery failed: " + ToString(result) + ".");
    }
}

void MultiplayerSessionRouter::CompleteSnapshotEnd(const SnapshotStatePointer& state, ReliableDeliveryResult result) {
    if (!IsCurrentSnapshotState(state)) {
        return;
    }
    const std::string target = state->TargetPlayerId;
    if (result != ReliableDeliveryResult::Succeeded) {
        AbortPeerSync(target, "SnapshotEnd delivery failed: " + ToString(result) + ".");
        return;
    }
    // The transfer is over on the sending side; from here the host waits for the client's
    // acknowledgement.
    _snapshotTransfers.erase(target);
    const auto* peer = FindPeer(target);
    // The state is changed only from SendingSnapshot, so a peer that has already moved on is not
    // set back.
    if (peer != nullptr && peer->State == AuthorityPeerSyncState::SendingSnapshot) {
        _server->Peers().MarkWaitingSnapshotAck(target);
    }
}

// ---- host: acknowledgement and catch-up --------------------------------------------------------------------------

void MultiplayerSessionRouter::HandleSnapshotAck(const std::string& trustedPlayerId,
                                                 const Protocol::SnapshotAckMessage& acknowledgement) {
    // The acknowledgement can overtake the delivery result of the End. Dropping the transfer first
    // makes that result stale, so CompleteSnapshotEnd cannot put the peer back to waiting. The
    // revision used below is the host's own record of the snapshot; the number in the message
    // serves only when there is no peer.
    CancelSnapshotTransfer(trustedPlayerId);
    const auto* peer = FindPeer(trustedPlayerId);
    SendCatchUpOrRestartSnapshot(trustedPlayerId,
                                 peer != nullptr ? peer->ActiveSnapshotRevision : acknowledgement.AppliedRevision);
}

void MultiplayerSessionRouter::SendCatchUpOrRestartSnapshot(const std::string& trustedPlayerId,
                                                            std::int64_t appliedRevision) {
    std::vector<Protocol::CommitMessage> commits;
    // If the journal cannot supply the commits after this revision, a catch-up would leave a gap,
    // so the player gets a new snapshot, which StartSnapshot may postpone.
    if (!_server->Journal().TryReadAfter(appliedRevision, commits)) {
        StartSnapshot(trustedPlayerId);
        return;
    }
    const auto* peer = FindPeer(trustedPlayerId);
    if (peer == nullptr) {
        return;
    }
    CancelCatchUpTransfer(trustedPlayerId);
    CancelCommitTransfers(trustedPlayerId);
    auto state = std::make_shared<ServerCatchUpSendState>();
    state->TargetPlayerId = trustedPlayerId;
    state->Commits = std::move(commits);
    // Taken in the same call as the commits, so both describe one point. With an applied revision
    // of 40 and the host at 43, the journal supplies what follows 40 and the authority's Ready
    // names 43.
    state->TargetRevision = _server->Commands().Revision();
    _catchUpTransfers[trustedPlayerId] = std::move(state);
    // A peer that is already catching up only gets a fresh list; there is no state change to make.
    if (peer->State != AuthorityPeerSyncState::CatchingUp) {
        _server->Peers().Transition(trustedPlayerId, peer->State, AuthorityPeerSyncState::CatchingUp);
    }
}

void MultiplayerSessionRouter::PumpCatchUpTransfers() {
    // Copied for the same reason as in PumpSnapshotTransfers: the map may change during the loop.
    std::vector<CatchUpStatePointer> states;
    for (const auto& [playerId, state] : _catchUpTransfers) {
        states.push_back(state);
    }
    for (const auto& state : states) {
        if (!IsCurrentCatchUpState(state)) {
            continue;
        }
        const std::string target = state->TargetPlayerId;
        const auto count = static_cast<std::int32_t>(state->Commits.size());
        bool refused = false;
        // The same kind of window as for chunks: queued minus confirmed commits stays below
        // CommitSendWindow.
        while (state->NextCommitIndex < count &&
               state->NextCommitIndex - state->CompletedCommitCount < CommitSendWindow) {
            const std::int32_t index = state->NextCommitIndex;
            if (!QueueCommitForPeer(target, state->Commits[static_cast<std::size_t>(index)],
                                    [this, state, index](ReliableDeliveryResult result) {
                                        CompleteCatchUpCommit(state, index, result);
                                    })) {
                refused = true;  // tried again at the next flush
                break;
            }
            // Moves on only after the commit was queued, so a refused one is the first to be tried
            // next time and the order is kept. Unlike a refused chunk, a refused commit does not
            // abort the sync.
            ++state->NextCommitIndex;
        }
        // Ready waits until every commit is confirmed. With an empty list both counts are 0, the
        // loop above does nothing, and Ready goes out in the first pass.
        if (refused || !IsCurrentCatchUpState(state) || state->ReadyScheduled || state->NextCommitIndex < count ||
            state->CompletedCommitCount < count) {
            continue;
        }
        const auto* peer = FindPeer(target);
        const Protocol::ReadyMessage ready{peer != nullptr ? peer->SyncGeneration : 0,
                                           Protocol::ReadyStage::AuthorityAcknowledged, state->TargetRevision};
        const bool queued = QueueReliableServer(
            target, Outgoing(WireMessageKind::Ready, ready), TransportPriority::Critical, state.get(),
            [this, state](ReliableDeliveryResult result) { CompleteAuthorityReady(state, result); });
        if (queued) {
            state->ReadyScheduled = true;
        } else {
            AbortPeerSync(target, "Reliable authority Ready outbox is full or invalid.");
        }
    }
}

void MultiplayerSessionRouter::CompleteCatchUpCommit(const CatchUpStatePointer& state, std::int32_t index,
                                                     ReliableDeliveryResult result) {
    if (!IsCurrentCatchUpState(state)) {
        return;
    }
    if (result == ReliableDeliveryResult::Succeeded) {
        ++state->CompletedCommitCount;
        // Each delivered commit counts as progress of this peer's sync, not just the completion of
        // the whole catch-up.
        MarkPeerControlProgress(state->TargetPlayerId);
    } else {
        AbortPeerSync(state->TargetPlayerId,
                      "Catch-up commit " + std::to_string(index) + " delivery failed: " + ToString(result) + ".");
    }
}

void MultiplayerSessionRouter::CompleteAuthorityReady(const CatchUpStatePointer& state, ReliableDeliveryResult result) {
    if (!IsCurrentCatchUpState(state)) {
        return;
    }
    const std::string target = state->TargetPlayerId;
    if (result != ReliableDeliveryResult::Succeeded) {
        AbortPeerSync(target, "Authority Ready delivery failed: " + ToString(result) + ".");
        return;
    }
    // Kept before the entry is erased, because the peer's next state must name the same revision
    // as the Ready that was sent.
    const std::int64_t revision = state->TargetRevision;
    _catchUpTransfers.erase(target);
    const auto* peer = FindPeer(target);
    // As after the End, a peer that has left the expected state in the meantime is not changed.
    if (peer != nullptr && peer->State == AuthorityPeerSyncState::CatchingUp) {
        _server->Peers().MarkWaitingReadyAck(target, revision);
    }
}

void MultiplayerSessionRouter::HandleClientReady(const std::string& trustedPlayerId,
                                                 const Protocol::ReadyMessage& ready) {
    // The client's Ready can arrive before the delivery result of the authority's. Removing the
    // state makes that result stale, so CompleteAuthorityReady cannot move a ready peer back to
    // waiting.
    CancelCatchUpTransfer(trustedPlayerId);
    std::vector<Protocol::CommitMessage> tail;
    // The host may have committed more since the catch-up list was made; this tail closes the gap
    // from the client's revision. If the journal cannot supply it, or it is longer than the peer's
    // queue allows, a new snapshot replaces it.
    if (!_server->Journal().TryReadAfter(ready.AppliedRevision, tail) ||
        tail.size() > static_cast<std::size_t>(MaxQueuedCommitsPerPeer)) {
        StartSnapshot(trustedPlayerId);
        return;
    }
    for (const auto& commit : tail) {
        // The tail belongs to no transfer, hence no callback. A refusal partway returns before
        // MarkReady, so a peer with an incomplete tail is not declared ready here.
        if (!QueueCommitForPeer(trustedPlayerId, commit, nullptr)) {
            RecoverCommitPeer(trustedPlayerId, "Ready journal tail exceeded the peer budget.");
            return;
        }
    }
    // Looked up after the tail was queued, so the pointer used below is a current one.
    const auto* peer = FindPeer(trustedPlayerId);
    if (peer == nullptr) {
        return;
    }
    _server->Peers().MarkReady(trustedPlayerId, peer->ClientInstanceId, ready.AppliedRevision);
    _peerControlProgress.erase(trustedPlayerId);
    QueueGameplayStartToPeer(trustedPlayerId);
    MarkPlayerEphemeralStatesDirty();
}

void MultiplayerSessionRouter::PumpDeferredSnapshotRestarts() {
    if (!_server || !_server->SessionActive() || _deferredSnapshotRestarts.empty()) {
        return;
    }
    // StartSnapshot inserts into and erases from the same set, so the loop runs over a copy.
    const std::vector<std::string> deferred(_deferredSnapshotRestarts.begin(), _deferredSnapshotRestarts.end());
    const double now = Now();
    for (const auto& playerId : deferred) {
        if (FindPeer(playerId) == nullptr) {
            // The player is no longer a peer, and a request kept for it would be looked at on
            // every later pass.
            _deferredSnapshotRestarts.erase(playerId);
            continue;
        }
        const auto lastStart = _lastSnapshotStartedAtSeconds.find(playerId);
        if (lastStart != _lastSnapshotStartedAtSeconds.end() &&
            now - lastStart->second < MinimumSnapshotRestartSeconds) {
            // Still inside the spacing; the entry stays and is looked at again in the next call.
            continue;
        }
        // Must come before StartSnapshot, which may postpone the player again because of queued
        // system work. Erased afterwards, that new request would be lost.
        _deferredSnapshotRestarts.erase(playerId);
        StartSnapshot(playerId);
    }
}

// ---- client: taking snapshot messages ----------------------------------------------------------------------------

bool MultiplayerSessionRouter::AcceptClientSnapshotBegin(const Transport::InboundWirePacket& packet,
                                                         const WireEnvelope& envelope, std::uint32_t& generation) {
    // TryPayload has to be the first condition below, as the others read the message it fills in.
    // Sizes and counts are limited before anything reaches the client, and a Begin of an older
    // generation is refused.
    std::optional<Protocol::SnapshotBeginMessage> begin;
    // A Begin is taken only after a Welcome of this handshake bound the client to the authority.
    if (!TryPayload(envelope, begin) || _activeSyncGeneration == 0 || begin->SyncGeneration == 0 ||
        begin->SyncGeneration < _activeSyncGeneration || Foundation::Text::IsNullOrWhiteSpace(begin->SnapshotId) ||
        Foundation::Text::Utf16Length(begin->SnapshotId) > MaxSnapshotIdCharacters || begin->Revision < 0 ||
        begin->ServerTick < 0 || begin->ChunkCount < 1 ||
        begin->ChunkCount > Protocol::SnapshotTransferLimits::DefaultMaxChunkCount || begin->TotalBytes < 0 ||
        begin->TotalBytes > Protocol::SnapshotTransferLimits::DefaultMaxSnapshotBytes) {
        return false;
    }
    // With generation 3 active, a Begin of 2 has been refused above, one of 3 continues the round,
    // and one of 4 comes here. What belongs to the old round, such as pending client deliveries
    // and received commits, is dropped before the new number is taken over.
    if (begin->SyncGeneration > _activeSyncGeneration) {
        _outbox.CancelOwner(ReliableDeliveryOwner::Client);
        ClearCommandDeliveries();
        _clientHeartbeatDelivery.reset();
        ResetCommitReception();
        _client->BeginSnapshotRound();
        _activeSyncGeneration = begin->SyncGeneration;
        // The empty id marks the new round as having no snapshot yet, which sends this Begin into
        // the branch below.
        _activeClientSnapshotId.clear();
        _clientSnapshotEndAccepted = false;
    }
    generation = begin->SyncGeneration;
    if (_activeClientSnapshotId.empty()) {
        if (!_client->TryEnqueueSnapshotBegin(packet.TrustedSenderPlayerId(), *begin, ReceiveTimestamp(packet))) {
            return false;
        }
        // Set only after the client has queued the Begin. If it refuses, the id stays empty and a
        // resent Begin gets another try.
        _activeClientSnapshotId = begin->SnapshotId;
        return true;
    }
    // A resent Begin of the current snapshot is accepted without being queued again; another id
    // within the same generation is refused.
    return _activeClientSnapshotId == begin->SnapshotId;
}

bool MultiplayerSessionRouter::AcceptClientSnapshotChunk(const Transport::InboundWirePacket& packet,
                                                         const WireEnvelope& envelope, std::uint32_t& generation) {
    std::optional<Protocol::SnapshotChunkMessage> chunk;
    if (!TryPayload(envelope, chunk) || _activeClientSnapshotId.empty() ||
        chunk->SyncGeneration != _activeSyncGeneration || chunk->SnapshotId != _activeClientSnapshotId) {
        return false;
    }
    // Once the End is accepted, a resent chunk is no longer handed to the client but still gets
    // true, so it counts as accepted. Before that, a chunk the client cannot queue is refused.
    if (!_clientSnapshotEndAccepted &&
        !_client->TryEnqueueSnapshotChunk(packet.TrustedSenderPlayerId(), *chunk, ReceiveTimestamp(packet))) {
        return false;
    }
    // Written only on the way to true, so after a refusal the caller's value is unchanged.
    generation = chunk->SyncGeneration;
    return true;
}

bool MultiplayerSessionRouter::AcceptClientSnapshotEnd(const Transport::InboundWirePacket& packet,
                                                       const WireEnvelope& envelope, std::uint32_t& generation) {
    std::optional<Protocol::SnapshotEndMessage> end;
    if (!TryPayload(envelope, end) || _activeClientSnapshotId.empty() || end->SyncGeneration != _activeSyncGeneration ||
        end->SnapshotId != _activeClientSnapshotId) {
        return false;
    }
    // A resent End takes the same way as a late chunk: it is accepted but not queued a second
    // time.
    if (!_clientSnapshotEndAccepted) {
        if (!_client->TryEnqueueSnapshotEnd(packet.TrustedSenderPlayerId(), *end, ReceiveTimestamp(packet))) {
            return false;
        }
        // Follows the successful enqueue, so an End the client could not queue can be sent again
        // and does not close the round to missing chunks.
        _clientSnapshotEndAccepted = true;
    }
    generation = end->SyncGeneration;
    return true;
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
