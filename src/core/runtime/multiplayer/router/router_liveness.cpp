// Liveness: heartbeats in both directions with the players' platform response
// times, the synchronisation watchdogs of both sides, peer expiry on the host,
// the authority lease on a guest, and the two ways a session ends here:
// failing the local client session and aborting one peer's synchronisation.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Client::Replication::ClientSyncState;
using Protocol::HeartbeatMessage;
using Protocol::SdkResponseSample;
using Protocol::WireMessageKind;
using RouterRecords::ControlProgress;
using RouterRecords::ResponseReport;
using Server::Replication::AuthorityPeerSyncState;
using Transport::TransportPriority;

namespace {

// Shortest time between two readings of the transport's own figure; calls in between reuse the
// stored one with its age brought up to date.
constexpr double LocalResponseRefreshSeconds = 2.0;

// Accepts a transport reading only if both numbers are in range. The age limit is the one
// CaptureResponse applies later, so a reading that is already too old is never stored.
bool IsValidResponse(std::int32_t milliseconds, double ageSeconds) {
    return milliseconds >= 0 && milliseconds <= SdkResponseSample::MaximumMilliseconds && std::isfinite(ageSeconds) &&
           ageSeconds >= 0 && ageSeconds <= MultiplayerSessionRouter::ResponseLifetimeSeconds;
}

}  // namespace

// ---- heartbeats --------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::TickHeartbeat() {
    // A host runs both halves below: one heartbeat as a client of its own session, then one to
    // each peer that has not expired. Both halves share the nonce and timestamp of this tick.
    const double now = Now();
    if (now < _nextHeartbeatAtSeconds) {
        return;
    }
    ++_heartbeatNonce;
    // The next beat is counted from now and not from the missed due time, so a long stall is
    // followed by one heartbeat and not by a burst.
    _nextHeartbeatAtSeconds = now + _options->HeartbeatIntervalSeconds;
    const std::int64_t timestamp = NowMilliseconds();
    const auto replica = _client->Replication().State();
    // Without a session id, or before the handshake is over, there is no session whose revision
    // could be reported.
    if (!_sessionId.empty() && replica != ClientSyncState::Disconnected && replica != ClientSyncState::Handshaking) {
        HeartbeatMessage heartbeat;
        heartbeat.Nonce = _heartbeatNonce;
        heartbeat.Revision = _client->Replication().AppliedRevision();
        heartbeat.MonotonicTimestampMilliseconds = timestamp;
        QueueClientHeartbeat(std::move(heartbeat));
    }
    if (!_server || !_server->SessionActive()) {
        return;
    }
    // The ids are copied out first, so no peer pointer is held while heartbeats are being queued.
    std::vector<std::string> targets;
    for (const auto* peer : _server->Peers().Snapshot()) {
        if (peer->State != AuthorityPeerSyncState::Expired) {
            targets.push_back(peer->PlayerId);
        }
    }
    for (const auto& target : targets) {
        HeartbeatMessage heartbeat;
        heartbeat.Nonce = _heartbeatNonce;
        heartbeat.ServerTick = _server->ServerTick();
        heartbeat.Revision = _server->Commands().Revision();
        heartbeat.MonotonicTimestampMilliseconds = timestamp;
        QueueServerHeartbeat(target, std::move(heartbeat));
    }
}

// Keeps at most one client heartbeat outstanding. The tag marks the slot as taken until its
// delivery ends in whatever way, so a slow link does not pile up outdated heartbeats.
void MultiplayerSessionRouter::QueueClientHeartbeat(HeartbeatMessage heartbeat) {
    if (_clientHeartbeatDelivery) {
        return;  // the previous one is still in the outbox
    }
    heartbeat.SdkResponse = CaptureLocalResponse();
    auto tag = std::make_shared<RouterRecords::DeliveryTag>();
    // Stored before queueing, so a callback that ran during the call would already find its tag.
    _clientHeartbeatDelivery = tag;
    const bool queued =
        QueueReliableClient(Outgoing(WireMessageKind::Heartbeat, heartbeat), TransportPriority::Reliable, tag.get(),
                            [this, tag](ReliableDeliveryResult) {
                                // Session teardown empties the slot and a later heartbeat may fill
                                // it again. Comparing tags keeps a late callback of the old
                                // delivery from freeing the slot of the new one.
                                if (_clientHeartbeatDelivery == tag) {
                                    _clientHeartbeatDelivery.reset();
                                }
                            });
    // A refused heartbeat has to give the slot back, or the check at the top would hold back the
    // ones that follow.
    if (!queued) {
        _clientHeartbeatDelivery.reset();
    }
}

// The same one-at-a-time rule as for the client, but kept per target: a peer that is slow to
// acknowledge misses beats without delaying the others.
void MultiplayerSessionRouter::QueueServerHeartbeat(const std::string& target, HeartbeatMessage heartbeat) {
    if (_serverHeartbeatDeliveries.contains(target)) {
        return;
    }
    heartbeat.SdkResponses = PrepareResponseHeartbeat();
    auto tag = std::make_shared<RouterRecords::DeliveryTag>();
    _serverHeartbeatDeliveries[target] = tag;
    const bool queued =
        QueueReliableServer(target, Outgoing(WireMessageKind::Heartbeat, heartbeat), TransportPriority::Reliable,
                            tag.get(), [this, target, tag](ReliableDeliveryResult) {
                                const auto found = _serverHeartbeatDeliveries.find(target);
                                // The entry may have been erased with the peer's records and
                                // created anew after a rejoin, so only the delivery that owns it
                                // may remove it.
                                if (found != _serverHeartbeatDeliveries.end() && found->second == tag) {
                                    _serverHeartbeatDeliveries.erase(found);
                                }
                            });
    if (!queued) {
        _serverHeartbeatDeliveries.erase(target);
    }
}

// ---- response times ----------------------------------------------------------------------------------------------

std::optional<SdkResponseSample> MultiplayerSessionRouter::CaptureResponse(const ResponseReport& report) const {
    // The age is worked out anew at each use from the stored moment of measurement, so a report
    // fades out by itself once its lifetime is over.
    const double age = Now() - report.SampleAt;
    if (!std::isfinite(age) || age < 0 || age > ResponseLifetimeSeconds) {
        return std::nullopt;
    }
    // Rounded up so that the age is never understated: 1.2341 seconds becomes 1235 milliseconds.
    return SdkResponseSample{report.Milliseconds, static_cast<std::int32_t>(std::ceil(age * 1000.0))};
}

std::optional<SdkResponseSample> MultiplayerSessionRouter::CaptureLocalResponse() {
    const double now = Now();
    // Until the next reading is due the stored sample is returned with its present age, or nothing
    // if the last reading failed.
    if (now < _nextLocalResponseAt) {
        return _localResponse ? CaptureResponse(*_localResponse) : std::nullopt;
    }
    // The old sample is dropped and the next due time set before the transport is asked. A failed
    // reading therefore leaves no sample for two seconds and is not retried on every call.
    _localResponse.reset();
    _nextLocalResponseAt = now + LocalResponseRefreshSeconds;
    const auto& roomTransport = IsHost() ? _externalTransport : _clientTransport;
    // Timing is an optional ability of a transport. The cast gives null when it is missing, and
    // the player then simply has no response time.
    const auto* timing = dynamic_cast<const Transport::IWireResponseTiming*>(roomTransport.get());
    std::int32_t milliseconds = 0;
    double ageSeconds = 0.0;
    if (timing == nullptr || !timing->TryGetResponseMilliseconds(milliseconds, ageSeconds) ||
        !IsValidResponse(milliseconds, ageSeconds)) {
        return std::nullopt;
    }
    // The moment of measurement is stored, not the age. Read at 100.0 with an age of 0.5, the
    // sample belongs to 99.5, and a capture at 101.0 reports 1500 milliseconds.
    _localResponse = ResponseReport{0, milliseconds, now - ageSeconds};
    return CaptureResponse(*_localResponse);
}

Protocol::IdMap<std::optional<SdkResponseSample>> MultiplayerSessionRouter::PrepareResponseHeartbeat() {
    Protocol::IdMap<std::optional<SdkResponseSample>> responses;
    if (const auto local = CaptureLocalResponse(); local && !_localPlayerId.empty()) {
        responses[_localPlayerId] = *local;
    }
    // Players to drop are collected first, so the map is not changed while the loop walks it.
    std::vector<std::string> gone;
    for (const auto& [playerId, report] : _peerResponses) {
        const auto* peer = FindPeer(playerId);
        if (peer == nullptr || peer->State != AuthorityPeerSyncState::Ready) {
            gone.push_back(playerId);
        } else if (const auto sample = CaptureResponse(report)) {
            responses[playerId] = *sample;
        }
    }
    for (const auto& playerId : gone) {
        _peerResponses.erase(playerId);
    }
    return responses;
}

// Host side: takes a peer's own measurement out of its heartbeat. The host's local player is
// skipped because PrepareResponseHeartbeat reads that figure directly.
void MultiplayerSessionRouter::ReceiveResponseSample(const std::string& sender, const HeartbeatMessage& heartbeat) {
    const auto* peer = FindPeer(sender);
    if (IsLocalPlayer(sender) || heartbeat.Nonce == 0 || peer == nullptr ||
        peer->State != AuthorityPeerSyncState::Ready) {
        return;
    }
    const auto stored = _peerResponses.find(sender);
    // Only a newer heartbeat counts. With nonce 7 stored, 6 and a repeated 7 are ignored and 8 is
    // taken.
    if (stored != _peerResponses.end() && stored->second.Nonce >= heartbeat.Nonce) {
        return;
    }
    // An invalid sample changes nothing, not even the stored nonce, so the earlier report stays in
    // use.
    if (heartbeat.SdkResponse && !heartbeat.SdkResponse->IsValid()) {
        return;
    }
    // A heartbeat without a sample still replaces the report, so the peer's earlier figure does
    // not linger.
    ResponseReport report;
    report.Nonce = heartbeat.Nonce;
    if (heartbeat.SdkResponse) {
        report.Milliseconds = heartbeat.SdkResponse->Milliseconds;
        // The sender gives an age and not a time, so the clocks of the two machines need not
        // agree. Time spent on the way is not included.
        report.SampleAt = Now() - heartbeat.SdkResponse->AgeMilliseconds / 1000.0;
    }
    _peerResponses[sender] = report;
}

void MultiplayerSessionRouter::ReceiveResponseHeartbeat(const HeartbeatMessage& heartbeat) {
    // Guest side of the same exchange. Old nonces, heartbeats without a report and reports with
    // more entries than the room has seats are ignored.
    if (heartbeat.Nonce <= _lastResponseReportNonce || !heartbeat.SdkResponses ||
        heartbeat.SdkResponses->size() > static_cast<std::size_t>(_options->MaxPlayers)) {
        return;
    }
    // All entries are checked before anything is stored, so a rejected report leaves the previous
    // figures and nonce untouched.
    for (const auto& [playerId, sample] : *heartbeat.SdkResponses) {
        if (Foundation::Text::IsNullOrWhiteSpace(playerId) ||
            !Protocol::EphemeralBatchProtocol::IsValidEntityId(playerId) || !sample || !sample->IsValid()) {
            return;  // one bad entry spoils the whole report
        }
    }
    _lastResponseReportNonce = heartbeat.Nonce;
    // Each accepted report replaces the whole table, so a player the host no longer lists
    // disappears here too.
    _reportedResponses.clear();
    const double now = Now();
    for (const auto& [playerId, sample] : *heartbeat.SdkResponses) {
        _reportedResponses[playerId] =
            ResponseReport{heartbeat.Nonce, sample->Milliseconds, now - sample->AgeMilliseconds / 1000.0};
    }
}

// Setting the nonce back to zero matters as much as clearing the tables: an authority that counts
// from the start again would otherwise be ignored until it passed the old value. The zero due time
// makes the next capture ask the transport at once.
void MultiplayerSessionRouter::ResetLatencyReports() {
    _peerResponses.clear();
    _reportedResponses.clear();
    _lastResponseReportNonce = 0;
    _localResponse.reset();
    _nextLocalResponseAt = 0.0;
}

// Answers from stored samples and never asks the transport, so the figures are only as fresh as
// the last captures and reports. On false the output is zero, which must not be read as a measured
// time.
bool MultiplayerSessionRouter::TryGetSdkResponseMilliseconds(std::string_view playerId,
                                                             std::int32_t& milliseconds) const {
    milliseconds = 0;
    if (playerId.empty() || _clientSessionFailed || _client->Replication().State() != ClientSyncState::Ready) {
        return false;
    }
    std::optional<SdkResponseSample> sample;
    if (playerId == _localPlayerId) {
        if (_localResponse) {
            sample = CaptureResponse(*_localResponse);
        }
    } else if (const auto found = _reportedResponses.find(playerId); found != _reportedResponses.end()) {
        sample = CaptureResponse(found->second);
    }
    if (!sample) {
        return false;
    }
    milliseconds = sample->Milliseconds;
    return true;
}

// ---- synchronisation watchdogs -----------------------------------------------------------------------------------

bool MultiplayerSessionRouter::HasExpired(const ControlProgress& progress, double now) const {
    // Two separate limits. The first catches a stall, the second a synchronisation that keeps
    // moving but never ends: with limits of, say, 10 and 60 seconds, progress every 5 seconds
    // still expires at 60.
    return now - progress.LastProgressAt >= _options->SynchronizationProgressTimeoutSeconds ||
           now - progress.StartedAt >= _options->SynchronizationDeadlineSeconds;
}

void MultiplayerSessionRouter::CheckControlProgress() {
    const double now = Now();
    if (!_clientSessionFailed && _clientControlProgress) {
        const auto& replication = _client->Replication();
        if (replication.State() == ClientSyncState::Ready) {
            _clientControlProgress.reset();
        } else {
            // A higher applied revision counts as progress. It is noted before the expiry check,
            // so an advance seen in this very tick still prevents a stall failure.
            if (replication.AppliedRevision() > _lastObservedControlRevision) {
                _lastObservedControlRevision = replication.AppliedRevision();
                _clientControlProgress->LastProgressAt = now;
            }
            if (HasExpired(*_clientControlProgress, now)) {
                FailClientSession("Synchronization made no bounded progress; reconnect is required.");
            }
        }
    }
    // AbortPeerSync erases from the watched map and takes the id by reference. Walking copies
    // keeps both the loop and that reference valid.
    std::vector<std::string> watched;
    for (const auto& [playerId, progress] : _peerControlProgress) {
        watched.push_back(playerId);
    }
    for (const auto& playerId : watched) {
        // Looked up again because handling an earlier peer may have removed this entry.
        const auto found = _peerControlProgress.find(playerId);
        if (found == _peerControlProgress.end()) {
            continue;
        }
        const auto* peer = FindPeer(playerId);
        // Becoming ready or leaving ends the watch; a later synchronisation starts a new one with
        // fresh times.
        if (peer == nullptr || peer->State == AuthorityPeerSyncState::Ready) {
            _peerControlProgress.erase(found);
            continue;
        }
        if (peer->AppliedRevision > found->second.AppliedRevision) {
            found->second.AppliedRevision = peer->AppliedRevision;
            found->second.LastProgressAt = now;
        }
        if (HasExpired(found->second, now)) {
            AbortPeerSync(playerId, "Peer synchronization exceeded its progress or overall deadline.");
        }
    }
}

// Starts the watch only if none is running. Calling it again must not restart the clocks, or
// repeated requests could push the overall deadline away without end.
void MultiplayerSessionRouter::EnsurePeerControlProgress(const std::string& target) {
    if (!_peerControlProgress.contains(target)) {
        const double now = Now();
        _peerControlProgress[target] = ControlProgress{now, now, 0};
    }
}

// Renews only the stall limit, never the overall deadline, and does nothing for a peer that is not
// watched.
void MultiplayerSessionRouter::MarkPeerControlProgress(const std::string& target) {
    const auto found = _peerControlProgress.find(target);
    if (found != _peerControlProgress.end()) {
        found->second.LastProgressAt = Now();
    }
}

void MultiplayerSessionRouter::EnsureClientControlProgress() {
    if (!_clientControlProgress) {
        const double now = Now();
        _clientControlProgress = ControlProgress{now, now, 0};
    }
}

// Unlike the peer version, this one starts a watch when none is running.
void MultiplayerSessionRouter::MarkClientControlProgress() {
    EnsureClientControlProgress();
    _clientControlProgress->LastProgressAt = Now();
}

// ---- leases ------------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::RemoveExpiredPeers() {
    if (!_server) {
        return;
    }
    // Works on a copy, so the removals below cannot disturb the list being walked.
    const std::vector<std::string> expired = _server->LastExpiredPlayers();
    for (const auto& playerId : expired) {
        // The host's own player is never removed by this path, and a player whose peer record is
        // already gone needs no second clean-up.
        if (IsLocalPlayer(playerId) || FindPeer(playerId) == nullptr) {
            continue;
        }
        // Transfers and queued deliveries are cancelled while the peer record still exists, and
        // the seat is released only after every record is gone, so a player who joins again starts
        // without leftovers.
        CancelCommitTransfers(playerId);
        CancelGameplayStartDelivery(playerId);
        _outbox.CancelTarget(playerId);
        CancelSnapshotTransfer(playerId);
        CancelCatchUpTransfer(playerId);
        ForgetSnapshotSchedule(playerId);
        _server->Commands().RemovePlayer(playerId);
        _serverDeduplicator.RemoveSender(playerId);
        RemoveAuthorityEphemeralStates(playerId, true);
        _server->Peers().Remove(playerId);
        ForgetPeerRecords(playerId);
        ReleaseSeat(playerId);  // closes its connection: the guest notices and joins again
    }
}

void MultiplayerSessionRouter::CheckAuthorityLease() {
    // The host is its own authority and has no lease to watch. The flag lets an expiry act once,
    // until an authority message clears it.
    if (IsHost() || _sessionId.empty() || _authorityLeaseExpired) {
        return;
    }
    // Silence of exactly the lease length still counts as alive.
    if (Now() - _lastAuthorityMessageAtSeconds <= _options->PeerLeaseSeconds) {
        return;
    }
    _helloPending = false;
    _authorityLeaseExpired = true;
    // Also stops the client watchdog and response time queries, which both test this flag.
    _clientSessionFailed = true;
    _sessionId.clear();
    _authorityEpoch = 0;
    _activeSyncGeneration = 0;
    ResetCommitReception();
    ClearCommandDeliveries();
    _outbox.CancelOwner(ReliableDeliveryOwner::Client);
    // The slot is emptied along with the cancelled deliveries, so it cannot block the first
    // heartbeat of the next session.
    _clientHeartbeatDelivery.reset();
    ResetClientGameplayStart();
    ResetClientEphemeral(true);
    _client->ResetSessionBoundary();
    _lastProtocolError = "The pinned game authority heartbeat lease expired; reconnect is required.";
    _sessionState = NetworkSessionState::Reconnecting;
}

double MultiplayerSessionRouter::AuthoritySilenceSeconds() const {
    if (IsHost()) {
        return 0.0;
    }
    // Never negative, even if the clock reads earlier than the stored moment.
    return std::max(0.0, Now() - _lastAuthorityMessageAtSeconds);
}

// Renews the lease but does not revive a failed session: the failure flag and session state stay
// as they are.
void MultiplayerSessionRouter::MarkAuthorityHeard() {
    _lastAuthorityMessageAtSeconds = Now();
    _authorityLeaseExpired = false;
}

void MultiplayerSessionRouter::MarkPeerSeen(const std::string& playerId) {
    if (_server) {
        _server->MarkPeerSeen(playerId);
    }
}

// ---- ending sessions ---------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::FailClientSession(const std::string& detail) {
    // Set first, so the watchdog in CheckControlProgress does not report the same failure again on
    // its next run.
    _clientSessionFailed = true;
    _lastProtocolError = detail.empty() ? "Client session failed." : detail;
    _helloPending = false;
    ClearCommandDeliveries();
    _outbox.CancelOwner(ReliableDeliveryOwner::Client);
    _clientHeartbeatDelivery.reset();
    ResetClientGameplayStart();
    ResetClientEphemeral(true);
    ResetCommitReception();
    _client->ResetSessionBoundary();
    // A guest forgets the session and goes to reconnecting. A host cannot reconnect to itself, so
    // it deactivates the session it serves and freezes.
    if (!IsHost()) {
        _sessionId.clear();
        _authorityEpoch = 0;
        // Marked as expired so that CheckAuthorityLease does not fire afterwards and overwrite the
        // error recorded above.
        _authorityLeaseExpired = true;
        _sessionState = NetworkSessionState::Reconnecting;
    } else {
        _hostLocalRecoveryPending = false;
        _server->DeactivateSession();
        _sessionState = NetworkSessionState::Frozen;
    }
}

// Response reports are not erased here; PrepareResponseHeartbeat drops them once the peer is
// missing or no longer ready.
void MultiplayerSessionRouter::ForgetPeerRecords(const std::string& playerId) {
    _peerControlProgress.erase(playerId);
    _receivedServerControls.erase(playerId);
    _serverHeartbeatDeliveries.erase(playerId);
}

// Ends one peer's synchronisation and removes its traces while the session goes on for the others.
// Used for a remote peer and for the host's own player, which differ in the two places that test
// local.
void MultiplayerSessionRouter::AbortPeerSync(const std::string& targetPlayerId, const std::string& detail) {
    if (targetPlayerId.empty()) {
        return;
    }
    CancelCommitTransfers(targetPlayerId);
    _lastProtocolError = detail.empty() ? "Peer synchronization aborted." : detail;
    CancelSnapshotTransfer(targetPlayerId);
    CancelCatchUpTransfer(targetPlayerId);
    ForgetSnapshotSchedule(targetPlayerId);
    CancelGameplayStartDelivery(targetPlayerId);
    _outbox.CancelTarget(targetPlayerId);
    _serverDeduplicator.RemoveSender(targetPlayerId);
    const bool local = IsLocalPlayer(targetPlayerId);
    // Only a remote player is queued for termination recovery and loses its command records, and
    // this happens before its peer record is removed.
    if (_server && !local) {
        _server->QueuePeerTerminationRecovery(targetPlayerId);
        _server->Commands().RemovePlayer(targetPlayerId);
    }
    ForgetPeerRecords(targetPlayerId);
    if (_server) {
        _server->Peers().Remove(targetPlayerId);
        ReleaseSeat(targetPlayerId);
    }
    RemoveAuthorityEphemeralStates(targetPlayerId, true);
    // The host's own player cannot leave, so it is synchronised again. This comes last, because
    // the clean-up above would otherwise wipe out what the recovery sets up.
    if (IsHost() && local) {
        BeginHostLocalRecovery();
    }
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
