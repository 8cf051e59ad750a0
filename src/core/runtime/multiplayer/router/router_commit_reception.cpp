// Commit reception on every client: commit batches from the authority are
// checked and handed to the client entry, and a guest reports its applied
// revision at most every 0.4 s, which confirms the small commits the host
// holds for it. Large commits arrive in parts, are reassembled and, once
// applied, answered with a receipt. Anything invalid or overfull asks for a
// resynchronisation.

#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Client::Replication::ClientSyncState;
using Protocol::CommitBatchValidationError;
using Protocol::WireEnvelope;
using Protocol::WireMessageKind;
using Transport::TransportPriority;

// Commits that arrive in any other state are dropped without asking for a resynchronisation.
bool MultiplayerSessionRouter::IsReplicaReceivingCommits() const {
    const auto state = _client->Replication().State();
    return state == ClientSyncState::CatchingUp || state == ClientSyncState::Ready;
}

void MultiplayerSessionRouter::ReceiveCommitBatch(const Transport::InboundWirePacket& packet,
                                                  const WireEnvelope& envelope) {
    std::optional<Protocol::CommitBatchMessage> batch;
    // Generation 0 means that no synchronisation is active. A batch from another generation is
    // merely late, so it is ignored rather than treated as an error.
    if (!TryPayload(envelope, batch) || _activeSyncGeneration == 0 || batch->SyncGeneration != _activeSyncGeneration ||
        !IsReplicaReceivingCommits()) {
        return;
    }
    // The whole batch is checked before its first commit is enqueued, so an invalid one leaves
    // nothing behind in the replica.
    switch (Protocol::ValidateCommitBatch(*batch)) {
        case CommitBatchValidationError::None:
            break;
        case CommitBatchValidationError::InvalidLength:
            RequestCommitResync("Invalid commit batch length.");
            return;
        case CommitBatchValidationError::InvalidCommit:
            RequestCommitResync("Invalid or non-contiguous commit batch.");
            return;
        default:
            RequestCommitResync("Invalid commit batch event.");
            return;
    }
    MarkAuthorityHeard();
    const std::int64_t applied = _client->Replication().AppliedRevision();
    for (const auto& commit : batch->Commits) {
        // With revision 10 applied, a batch of 9 to 12 hands on only 11 and 12. Commits enqueued
        // but not yet applied are not filtered here.
        if (commit->Revision <= applied) {
            continue;
        }
        if (!_client->TryEnqueueCommit(packet.TrustedSenderPlayerId(), *commit, ReceiveTimestamp(packet))) {
            RequestCommitResync("Commit batch exceeded replica admission capacity.");
            return;
        }
    }
    // Set even when every commit was a repeat, so a guest reports its revision again to a host
    // that may have missed the last report.
    _commitsArrivedThisRound = true;
    _commitProgressRequested = true;
}

void MultiplayerSessionRouter::ReceiveCommitFragment(const Transport::InboundWirePacket& packet,
                                                     const WireEnvelope& envelope) {
    std::optional<Protocol::CommitFragmentMessage> part;
    if (!TryPayload(envelope, part) || _activeSyncGeneration == 0 || part->SyncGeneration != _activeSyncGeneration ||
        !IsReplicaReceivingCommits()) {
        return;
    }
    // The held receipt belongs to the last commit reassembled here; the same revision and hash
    // mark this part as a repeat of that commit.
    const bool repeatsHeldReceipt = _clientCommitReceipt && _clientCommitReceipt->Revision == part->Revision &&
                                    _clientCommitReceipt->Sha256 == part->Sha256;
    if (part->Revision <= _client->Replication().AppliedRevision()) {
        if (repeatsHeldReceipt) {
            _commitReceiptRequested = true;  // the host sent the parts again: the receipt went missing
        }
        return;
    }
    if (repeatsHeldReceipt) {
        return;  // reassembled already and waiting to be applied
    }
    const double now = Now();
    std::string payload;
    const auto result = _commitAssembler.Receive(*part, now, payload);
    if (result == Protocol::CommitAssemblyResult::Invalid ||
        result == Protocol::CommitAssemblyResult::CapacityExceeded) {
        RequestCommitResync("Commit fragments failed validation or exceeded assembly capacity.");
        return;
    }
    MarkAuthorityHeard();
    // A duplicate shows that the authority is alive but is no progress, so the progress time below
    // stays as it was.
    if (result == Protocol::CommitAssemblyResult::Duplicate) {
        return;
    }
    _lastCommitProgressAtSeconds = now;
    _commitsArrivedThisRound = true;
    if (result == Protocol::CommitAssemblyResult::Complete) {
        std::optional<Protocol::CommitMessage> commit;
        // The decoded commit must carry the revision its parts announced and follow directly on
        // its predecessor, for example 8 after 7. Decoding is tested first because the commit is
        // read only if it succeeded.
        if (!_codec->TryDecodePayload(payload, commit).Success() || commit->Revision < 1 ||
            commit->Revision != part->Revision || commit->Revision != commit->PreviousRevision + 1 ||
            !_client->TryEnqueueCommit(packet.TrustedSenderPlayerId(), *commit, ReceiveTimestamp(packet))) {
            RequestCommitResync("Reassembled commit could not enter the replica.");
            return;
        }
        // The new receipt takes the place of the older one, whose delivery is cancelled. Clearing
        // the pending flag lets the new one be queued.
        if (_clientCommitReceipt) {
            _outbox.CancelTag(_clientCommitReceipt.get());
        }
        _commitReceiptPending = false;
        _clientCommitReceipt = std::make_shared<Protocol::CommitReceiptMessage>(
            Protocol::CommitReceiptMessage{part->SyncGeneration, part->Revision, part->Sha256});
    }
    // This only notes the request. QueueCommitReceipt holds it until the replica has applied the
    // receipt's revision, since being enqueued is not enough.
    _commitReceiptRequested = true;
}

void MultiplayerSessionRouter::PumpCommitReceipt() {
    PumpCommitProgress();
    // The resynchronisation clears the held receipt as well, so there is nothing left to queue
    // after it.
    if (_commitAssembler.HasExpired(Now())) {
        RequestCommitResync("Commit assembly timed out.");
        return;
    }
    QueueCommitReceipt();
}

void MultiplayerSessionRouter::QueueCommitReceipt() {
    if (!_commitReceiptRequested || _commitReceiptPending || !_clientCommitReceipt ||
        _client->Replication().AppliedRevision() < _clientCommitReceipt->Revision || !IsReplicaReceivingCommits()) {
        return;
    }
    const auto receipt = _clientCommitReceipt;
    // Cleared before sending, so a repeated part that arrives while the receipt is under way can
    // set it again and have the receipt sent once more.
    _commitReceiptRequested = false;
    _commitReceiptPending =
        QueueReliableClient(Outgoing(WireMessageKind::CommitReceipt, *receipt), TransportPriority::Critical,
                            receipt.get(), [this, receipt](ReliableDeliveryResult result) {
                                // Compares the objects, not their contents: a late result for a
                                // replaced or reset receipt must not change the flags of the
                                // current one.
                                if (_clientCommitReceipt != receipt) {
                                    return;
                                }
                                _commitReceiptPending = false;
                                if (result != ReliableDeliveryResult::Succeeded) {
                                    _commitReceiptRequested = true;
                                }
                            });
    // The outbox did not take the receipt, so the request is restored for the next pump.
    if (!_commitReceiptPending) {
        _commitReceiptRequested = true;
    }
}

void MultiplayerSessionRouter::PumpCommitProgress() {
    const double now = Now();
    const std::int64_t applied = _client->Replication().AppliedRevision();
    // This part runs on the host too; only the report below is limited to guests.
    if (applied != _observedAppliedRevision) {
        _observedAppliedRevision = applied;
        _lastCommitProgressAtSeconds = now;
        _commitBehindSinceSeconds.reset();
        // A batch asks for a report on arrival, perhaps before it is applied. When the revision
        // then moves, say from 10 to 12, this asks for another that carries 12.
        _commitProgressRequested = _commitProgressRequested || _commitsArrivedThisRound;
    }
    // At most one report is under way at a time. A request that comes too early is kept, and the
    // report sent later carries the revision applied by then.
    if (IsHost() || !_commitProgressRequested || _commitProgressPending || _activeSyncGeneration == 0 ||
        now < _nextCommitProgressAt || !IsReplicaReceivingCommits()) {
        return;
    }
    auto tag = std::make_shared<RouterRecords::DeliveryTag>();
    const Protocol::CommitProgressMessage progress{_activeSyncGeneration, applied};
    const bool queued =
        QueueReliableClient(Outgoing(WireMessageKind::CommitProgress, progress), TransportPriority::Critical, tag.get(),
                            [this, tag](ReliableDeliveryResult result) {
                                // Each report has its own tag, so a result that arrives after a
                                // reset or for an earlier report is ignored.
                                if (_commitProgressTag != tag) {
                                    return;
                                }
                                _commitProgressPending = false;
                                if (result != ReliableDeliveryResult::Succeeded) {
                                    _commitProgressRequested = true;
                                }
                            });
    // If queueing fails, the request stays and the interval does not start, so the next pump may
    // try again at once.
    if (queued) {
        _commitProgressTag = std::move(tag);
        _commitProgressRequested = false;
        _commitProgressPending = true;
        _nextCommitProgressAt = now + CommitProgressIntervalSeconds;
    }
}

void MultiplayerSessionRouter::ResetCommitProgress() {
    if (_commitProgressTag) {
        _outbox.CancelTag(_commitProgressTag.get());
        _commitProgressTag.reset();
    }
    _commitProgressRequested = false;
    _commitsArrivedThisRound = false;
    _commitProgressPending = false;
    // Back at zero, any applied revision above it counts as a change at the next pump; with the
    // arrival flag cleared, that alone asks for no report.
    _observedAppliedRevision = 0;
    _nextCommitProgressAt = 0.0;
}

// Drops half-assembled commits and any receipt still owed, so parts received so far are of no use
// afterwards.
void MultiplayerSessionRouter::ResetCommitReception() {
    ResetCommitProgress();
    _commitAssembler.Clear();
    if (_clientCommitReceipt) {
        _outbox.CancelTag(_clientCommitReceipt.get());
        _clientCommitReceipt.reset();
    }
    _commitReceiptRequested = false;
    _commitReceiptPending = false;
    _lastCommitProgressAtSeconds = 0.0;
    _commitBehindSinceSeconds.reset();
}

// Callers return right after this, as the reception state they worked on is gone. The reason text
// is kept locally; every cause is requested as a revision gap.
void MultiplayerSessionRouter::RequestCommitResync(const std::string& reason) {
    ResetCommitReception();
    _lastProtocolError = reason;
    _client->RequestResync(Protocol::ResyncReason::RevisionGap);
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
