// Commits too large for one wire message, on the host: cut into parts when
// queued, sent at most 8 parts ahead of the transport, one packet for every
// peer at the same part; the peer's receipt of the applied commit completes
// them, and a missing receipt sends every part again, at most three times.
// Also the recovery of a peer whose commits cannot be delivered: a fresh
// snapshot for a remote peer, a local re-handshake for the host's own client.

#include <algorithm>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Protocol::WireMessageKind;
using RouterRecords::CommitSendState;
using Transport::TransportPriority;
using Transport::TransportTarget;

// ---- parts -------------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::PumpCommitParts(const CommitStatePointer& state, double now) {
    // Parts is read without a check, so the state must belong to a commit that was cut into parts.
    // A call either waits for the receipt, starts another round or queues the next parts.
    const auto count = static_cast<std::int32_t>(state->Parts->size());
    if (state->Completed == count) {
        if (state->ReceiptReceived) {
            CompleteCommitTransfer(state, ReliableDeliveryResult::Succeeded);
            return;
        }
        // LastSentAt is the time the latest part was queued, so the wait for the receipt runs from
        // there.
        if (now - state->LastSentAt < CommitReceiptRetrySeconds) {
            return;
        }
        // Timeouts one to three send the parts again; the fourth gives up and recovers the peer.
        if (++state->ReceiptRetries >= 4) {
            RecoverCommitPeer(state->Target, "Commit application receipt timed out.");
            return;
        }
        // Every part's result is in by now, so none from the finished round is left to be counted
        // into the new one.
        state->NextPart = 0;
        state->Completed = 0;
    }
    // NextPart minus Completed is the number of parts queued but not yet delivered: with 11 and 3,
    // eight are under way and the loop stops until CompleteCommitPart counts another. A part that
    // cannot be queued also ends the loop and leaves NextPart as it was, so a later pump tries the
    // same part.
    while (IsQueued(state) && state->NextPart < count && state->NextPart - state->Completed < MaxCommitPartsInFlight &&
           QueueCommitPart(state, state->NextPart, now)) {
    }
}

bool MultiplayerSessionRouter::QueueCommitPart(const CommitStatePointer& state, std::int32_t index, double now) {
    const auto& part = (*state->Parts)[static_cast<std::size_t>(index)];
    const auto message = Outgoing(WireMessageKind::CommitFragment, part);
    // Runs only after the packet is queued, once for each peer it serves. A peer's highest offered
    // revision rises only with the last part, when the whole commit is on its way, and max keeps
    // it from falling.
    const auto advance = [this, now, index](const CommitStatePointer& member) {
        member->LastSentAt = now;
        member->NextPart = index + 1;
        if (member->NextPart == static_cast<std::int32_t>(member->Parts->size())) {
            auto& highest = _highestCommitOffered[member->Target];
            highest = std::max(highest, member->Commit().Revision);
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
    // Other remote peers waiting for this very part join the packet, so it is queued once instead
    // of once per peer.
    for (const auto& [other, queue] : _commitTransfers) {
        if (other == state->Target || IsLocalPlayer(other)) {
            continue;
        }
        const std::size_t window = std::min(queue.size(), static_cast<std::size_t>(CommitSendWindow));
        for (std::size_t i = 0; i < window; ++i) {
            const auto& candidate = queue[i];
            // A small commit that is already scheduled may be passed over, but one still
            // unscheduled ends the search, so parts do not overtake it in that peer's queue.
            if (!candidate->Parts) {
                if (candidate->SingleScheduled) {
                    continue;
                }
                break;
            }
            // The peer must need exactly this part next and have room for it in its own window of
            // parts.
            if (candidate->Commit().Revision == state->Commit().Revision && candidate->Generation == state->Generation &&
                candidate->Parts->size() == state->Parts->size() &&
                (*candidate->Parts)[static_cast<std::size_t>(index)].Sha256 == part.Sha256 &&
                candidate->NextPart == index && index - candidate->Completed < MaxCommitPartsInFlight) {
                members->push_back(candidate);
                receivers.push_back(other);
            }
            // Only the first commit in parts of each queue is considered, whether it matched or
            // not.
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
                            // One result counts for every member; CompleteCommitPart ignores those
                            // whose transfer has ended since. The callback holds the list, so its
                            // address stays valid as the outbox tag.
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
    // The receipt can arrive before the transport's result. It shows that the commit was applied,
    // so it settles the transfer even if this part is reported as failed.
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
    // Walking from the back keeps the remaining indexes valid while entries are erased.
    for (auto entry = _sharedCommitParts.size(); entry-- > 0;) {
        // Held by value, so the list and its address, which is the tag, survive the removal of the
        // entry.
        const auto members = _sharedCommitParts[entry];
        // One peer still waiting is enough to keep the packet: if A has sent its receipt and B has
        // not, it stays for B.
        const bool active = std::any_of(members->begin(), members->end(), [this](const CommitStatePointer& member) {
            return IsQueued(member) && !member->ReceiptReceived;
        });
        if (!active) {
            _outbox.CancelTag(members.get());
            std::erase(_sharedCommitParts, members);
        }
    }
}

// ---- recovery ----------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::RecoverCommitPeer(const std::string& target, const std::string& reason) {
    _lastProtocolError = reason;
    // The peer's queued commits go first, because the snapshot or handshake that follows replaces
    // them.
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
    // Three recoveries are attempted; the fourth call fails the client session instead.
    if (++_hostLocalRecoveryAttempts >= 4) {
        FailClientSession("Local synchronization exhausted its bounded recovery attempts.");
        return;
    }
    _hostLocalRecoveryPending = true;
    // Both directions are cleared before the handshake restarts: what the client sent is cancelled
    // by owner, what the server sent by the local player as target. Remote peers are not the
    // target of these cancellations.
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
    // The replicas are bound to the session and epoch the host already has, before the new
    // handshake begins.
    _replicaRegistry->BindExpectedSession(_sessionId, _authorityEpoch);
    RestartClientHandshake();
    if (!_server->SessionActive()) {
        _server->ActivateSession();
    }
}

std::int64_t MultiplayerSessionRouter::NextAuthorityIngressOrder() {
    // Stopping at the largest value avoids signed overflow, which would be undefined and would
    // break the rising order.
    if (_authorityIngressOrder == std::numeric_limits<std::int64_t>::max()) {
        throw Foundation::InvalidOperationError("Authority ingress order space is exhausted.");
    }
    return ++_authorityIngressOrder;
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
