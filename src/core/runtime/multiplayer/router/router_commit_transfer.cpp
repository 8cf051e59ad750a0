// Commit transfer on the host: every commit queued per peer in revision order;
// the host's own client gets its commits one at a time over the loopback,
// remote peers get runs of small commits in one shared batch packet confirmed
// by their progress reports. A peer that cannot keep up is recovered with a
// fresh snapshot, the host's own client with a local re-handshake.
//
// Commits too large for one wire message are cut into parts when queued and
// sent at most 8 parts ahead of the transport, one packet for every peer at
// the same part; the peer's receipt of the applied commit completes them, and
// a missing receipt sends every part again, at most three times.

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

bool MultiplayerSessionRouter::QueueCommitForPeer(const std::string& target, const CommitMessage& commit,
                                                  Completion completion) {
    const auto* peer = FindPeer(target);
    const auto transport = ResolveServerTransport(target);
    if (peer == nullptr || !transport) {
        return false;
    }
    const std::string payload = _codec->EncodePayload(commit);
    const std::int32_t payloadBytes = _codec->GetUtf8ByteCount(payload);
    if (payloadBytes > Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes) {
        return false;
    }
    const auto existing = _commitTransfers.find(target);
    std::int64_t queuedBytes = 0;
    if (existing != _commitTransfers.end()) {
        for (const auto& state : existing->second) {
            if (state->Commit.Revision == commit.Revision) {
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
    std::optional<CommitMessage> copy;
    if (!_codec->TryDecodePayload(payload, copy).Success()) {
        return false;
    }
    const std::int32_t safeBudget = transport->Limits().SafeMaxWireUtf8Bytes();
    OutgoingMessage probe;
    if (IsLocalPlayer(target)) {
        probe = Outgoing(WireMessageKind::Commit, commit);
    } else {
        probe = Outgoing(WireMessageKind::CommitBatch, CommitBatchMessage{peer->SyncGeneration, {commit}});
    }
    const bool small =
        _codec->GetUtf8ByteCount(probe.Payload) <= Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes &&
        _codec->FitsUtf8Budget(_codec->Encode(CreateEnvelope(LargestMessageId, probe, false)), safeBudget);
    auto state = std::make_shared<CommitSendState>();
    state->Target = target;
    state->Commit = std::move(*copy);
    if (!small) {
        state->Parts = Protocol::CommitFragmenter::Create(payload, commit.Revision, peer->SyncGeneration, *_codec,
                                                          safeBudget, true);
    }
    state->PayloadBytes = payloadBytes;
    state->Generation = peer->SyncGeneration;
    state->StartedAt = Now();
    state->Completion = std::move(completion);
    _commitTransfers[target].push_back(std::move(state));
    return true;
}

// ---- sending -----------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::PumpCommitTransfers() {
    std::vector<std::string> targets;
    for (const auto& [target, queue] : _commitTransfers) {
        targets.push_back(target);
    }
    const double now = Now();
    for (const auto& target : targets) {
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
        if (!IsLocalPlayer(target) || examined->SingleScheduled) {
            continue;  // remote small commits travel in batches
        }
        const bool queued = QueueReliableServer(
            target, Outgoing(WireMessageKind::Commit, examined->Commit), TransportPriority::Reliable, examined.get(),
            [this, examined](ReliableDeliveryResult result) { CompleteCommitTransfer(examined, result); });
        examined->SingleScheduled = queued;
        if (queued) {
            examined->LastSentAt = now;
        }
    }
    PumpSmallCommitBatches();
}

std::vector<MultiplayerSessionRouter::CommitStatePointer> MultiplayerSessionRouter::SelectSmallCommitRun(
    const std::string& playerId, double now) const {
    std::vector<CommitStatePointer> run;
    const auto found = _commitTransfers.find(playerId);
    if (found == _commitTransfers.end()) {
        return run;
    }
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
                             state->Commit.Revision != run.back()->Commit.Revision + 1)) {
            break;
        }
        run.push_back(state);
        if (!FitsSmallCommitBatch(run)) {
            run.pop_back();
            break;
        }
        if (run.size() == CommitBatchMessage::MaximumCommits) {
            break;
        }
    }
    return run;
}

bool MultiplayerSessionRouter::FitsSmallCommitBatch(const std::vector<CommitStatePointer>& run) const {
    CommitBatchMessage batch{run.front()->Generation, {}};
    for (const auto& state : run) {
        batch.Commits.emplace_back(state->Commit);
    }
    const auto message = Outgoing(WireMessageKind::CommitBatch, batch);
    return _codec->GetUtf8ByteCount(message.Payload) <= Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes &&
           _codec->FitsUtf8Budget(_codec->Encode(CreateEnvelope(LargestMessageId, message, false)),
                                  _externalTransport->Limits().SafeMaxWireUtf8Bytes());
}

bool MultiplayerSessionRouter::ShouldRunWait(const CommitStatePointer& first, double now) const {
    const double interval = _options->CommitBatchIntervalSeconds;
    if (now >= _nextCommitBatchAt || now - first->StartedAt >= interval) {
        return false;
    }
    const auto* peer = FindPeer(first->Target);
    const bool answersCommand = first->Commit.Revision <= _server->Commands().LastClientCommandCommitRevision();
    return !(answersCommand && peer != nullptr && peer->State == AuthorityPeerSyncState::Ready);
}

void MultiplayerSessionRouter::PumpSmallCommitBatches() {
    ReleaseInactiveCommitBatch();
    if (!_externalTransport || _smallCommitBatch) {
        return;  // one small batch in flight at a time
    }
    std::vector<std::string> peers;
    for (const auto& [target, queue] : _commitTransfers) {
        peers.push_back(target);
    }
    if (peers.empty()) {
        return;
    }
    const double now = Now();
    std::string chosen;
    std::vector<CommitStatePointer> run;
    for (std::size_t offset = 0; offset < peers.size(); ++offset) {
        const std::size_t position = (_commitBatchCursor + offset) % peers.size();
        if (IsLocalPlayer(peers[position])) {
            continue;
        }
        auto candidate = SelectSmallCommitRun(peers[position], now);
        if (candidate.empty() || ShouldRunWait(candidate.front(), now)) {
            continue;
        }
        chosen = peers[position];
        run = std::move(candidate);
        _commitBatchCursor = position + 1;
        break;
    }
    if (run.empty()) {
        return;
    }
    const std::int64_t firstRevision = run.front()->Commit.Revision;
    const std::int64_t lastRevision = run.back()->Commit.Revision;
    const std::uint32_t generation = run.front()->Generation;
    auto batch = std::make_shared<SmallCommitBatchSend>();
    batch->Members = run;
    std::vector<std::string> receivers{chosen};
    for (const auto& other : peers) {
        if (other == chosen || IsLocalPlayer(other)) {
            continue;
        }
        const auto& queue = _commitTransfers.at(other);
        std::vector<CommitStatePointer> collected;
        const std::size_t window = std::min(queue.size(), static_cast<std::size_t>(CommitSendWindow));
        for (std::size_t i = 0; i < window; ++i) {
            const auto& state = queue[i];
            if (state->Parts) {
                break;
            }
            if (state->Commit.Revision < firstRevision) {
                continue;
            }
            if (state->Commit.Revision > lastRevision || state->Generation != generation) {
                break;
            }
            collected.push_back(state);
        }
        if (collected.size() == run.size() && collected.front()->Commit.Revision == firstRevision) {
            batch->Members.insert(batch->Members.end(), collected.begin(), collected.end());
            receivers.push_back(other);
        }
    }
    CommitBatchMessage message{generation, {}};
    for (const auto& state : run) {
        message.Commits.emplace_back(state->Commit);
    }
    const auto envelope = CreateEnvelope(NextServerMessageId(), Outgoing(WireMessageKind::CommitBatch, message), false);
    Transport::OutboundWirePacket packet;
    if (!TryCreatePacket(_externalTransport, envelope, TransportTarget::Targeted(receivers),
                         TransportPriority::Reliable, packet) ||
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
        offered = std::max(offered, member->Commit.Revision);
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
            head->Commit.Revision > progress->AppliedRevision) {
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
        if (candidate->Commit.Revision == receipt->Revision) {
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

// ---- parts -------------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::PumpCommitParts(const CommitStatePointer& state, double now) {
    const auto count = static_cast<std::int32_t>(state->Parts->size());
    if (state->Completed == count) {
        if (state->ReceiptReceived) {
            CompleteCommitTransfer(state, ReliableDeliveryResult::Succeeded);
            return;
        }
        if (now - state->LastSentAt < CommitReceiptRetrySeconds) {
            return;
        }
        if (++state->ReceiptRetries >= 4) {
            RecoverCommitPeer(state->Target, "Commit application receipt timed out.");
            return;
        }
        state->NextPart = 0;
        state->Completed = 0;
    }
    while (IsQueued(state) && state->NextPart < count && state->NextPart - state->Completed < MaxCommitPartsInFlight &&
           QueueCommitPart(state, state->NextPart, now)) {
    }
}

bool MultiplayerSessionRouter::QueueCommitPart(const CommitStatePointer& state, std::int32_t index, double now) {
    const auto& part = (*state->Parts)[static_cast<std::size_t>(index)];
    const auto message = Outgoing(WireMessageKind::CommitFragment, part);
    const auto advance = [this, now, index](const CommitStatePointer& member) {
        member->LastSentAt = now;
        member->NextPart = index + 1;
        if (member->NextPart == static_cast<std::int32_t>(member->Parts->size())) {
            auto& highest = _highestCommitOffered[member->Target];
            highest = std::max(highest, member->Commit.Revision);
        }
    };
    if (IsLocalPlayer(state->Target)) {
        if (!QueueReliableServer(state->Target, message, TransportPriority::Reliable, state.get(),
                                 [this, state](ReliableDeliveryResult result) { CompleteCommitPart(state, result); })) {
            return false;
        }
        advance(state);
        return true;
    }
    if (!_externalTransport) {
        return false;
    }
    auto members = std::make_shared<std::vector<CommitStatePointer>>();
    members->push_back(state);
    std::vector<std::string> receivers{state->Target};
    for (const auto& [other, queue] : _commitTransfers) {
        if (other == state->Target || IsLocalPlayer(other)) {
            continue;
        }
        const std::size_t window = std::min(queue.size(), static_cast<std::size_t>(CommitSendWindow));
        for (std::size_t i = 0; i < window; ++i) {
            const auto& candidate = queue[i];
            if (!candidate->Parts) {
                if (candidate->SingleScheduled) {
                    continue;
                }
                break;
            }
            if (candidate->Commit.Revision == state->Commit.Revision && candidate->Generation == state->Generation &&
                candidate->Parts->size() == state->Parts->size() &&
                (*candidate->Parts)[static_cast<std::size_t>(index)].Sha256 == part.Sha256 &&
                candidate->NextPart == index && index - candidate->Completed < MaxCommitPartsInFlight) {
                members->push_back(candidate);
                receivers.push_back(other);
            }
            break;
        }
    }
    const auto envelope = CreateEnvelope(NextServerMessageId(), message, false);
    Transport::OutboundWirePacket packet;
    if (!TryCreatePacket(_externalTransport, envelope, TransportTarget::Targeted(receivers),
                         TransportPriority::Reliable, packet) ||
        !_outbox.TryAdd(ReliableDeliveryOwner::Server, _externalTransport, packet, WireMessageKind::CommitFragment, "",
                        members.get(),
                        [this, members](ReliableDeliveryResult result) {
                            for (const auto& member : *members) {
                                CompleteCommitPart(member, result);
                            }
                            std::erase(_sharedCommitParts, members);
                        },
                        now)) {
        return false;
    }
    _sharedCommitParts.push_back(members);
    for (const auto& member : *members) {
        advance(member);
    }
    return true;
}

void MultiplayerSessionRouter::CompleteCommitPart(const CommitStatePointer& state, ReliableDeliveryResult result) {
    if (!IsQueued(state)) {
        return;
    }
    if (state->ReceiptReceived) {
        CompleteCommitTransfer(state, ReliableDeliveryResult::Succeeded);
        return;
    }
    if (result != ReliableDeliveryResult::Succeeded) {
        RecoverCommitPeer(state->Target, "Commit fragment delivery failed: " + ToString(result));
        return;
    }
    ++state->Completed;
}

void MultiplayerSessionRouter::ReleaseInactiveSharedParts() {
    for (auto entry = _sharedCommitParts.size(); entry-- > 0;) {
        const auto members = _sharedCommitParts[entry];
        const bool active = std::any_of(members->begin(), members->end(), [this](const CommitStatePointer& member) {
            return IsQueued(member) && !member->ReceiptReceived;
        });
        if (!active) {
            _outbox.CancelTag(members.get());
            std::erase(_sharedCommitParts, members);
        }
    }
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
        return;  // completed when it becomes the head
    }
    found->second.pop_front();
    state->Queued = false;
    _outbox.CancelTag(state.get());
    if (found->second.empty()) {
        _commitTransfers.erase(found);
    }
    ReleaseInactiveCommitBatch();
    ReleaseInactiveSharedParts();
    if (state->Completion) {
        const auto completion = std::move(state->Completion);
        state->Completion = nullptr;
        completion(ReliableDeliveryResult::Succeeded);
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
        _commitTransfers.erase(found);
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

// ---- recovery ----------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::RecoverCommitPeer(const std::string& target, const std::string& reason) {
    _lastProtocolError = reason;
    CancelCommitTransfers(target);
    if (IsLocalPlayer(target)) {
        BeginHostLocalRecovery();
    } else {
        StartSnapshot(target);
    }
}

void MultiplayerSessionRouter::BeginHostLocalRecovery() {
    if (!_server) {
        throw Foundation::InvalidOperationError("A host recovery requires an authority server.");
    }
    if (++_hostLocalRecoveryAttempts >= 4) {
        FailClientSession("Local synchronization exhausted its bounded recovery attempts.");
        return;
    }
    _hostLocalRecoveryPending = true;
    _outbox.CancelOwner(ReliableDeliveryOwner::Client);
    _clientHeartbeatDelivery.reset();
    ClearCommandDeliveries();
    const std::string local = _localPlayerId;
    CancelSnapshotTransfer(local);
    CancelCatchUpTransfer(local);
    CancelCommitTransfers(local);
    ForgetSnapshotSchedule(local);
    CancelGameplayStartDelivery(local);
    _outbox.CancelTarget(local);
    _serverHeartbeatDeliveries.erase(local);
    ResetClientGameplayStart();
    ResetClientEphemeral(true);
    RemoveAuthorityEphemeralStates(local, false);
    ResetCommitReception();
    _client->ResetSessionBoundary();
    _replicaRegistry->BindExpectedSession(_sessionId, _authorityEpoch);
    RestartClientHandshake();
    if (!_server->SessionActive()) {
        _server->ActivateSession();
    }
}

std::int64_t MultiplayerSessionRouter::NextAuthorityIngressOrder() {
    if (_authorityIngressOrder == std::numeric_limits<std::int64_t>::max()) {
        throw Foundation::InvalidOperationError("Authority ingress order space is exhausted.");
    }
    return ++_authorityIngressOrder;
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
