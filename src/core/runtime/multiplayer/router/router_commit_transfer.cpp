// Commit transfer on the host: every commit queued per peer in revision order;
// the host's own client gets its small commits over the loopback, up to a
// bounded number on their way at once (a tick's burst arrives in the next
// frame), remote peers get runs of small commits in one shared batch packet
// confirmed by their progress reports. A peer that cannot keep up is
// recovered with a fresh snapshot, the host's own client with a local
// re-handshake.
//
// Commits too large for one wire message travel in parts and a peer is
// recovered in router_commit_parts.cpp; the commits' cached encodings are
// made in router_commit_encoding.cpp.
//
// Each commit is encoded once for all the peers it is queued for. Batches are
// sized from those cached sizes: the plain envelope text bounds the sent one
// (compressed only when that is shorter), and past it an estimate from the
// compression ratio of the last batch written of the run's size (or of the
// nearest smaller size: a larger batch compresses better) decides (before any,
// a run stays within the plain bound). Nothing is compressed on trial: the batch is
// compressed once, when it is written, and cut back to the commits whose plain
// text fits should its compressed text come out larger than estimated.

#include <algorithm>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/protocol/codec/random_id.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Protocol::CommitBatchMessage;
using Protocol::CommitMessage;
using Protocol::WireEnvelope;
using Protocol::WireMessageKind;
using RouterRecords::CommitSendState;
using RouterRecords::SmallCommitBatchSend;
using Server::Replication::AuthorityPeerSyncState;
using Transport::TransportPriority;
using Transport::TransportTarget;

namespace {

// Sizes are measured with the largest possible message id, so the real message always fits.
constexpr std::uint64_t LargestMessageId = std::numeric_limits<std::uint64_t>::max();

}  // namespace

// ---- queueing ----------------------------------------------------------------------------------------------------

namespace {

// A run of commits measured as one batch: its payload's bytes and its bytes as a JSON string.
struct BatchSize {
    std::int64_t PayloadBytes = 0;
    std::int64_t QuotedBytes = 0;

    // The run with one more commit: a comma and the commit's text (neither the comma nor "]}" is escaped).
    BatchSize With(const RouterRecords::EncodedCommit& commit, bool first) const {
        const std::int64_t separator = first ? 0 : 1;
        return {PayloadBytes + separator + commit.PayloadBytes, QuotedBytes + separator + commit.QuotedBytes - 2};
    }
};

constexpr std::int64_t BatchClosingBytes = 2;  // "]}"

BatchSize EmptyBatch(const RouterRecords::CommitWireSizing& sizing) {
    const auto opening = static_cast<std::int64_t>(sizing.BatchOpening.size());
    return {opening + BatchClosingBytes, 2 + sizing.BatchOpeningQuotedBytes + BatchClosingBytes};
}

// The size class of a batch payload of `payloadBytes`: 0 below 1 KiB, 1 below 2 KiB, ... the last one beyond.
std::size_t CompressionClass(std::int64_t payloadBytes, std::size_t classes) {
    std::size_t size = 0;
    for (std::int64_t bound = 1024; size + 1 < classes && payloadBytes >= bound; bound *= 2) {
        ++size;
    }
    return size;
}

// A batch's compressed form as a JSON string, estimated from the compressed bytes per payload byte of the last
// batch written of its size class or the nearest smaller one, with room for a worse ratio (an eighth more, and a
// block header's worth); -1 while no batch of that size or smaller has been compressed.
template <std::size_t Classes>
std::int64_t EstimatedCompressedBatchBytes(const std::array<double, Classes>& ratios, std::int64_t payloadBytes) {
    double ratio = 0.0;
    for (std::size_t size = CompressionClass(payloadBytes, Classes) + 1; size-- > 0 && ratio <= 0.0;) {
        ratio = ratios[size];
    }
    if (ratio <= 0.0) {
        return -1;
    }
    constexpr double Headroom = 1.125;
    constexpr std::int64_t FixedHeadroomBytes = 64;
    return static_cast<std::int64_t>(ratio * Headroom * static_cast<double>(payloadBytes)) + FixedHeadroomBytes;
}

}  // namespace

bool MultiplayerSessionRouter::QueueCommitForPeer(const std::string& target, const CommitMessage& commit,
                                                  Completion completion) {
    const auto* peer = FindPeer(target);
    const auto transport = ResolveServerTransport(target);
    if (peer == nullptr || !transport) {
        return false;
    }
    // Encoded once for all the peers it is queued for.
    const auto encoded = EncodeForPeers(commit);
    const std::int32_t payloadBytes = encoded->PayloadBytes;
    if (payloadBytes > Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes) {
        return false;
    }
    const auto existing = _commitTransfers.find(target);
    std::int64_t queuedBytes = 0;
    if (existing != _commitTransfers.end()) {
        for (const auto& state : existing->second) {
            if (state->Commit().Revision == commit.Revision) {
                return true;  // queueing is idempotent
            }
            queuedBytes += state->PayloadBytes;
        }
        if (static_cast<std::int32_t>(existing->second.size()) >= MaxQueuedCommitsPerPeer) {
            return false;
        }
    }
    if (MaxQueuedCommitBytesPerPeer - queuedBytes < payloadBytes) {
        return false;
    }
    // Measured as the envelope it travels in, with the largest message id, from the cached sizes: the plain text
    // bounds the sent one, which is compressed only when that is shorter. Only a commit whose plain envelope is
    // too large is compressed here, to learn whether it fits at all.
    const std::int32_t safeBudget = transport->Limits().SafeMaxWireUtf8Bytes();
    const bool local = IsLocalPlayer(target);
    std::int64_t envelopePayloadBytes = payloadBytes;
    std::int64_t plainBytes = 0;
    if (local) {
        plainBytes = PlainCommitEnvelopeBytes(WireMessageKind::Commit, encoded->QuotedBytes);
    } else {
        const auto size = EmptyBatch(BatchSizing(peer->SyncGeneration)).With(*encoded, true);
        envelopePayloadBytes = size.PayloadBytes;
        plainBytes = PlainCommitEnvelopeBytes(WireMessageKind::CommitBatch, size.QuotedBytes);
    }
    const bool payloadFits = envelopePayloadBytes <= Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes;
    const bool plainFits = payloadFits && plainBytes <= safeBudget;
    bool small = plainFits;
    if (payloadFits && !plainFits) {
        OutgoingMessage probe{WireMessageKind::Commit, encoded->Payload, 0};
        if (!local) {
            CommitStatePointer alone = std::make_shared<CommitSendState>();
            alone->Encoded = encoded;
            probe = {WireMessageKind::CommitBatch, CommitBatchPayload(peer->SyncGeneration, {alone}), 0};
        }
        small = _codec->FitsUtf8Budget(_codec->Encode(CreateEnvelope(LargestMessageId, std::move(probe), false)),
                                       safeBudget);
    }
    auto state = RouterRecords::MakePooled<CommitSendState>(_commitStateBlocks);
    state->Target = target;
    state->Encoded = encoded;
    if (!small) {
        state->Parts = Protocol::CommitFragmenter::Create(encoded->Payload, commit.Revision, peer->SyncGeneration,
                                                          *_codec, safeBudget, true);
    }
    state->FitsOnlyCompressed = small && !plainFits;
    state->PayloadBytes = payloadBytes;
    state->Generation = peer->SyncGeneration;
    state->StartedAt = Now();
    state->Completion = std::move(completion);
    if (existing != _commitTransfers.end()) {
        existing->second.push_back(std::move(state));
        return true;
    }
    if (_spareCommitQueue.empty()) {
        _commitTransfers[target].push_back(std::move(state));
        return true;
    }
    // The last emptied queue, its key and storage reused.
    _spareCommitQueue.key().assign(target);
    auto inserted = _commitTransfers.insert(std::move(_spareCommitQueue));
    inserted.position->second.push_back(std::move(state));
    return true;
}

// ---- sending -----------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::PumpCommitTransfers() {
    // Copied first: a recovery drops queues. The strings keep their capacity from pump to pump.
    auto& targets = _commitPumpTargets;
    targets.resize(_commitTransfers.size());
    std::size_t count = 0;
    for (const auto& [target, queue] : _commitTransfers) {
        targets[count++] = target;
    }
    const double now = Now();
    for (std::size_t t = 0; t < count; ++t) {
        const auto& target = targets[t];
        const auto found = _commitTransfers.find(target);
        if (found == _commitTransfers.end() || found->second.empty()) {
            continue;
        }
        const auto& queue = found->second;
        CommitStatePointer examined = queue.front();
        if (!IsLocalPlayer(target) && !examined->Parts) {
            const std::size_t window = std::min(queue.size(), static_cast<std::size_t>(CommitSendWindow));
            for (std::size_t i = 0; i < window; ++i) {
                if (queue[i]->Parts) {
                    examined = queue[i];
                    break;
                }
                if (!queue[i]->SingleScheduled) {
                    break;
                }
            }
        }
        if (now - examined->StartedAt >= CommitSendDeadlineSeconds) {
            RecoverCommitPeer(target, "Commit transfer deadline exceeded.");
            continue;
        }
        if (examined->Parts) {
            PumpCommitParts(examined, now);
            continue;
        }
        if (IsLocalPlayer(target)) {
            PumpLocalCommits(queue, now);  // remote small commits travel in batches
        }
    }
    PumpSmallCommitBatches();
}

void MultiplayerSessionRouter::PumpLocalCommits(const std::deque<CommitStatePointer>& queue, double now) {
    // Scheduled commits stay queued until their send is reported, so they are the ones on their way.
    std::int32_t onTheirWay = 0;
    for (std::size_t i = 0; i < queue.size() && onTheirWay < MaxLocalCommitsInFlight; ++i) {
        const auto& state = queue[i];
        if (state->Parts) {
            return;  // its parts go when it leads the queue, and nothing after it before they are applied
        }
        if (!state->SingleScheduled) {
            if (!QueueLocalCommit(state)) {
                return;  // tried again at the next pump
            }
            state->SingleScheduled = true;
            state->LastSentAt = now;
        }
        ++onTheirWay;
    }
}

void MultiplayerSessionRouter::SelectSmallCommitRun(const std::string& playerId, double now,
                                                    std::vector<CommitStatePointer>& run) {
    run.clear();
    const auto found = _commitTransfers.find(playerId);
    if (found == _commitTransfers.end()) {
        return;
    }
    const std::int32_t safeBudget = _externalTransport->Limits().SafeMaxWireUtf8Bytes();
    BatchSize size;
    const auto& queue = found->second;
    const std::size_t window = std::min(queue.size(), static_cast<std::size_t>(CommitSendWindow));
    for (std::size_t i = 0; i < window; ++i) {
        const auto& state = queue[i];
        if (state->Parts) {
            break;
        }
        if (state->SingleScheduled && now - state->LastSentAt < CommitBatchRetrySeconds) {
            if (run.empty()) {
                continue;
            }
            break;
        }
        if (!run.empty() && (state->Generation != run.front()->Generation ||
                             state->Commit().Revision != run.back()->Commit().Revision + 1)) {
            break;
        }
        const bool first = run.empty();
        if (first) {
            size = EmptyBatch(BatchSizing(state->Generation));
        }
        if (state->FitsOnlyCompressed) {
            // Its one-commit batch was measured compressed when it was queued: it travels alone.
            if (first) {
                run.push_back(state);
            }
            break;
        }
        // The plain text bounds the sent one; past it, the compressed estimate decides, and the sent text is
        // checked once more when the batch is written (PumpSmallCommitBatches).
        const auto grown = size.With(*state->Encoded, first);
        if (grown.PayloadBytes > Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes) {
            break;
        }
        const bool plainFits = PlainCommitEnvelopeBytes(WireMessageKind::CommitBatch, grown.QuotedBytes) <= safeBudget;
        if (!plainFits) {
            if (first) {
                break;  // alone it is measured as it was queued; a first commit only joins a run as plain text
            }
            const std::int64_t estimate = EstimatedCompressedBatchBytes(_commitBatchCompression, grown.PayloadBytes);
            if (estimate < 0 || PlainCommitEnvelopeBytes(WireMessageKind::CommitBatch, estimate) > safeBudget) {
                break;
            }
        }
        run.push_back(state);
        size = grown;
        if (run.size() == CommitBatchMessage::MaximumCommits) {
            break;
        }
    }
}

bool MultiplayerSessionRouter::ShouldRunWait(const CommitStatePointer& first, double now) const {
    const double interval = _options->CommitBatchIntervalSeconds;
    if (now >= _nextCommitBatchAt || now - first->StartedAt >= interval) {
        return false;
    }
    const auto* peer = FindPeer(first->Target);
    if (peer != nullptr && peer->State == AuthorityPeerSyncState::CatchingUp) {
        return false;  // a joining player's catch-up is known whole: waiting gathers nothing and delays its Ready
    }
    const bool answersCommand = first->Commit().Revision <= _server->Commands().LastClientCommandCommitRevision();
    return !(answersCommand && peer != nullptr && peer->State == AuthorityPeerSyncState::Ready);
}

bool MultiplayerSessionRouter::ShouldRunLeaveNextFrame(const std::vector<CommitStatePointer>& run) const {
    if (!_replicationFrameStepped || _previousReplicationFrameStepped || run.empty() ||
        run.front()->Commit().Revision <= _server->Commands().LastClientCommandCommitRevision()) {
        return false;  // no light frame follows, or a player waits for its command's result
    }
    if (const auto* peer = FindPeer(run.front()->Target);
        peer != nullptr && peer->State == AuthorityPeerSyncState::CatchingUp) {
        return false;  // a joining player's catch-up goes at once
    }
    std::int64_t payloadBytes = 0;
    for (const auto& state : run) {
        payloadBytes += state->PayloadBytes;
    }
    return payloadBytes > Protocol::JsonWireCodec::CompressionThresholdUtf8Bytes;
}

void MultiplayerSessionRouter::PumpSmallCommitBatches() {
    ReleaseInactiveCommitBatch();
    if (!_externalTransport || _smallCommitBatch || _commitTransfers.empty()) {
        return;  // one small batch in flight at a time
    }
    const double now = Now();
    const std::size_t peerCount = _commitTransfers.size();
    const std::size_t heldCursor = _commitBatchCursor;
    const std::string* chosen = nullptr;
    auto& run = _commitRunChosen;
    auto& candidate = _commitRunCandidate;
    run.clear();
    for (std::size_t offset = 0; offset < peerCount && chosen == nullptr; ++offset) {
        const std::size_t position = (_commitBatchCursor + offset) % peerCount;
        const auto& peer = std::next(_commitTransfers.begin(), static_cast<std::ptrdiff_t>(position))->first;
        if (IsLocalPlayer(peer)) {
            continue;
        }
        SelectSmallCommitRun(peer, now, candidate);
        if (candidate.empty() || ShouldRunWait(candidate.front(), now)) {
            continue;
        }
        chosen = &peer;
        run.swap(candidate);
        _commitBatchCursor = position + 1;
    }
    if (run.empty()) {
        return;
    }
    if (ShouldRunLeaveNextFrame(run)) {
        _commitBatchCursor = heldCursor;  // the same peer's run is chosen first next frame
        return;
    }
    std::shared_ptr<SmallCommitBatchSend> batch;
    Transport::OutboundWirePacket packet;
    const auto build = [&] {
        const std::int64_t firstRevision = run.front()->Commit().Revision;
        const std::int64_t lastRevision = run.back()->Commit().Revision;
        const std::uint32_t generation = run.front()->Generation;
        batch = RouterRecords::MakePooled<SmallCommitBatchSend>(_commitBatchBlocks);
        // Room for the run of every peer with a queue: each list below is allocated once.
        const std::size_t queues = _commitTransfers.size();
        batch->Members.reserve(run.size() * queues);
        batch->Members.assign(run.begin(), run.end());
        std::vector<std::string> receivers;
        receivers.reserve(queues);
        receivers.push_back(*chosen);
        for (const auto& [other, queue] : _commitTransfers) {
            if (&other == chosen || IsLocalPlayer(other)) {
                continue;
            }
            auto& collected = _commitRunCandidate;
            collected.clear();
            const std::size_t window = std::min(queue.size(), static_cast<std::size_t>(CommitSendWindow));
            for (std::size_t i = 0; i < window; ++i) {
                const auto& state = queue[i];
                if (state->Parts) {
                    break;
                }
                if (state->Commit().Revision < firstRevision) {
                    continue;
                }
                if (state->Commit().Revision > lastRevision || state->Generation != generation) {
                    break;
                }
                collected.push_back(state);
            }
            if (collected.size() == run.size() && collected.front()->Commit().Revision == firstRevision) {
                batch->Members.insert(batch->Members.end(), collected.begin(), collected.end());
                receivers.push_back(other);
            }
        }
        // The payload is written from the commits' cached texts and handed to the envelope without a copy.
        auto envelope = CreateEnvelope(
            NextServerMessageId(),
            OutgoingMessage{WireMessageKind::CommitBatch, CommitBatchPayload(generation, run), 0}, false);
        // A catch-up for one joining player travels beside its snapshot, on that player's own budget.
        const auto* peer = FindPeer(*chosen);
        const auto priority =
            receivers.size() == 1 && peer != nullptr && peer->State == AuthorityPeerSyncState::CatchingUp
                ? TransportPriority::Snapshot
                : TransportPriority::Reliable;
        const bool created = TryCreatePacket(_externalTransport, envelope,
                                             TransportTarget::Targeted(std::move(receivers)), priority, packet);
        // The ratio the next runs are estimated from; the codec has just compressed this payload (it offers every
        // commit batch above its threshold to gzip) and remembers its compressed form.
        constexpr auto Threshold = static_cast<std::size_t>(Protocol::JsonWireCodec::CompressionThresholdUtf8Bytes);
        if (envelope.Payload.size() > Threshold) {
            const auto payloadBytes = static_cast<std::int64_t>(envelope.Payload.size());
            _commitBatchCompression[CompressionClass(payloadBytes, _commitBatchCompression.size())] =
                static_cast<double>(_codec->GetCompressedQuotedUtf8ByteCount(envelope.Payload)) /
                static_cast<double>(payloadBytes);
        }
        return created;
    };
    const std::string previousError = _lastProtocolError;
    bool built = build();
    if (!built && run.size() > 1) {
        // Compressed larger than its estimate: cut back to the commits whose plain text fits, which is sent as is
        // or shorter.
        const std::int32_t safeBudget = _externalTransport->Limits().SafeMaxWireUtf8Bytes();
        BatchSize size = EmptyBatch(BatchSizing(run.front()->Generation));
        std::size_t fitting = 0;
        for (; fitting < run.size(); ++fitting) {
            const auto grown = size.With(*run[fitting]->Encoded, fitting == 0);
            if (PlainCommitEnvelopeBytes(WireMessageKind::CommitBatch, grown.QuotedBytes) > safeBudget) {
                break;
            }
            size = grown;
        }
        if (fitting > 0 && fitting < run.size()) {
            run.resize(fitting);
            built = build();
            if (built) {
                _lastProtocolError = previousError;
            }
        }
    }
    if (!built ||
        !_outbox.TryAdd(
            ReliableDeliveryOwner::Server, _externalTransport, packet, WireMessageKind::CommitBatch, "", batch.get(),
            [this, batch](ReliableDeliveryResult result) { CompleteSmallCommitBatch(batch, result); }, now)) {
        return;  // tried again at the next pump
    }
    _smallCommitBatch = batch;
    _nextCommitBatchAt = now + _options->CommitBatchIntervalSeconds;
    for (const auto& member : batch->Members) {
        member->SingleScheduled = true;
        member->LastSentAt = now;
        auto& offered = _highestCommitOffered[member->Target];
        offered = std::max(offered, member->Commit().Revision);
    }
}

void MultiplayerSessionRouter::CompleteSmallCommitBatch(const std::shared_ptr<SmallCommitBatchSend>& batch,
                                                        ReliableDeliveryResult result) {
    if (batch != _smallCommitBatch) {
        return;
    }
    _smallCommitBatch.reset();
    if (result == ReliableDeliveryResult::Succeeded) {
        return;  // members stay queued until the peers' progress confirms them
    }
    const double resendAt = Now() - CommitBatchRetrySeconds;
    for (const auto& member : batch->Members) {
        member->LastSentAt = resendAt;
    }
}

// ---- confirmation ------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::ReceiveCommitProgress(const std::string& sender, const WireEnvelope& envelope) {
    std::optional<Protocol::CommitProgressMessage> progress;
    if (!TryPayload(envelope, progress) || progress->AppliedRevision < 0) {
        return;
    }
    const auto* peer = FindPeer(sender);
    const auto offered = _highestCommitOffered.find(sender);
    if (peer == nullptr || progress->SyncGeneration != peer->SyncGeneration || offered == _highestCommitOffered.end() ||
        offered->second < progress->AppliedRevision) {
        return;
    }
    MarkPeerSeen(sender);
    while (true) {
        const auto found = _commitTransfers.find(sender);
        if (found == _commitTransfers.end() || found->second.empty()) {
            return;
        }
        const auto head = found->second.front();
        if (head->Parts || !head->SingleScheduled || head->Generation != progress->SyncGeneration ||
            head->Commit().Revision > progress->AppliedRevision) {
            return;
        }
        MarkPeerControlProgress(sender);
        CompleteCommitTransfer(head, ReliableDeliveryResult::Succeeded);
    }
}

void MultiplayerSessionRouter::ReceiveCommitReceipt(const std::string& sender, const WireEnvelope& envelope) {
    std::optional<Protocol::CommitReceiptMessage> receipt;
    if (!TryPayload(envelope, receipt)) {
        return;
    }
    const auto found = _commitTransfers.find(sender);
    if (found == _commitTransfers.end()) {
        return;
    }
    CommitStatePointer state;
    for (const auto& candidate : found->second) {
        if (candidate->Commit().Revision == receipt->Revision) {
            state = candidate;
            break;
        }
    }
    if (!state || !state->Parts || receipt->SyncGeneration != state->Generation ||
        state->NextPart != static_cast<std::int32_t>(state->Parts->size()) ||
        receipt->Sha256 != state->Parts->front().Sha256) {
        return;
    }
    MarkPeerSeen(sender);
    state->ReceiptReceived = true;
    state->Completed = static_cast<std::int32_t>(state->Parts->size());
    CompleteCommitTransfer(state, ReliableDeliveryResult::Succeeded);
    ReleaseInactiveSharedParts();
}

void MultiplayerSessionRouter::CompleteCommitTransfer(const CommitStatePointer& state, ReliableDeliveryResult result) {
    if (!IsQueued(state)) {
        return;
    }
    if (result != ReliableDeliveryResult::Succeeded) {
        RecoverCommitPeer(state->Target, "Commit delivery failed: " + ToString(result));
        return;
    }
    const auto found = _commitTransfers.find(state->Target);
    if (found->second.front() != state) {
        return;  // completed when it becomes the head (a delivered local commit, at once after the one before it)
    }
    found->second.pop_front();
    state->Queued = false;
    _outbox.CancelTag(state.get());
    if (found->second.empty()) {
        _spareCommitQueue = _commitTransfers.extract(found);
    }
    ReleaseInactiveCommitBatch();
    ReleaseInactiveSharedParts();
    if (state->Completion) {
        const auto completion = std::move(state->Completion);
        state->Completion = nullptr;
        completion(ReliableDeliveryResult::Succeeded);
    }
    // The host's own client: a later commit whose send was reported first is done now that it leads.
    const auto next = _commitTransfers.find(state->Target);
    if (next != _commitTransfers.end() && next->second.front()->Delivered) {
        const auto head = next->second.front();
        CompleteCommitTransfer(head, ReliableDeliveryResult::Succeeded);
    }
}

bool MultiplayerSessionRouter::IsQueued(const CommitStatePointer& state) const {
    return state->Queued && _commitTransfers.contains(state->Target);
}

void MultiplayerSessionRouter::ReleaseInactiveCommitBatch() {
    if (!_smallCommitBatch) {
        return;
    }
    for (const auto& member : _smallCommitBatch->Members) {
        if (member->Queued) {
            return;
        }
    }
    _outbox.CancelTag(_smallCommitBatch.get());
    _smallCommitBatch.reset();
}

void MultiplayerSessionRouter::CancelCommitTransfers(const std::string& target) {
    _highestCommitOffered.erase(target);
    const auto found = _commitTransfers.find(target);
    if (found != _commitTransfers.end()) {
        for (const auto& state : found->second) {
            _outbox.CancelTag(state.get());
            state->Queued = false;
        }
        auto emptied = _commitTransfers.extract(found);
        emptied.mapped().clear();
        _spareCommitQueue = std::move(emptied);
    }
    ReleaseInactiveCommitBatch();
    ReleaseInactiveSharedParts();
}

void MultiplayerSessionRouter::ClearCommitTransfers() {
    std::vector<std::string> targets;
    for (const auto& [target, queue] : _commitTransfers) {
        targets.push_back(target);
    }
    for (const auto& target : targets) {
        CancelCommitTransfers(target);
    }
    if (_smallCommitBatch) {
        _outbox.CancelTag(_smallCommitBatch.get());
        _smallCommitBatch.reset();
    }
    for (const auto& members : _sharedCommitParts) {
        _outbox.CancelTag(members.get());
    }
    _sharedCommitParts.clear();
    _highestCommitOffered.clear();
    _nextCommitBatchAt = 0.0;
    _commitBatchCursor = 0;
}

// ---- diagnostics -------------------------------------------------------------------------------------------------

std::int32_t MultiplayerSessionRouter::PendingCommitTransferCount() const noexcept {
    std::size_t count = 0;
    for (const auto& [target, queue] : _commitTransfers) {
        count += queue.size();
    }
    return static_cast<std::int32_t>(count);
}

std::int64_t MultiplayerSessionRouter::PendingCommitTransferBytes() const noexcept {
    std::int64_t bytes = 0;
    for (const auto& [target, queue] : _commitTransfers) {
        for (const auto& state : queue) {
            bytes += state->PayloadBytes;
        }
    }
    return bytes;
}

double MultiplayerSessionRouter::OldestPendingCommitSeconds() const {
    double oldest = 0.0;
    const double now = Now();
    for (const auto& [target, queue] : _commitTransfers) {
        if (!queue.empty()) {
            oldest = std::max(oldest, now - queue.front()->StartedAt);
        }
    }
    return oldest;
}

std::int32_t MultiplayerSessionRouter::GetPendingCommitCount(std::string_view playerId) const {
    const auto found = _commitTransfers.find(playerId);
    return found == _commitTransfers.end() ? 0 : static_cast<std::int32_t>(found->second.size());
}

bool MultiplayerSessionRouter::LocalCommitBackpressure() const {
    return IsHost() && GetPendingCommitCount(_localPlayerId) >= LocalCommitBackpressureThreshold;
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
