// The sound and visual-effect relay. On the host, authority code dispatches a
// request to every Ready client or to one player: one reliable message per
// recipient, at most 128 recipients per second per kind, delivery outcomes
// reported per recipient. On every client, the host's own included, received
// messages are checked, de-duplicated by message and event id, queued within
// 64 messages and 64 KiB, and presented in the Presentation phase unless they
// went stale. Sounds also keep music changes in message order.

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "core/protocol/codec/random_id.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "core/runtime/multiplayer/router/playback_wire_mapping.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Audio::AudioDispatchResult;
using Audio::AudioOperation;
using Audio::AudioPlaybackMessage;
using Audio::AudioPlaybackRequest;
using Client::Replication::ClientSyncState;
using Foundation::Lifecycle::RuntimeModuleState;
using Protocol::WireEnvelope;
using Protocol::WireMessageKind;
using Server::Replication::AuthorityPeerSyncState;
using Transport::TransportPriority;
using VisualEffects::VisualEffectDispatchResult;
using VisualEffects::VisualEffectPlaybackMessage;
using VisualEffects::VisualEffectPlaybackRequest;

namespace {

// Stopping counts as a music change too, so a late Music message cannot restart what a newer
// StopMusic has ended.
bool IsMusicChange(const AudioPlaybackRequest& request) {
    return request.Operation == AudioOperation::Music || request.Operation == AudioOperation::StopMusic;
}

}  // namespace

// Asked twice for each message, on reception and again just before presentation, because the
// session may end or resynchronise while the message waits in the queue.
bool MultiplayerSessionRouter::CanExchangeEphemeral() const {
    if (State() != RuntimeModuleState::Running || _localPlayerId.empty() || _sessionId.empty() ||
        _authorityEpoch == 0 || _client->Replication().State() != ClientSyncState::Ready) {
        return false;
    }
    if (IsHost()) {
        // On the host, its own client must also be Ready in the peer table under this very client
        // instance, since it receives playback like any other peer.
        return _hostActivated && _server->SessionActive() &&
               _server->Peers().IsReady(_localPlayerId, _options->ClientInstanceId);
    }
    // A guest instead needs a pinned host whose lease has not run out.
    return !_authorityLeaseExpired && !_pinnedAuthorityPlayerId.empty();
}

// ---- dispatch (host) ---------------------------------------------------------------------------------------------

bool MultiplayerSessionRouter::CanDispatchPlayback() const {
    // Does not ask whether the host's own client is Ready: that client is just one more recipient
    // and is judged with the others in DispatchPlayback. A pending local recovery does block
    // dispatch.
    return IsHost() && State() == RuntimeModuleState::Running && _hostActivated && !_hostLocalRecoveryPending &&
           _server->SessionActive();
}

// Shared by sounds and effects; a null target means every Ready peer. The returned result covers
// admission only, while the outcome of each delivery goes to onResult. The relay's counters are
// not locked, so callers check for the runtime thread first.
template <class Result, class Message, class Request, class OnResult>
Result MultiplayerSessionRouter::DispatchPlayback(RouterRecords::PlaybackRelayState<Message>& relay,
                                                  WireMessageKind kind, const std::string* target,
                                                  const Request& request, const char* noun, OnResult onResult) {
    if (!CanDispatchPlayback()) {
        return Result{"", {}, {}, "Authority session is not running."};
    }
    if (!request.IsValid()) {
        return Result{"", {}, {}, std::string("Invalid ") + noun + " request."};
    }
    Result result;
    // Drawn only after the checks above, so a request refused by them has an empty event id. All
    // recipients share this id, and clients use it to recognise a repeat.
    result.EventId = Protocol::Codec::NewRandomHexId128();
    const double now = Now();
    // A fixed window, not a sliding one: it restarts at the first dispatch that comes a full
    // window after the last start. With a start at 10.0 s, 128 admissions by 10.9 s use it up, and
    // a dispatch at exactly 11.0 s opens a new one.
    if (now - relay.WindowStartedAt >= PlaybackAdmissionWindowSeconds) {
        relay.WindowStartedAt = now;
        relay.Admissions = 0;
    }
    bool matched = false;
    for (const auto* peer : _server->Peers().Snapshot()) {
        if (target != nullptr && peer->PlayerId != *target) {
            continue;
        }
        matched = true;
        if (peer->State != AuthorityPeerSyncState::Ready) {
            // A broadcast passes over peers that are not Ready without reporting them; a caller
            // who named the player is told of the refusal.
            if (target != nullptr) {
                result.RejectedTargets.push_back(peer->PlayerId);
            }
            continue;
        }
        // The limit counts recipients, not calls, so it can run out in the middle of a broadcast.
        // With 126 used and three Ready peers, the first two in snapshot order are admitted and
        // the third is rejected.
        if (relay.Admissions >= MaxPlaybackAdmissionsPerWindow) {
            result.RejectedTargets.push_back(peer->PlayerId);
            continue;
        }
        // Built anew for each peer because the generation is the recipient's own; a client drops a
        // message whose generation is not its active one.
        const Message message{result.EventId, peer->SyncGeneration, request};
        const std::string recipient = peer->PlayerId;
        const bool queued =
            QueueReliableServer(recipient, Outgoing(kind, message), TransportPriority::Reliable, nullptr,
                                [onResult, eventId = result.EventId, recipient](ReliableDeliveryResult delivery) {
                                    onResult(eventId, recipient, delivery);
                                });
        if (queued) {
            result.AcceptedTargets.push_back(recipient);
            // Only messages that were really queued use up the window; a failed attempt costs
            // nothing.
            ++relay.Admissions;
        } else {
            result.RejectedTargets.push_back(recipient);
        }
    }
    // Covers a named player who is not in the peer table at all, whom the loop could not report.
    if (target != nullptr && !matched) {
        result.RejectedTargets.push_back(*target);
    }
    // Relies on the two nouns passed in, "audio" and "visual effect"; another noun would need its
    // own case here.
    const std::string capitalised = noun[0] == 'a' ? "Audio" : "Visual effect";
    // Full acceptance matches none of these branches and leaves Error empty. "No ready clients."
    // can only come from a broadcast, since a named target always ends up in one of the two lists.
    if (!result.AcceptedTargets.empty() && !result.RejectedTargets.empty()) {
        result.Error = std::string("Partial ") + noun + " admission; inspect rejected targets.";
    } else if (!result.RejectedTargets.empty()) {
        result.Error = capitalised + " was not admitted for the target clients.";
    } else if (result.AcceptedTargets.empty()) {
        result.Error = "No ready clients.";
    }
    return result;
}

AudioDispatchResult MultiplayerSessionRouter::Broadcast(const AudioPlaybackRequest& request) {
    // A call from the wrong thread throws, whereas every other refusal comes back in the result's
    // Error.
    if (std::this_thread::get_id() != _runtimeThreadId) {
        throw Foundation::InvalidOperationError("Server audio must run on the runtime thread.");
    }
    const auto onResult = [this](const std::string& eventId, const std::string& recipient,
                                 ReliableDeliveryResult delivery) {
        // Sounds report failed deliveries only; effects also raise an event for each success.
        if (delivery != ReliableDeliveryResult::Succeeded) {
            _lastProtocolError = "Audio delivery failed: " + recipient + " / " + ToString(delivery);
            _audioDeliveryFailed.Raise(eventId, recipient, ToString(delivery));
        }
    };
    return DispatchPlayback<AudioDispatchResult>(_audioRelay, WireMessageKind::AudioPlayback, nullptr, request, "audio",
                                                 onResult);
}

AudioDispatchResult MultiplayerSessionRouter::ToClient(const std::string& playerId,
                                                       const AudioPlaybackRequest& request) {
    if (std::this_thread::get_id() != _runtimeThreadId) {
        throw Foundation::InvalidOperationError("Server audio must run on the runtime thread.");
    }
    // Only a blank id is refused here. An unknown but non-blank one goes on to DispatchPlayback
    // and returns as a rejected target.
    if (Foundation::Text::IsNullOrWhiteSpace(playerId)) {
        return AudioDispatchResult{"", {}, {}, "A target player ID is required."};
    }
    const auto onResult = [this](const std::string& eventId, const std::string& recipient,
                                 ReliableDeliveryResult delivery) {
        if (delivery != ReliableDeliveryResult::Succeeded) {
            _lastProtocolError = "Audio delivery failed: " + recipient + " / " + ToString(delivery);
            _audioDeliveryFailed.Raise(eventId, recipient, ToString(delivery));
        }
    };
    return DispatchPlayback<AudioDispatchResult>(_audioRelay, WireMessageKind::AudioPlayback, &playerId, request,
                                                 "audio", onResult);
}

VisualEffectDispatchResult MultiplayerSessionRouter::Broadcast(const VisualEffectPlaybackRequest& request) {
    // The thread check is left to the shared method, which makes it before anything else.
    return ToClientOrBroadcastEffect(nullptr, request);
}

VisualEffectDispatchResult MultiplayerSessionRouter::ToClient(const std::string& playerId,
                                                              const VisualEffectPlaybackRequest& request) {
    // Checked here as well as in the shared method, so that a call from another thread throws even
    // when the player id is blank.
    if (std::this_thread::get_id() != _runtimeThreadId) {
        throw Foundation::InvalidOperationError("Server visual effect must run on the runtime thread.");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(playerId)) {
        return VisualEffectDispatchResult{"", {}, {}, "A target player ID is required."};
    }
    return ToClientOrBroadcastEffect(&playerId, request);
}

VisualEffectDispatchResult MultiplayerSessionRouter::ToClientOrBroadcastEffect(
    const std::string* target, const VisualEffectPlaybackRequest& request) {
    if (std::this_thread::get_id() != _runtimeThreadId) {
        throw Foundation::InvalidOperationError("Server visual effect must run on the runtime thread.");
    }
    const auto onResult = [this](const std::string& eventId, const std::string& recipient,
                                 ReliableDeliveryResult delivery) {
        if (delivery == ReliableDeliveryResult::Succeeded) {
            _visualEffectDeliveryCompleted.Raise(eventId, recipient);
            return;
        }
        _lastProtocolError = "Visual effect delivery failed: " + recipient + " / " + ToString(delivery);
        _visualEffectDeliveryFailed.Raise(eventId, recipient, ToString(delivery));
    };
    return DispatchPlayback<VisualEffectDispatchResult>(_visualEffectRelay, WireMessageKind::VisualEffectPlayback,
                                                        target, request, "visual effect", onResult);
}

// ---- reception (every client) ------------------------------------------------------------------------------------

template <class Message>
bool MultiplayerSessionRouter::AdmitPlayback(RouterRecords::PlaybackRelayState<Message>& relay,
                                             const Transport::InboundWirePacket& packet, const WireEnvelope& envelope,
                                             std::optional<Message>& message) {
    // Session and epoch are compared before the payload is decoded, so traffic of another session
    // costs no parsing. A false result from this method is silent: no event is raised and no error
    // is set.
    if (!CanExchangeEphemeral() || envelope.SessionId != _sessionId || envelope.AuthorityEpoch != _authorityEpoch ||
        !TryPayload(envelope, message)) {
        return false;
    }
    using Request = decltype(message->Request);
    // A message sent before a resynchronisation carries the old generation and is dropped here.
    if (message->SyncGeneration != _activeSyncGeneration || !Request::ValidId(message->EventId) ||
        !message->Request.IsValid()) {
        return false;
    }
    // Comes after the validity checks, so a malformed message does not use up its message id in
    // the sender's window.
    if (_clientDeduplicator.Observe(packet.TrustedSenderPlayerId(), envelope.MessageId) !=
        Protocol::MessageWindowResult::Accepted) {
        return false;
    }
    // Only looks the event up; QueuePlayback records it once there is room. An event refused by a
    // full queue is therefore not remembered and may still be accepted under a new message id.
    return !relay.EventIds.contains(message->EventId);
}

namespace {

template <class Message>
bool QueuePlayback(RouterRecords::PlaybackRelayState<Message>& relay, Message message, std::int32_t bytes, double now,
                   std::size_t maxMessages, std::int64_t maxBytes, std::size_t maxRemembered) {
    // Checked before anything is changed, so a refusal leaves the relay as it was. The byte limit
    // itself is allowed: with 65000 of 65536 bytes queued, 536 more fit and 537 do not.
    if (relay.Queue.size() >= maxMessages || relay.QueuedBytes + bytes > maxBytes) {
        return false;
    }
    relay.EventIds.insert(message.EventId);
    relay.EventOrder.push_back(message.EventId);
    // The set answers lookups and the deque gives the age, so both must hold the same ids. This
    // depends on AdmitPlayback having ruled out duplicates: a second copy in the deque would later
    // erase an id that should still be known.
    if (relay.EventOrder.size() > maxRemembered) {
        relay.EventIds.erase(relay.EventOrder.front());
        relay.EventOrder.pop_front();
    }
    relay.QueuedBytes += bytes;
    // The size is stored with the message so that draining subtracts exactly what was added here.
    relay.Queue.push_back({std::move(message), now, bytes});
    return true;
}

}  // namespace

void MultiplayerSessionRouter::ReceiveAuthorityAudio(const Transport::InboundWirePacket& packet,
                                                     const WireEnvelope& envelope) {
    std::optional<AudioPlaybackMessage> message;
    if (!AdmitPlayback(_audioRelay, packet, envelope, message)) {
        return;
    }
    const bool music = IsMusicChange(message->Request);
    // The mark starts at 0 and the comparison includes equality. After music 41 is queued, music
    // 40 is dropped, while a plain sound with id 39 still passes.
    if (music && envelope.MessageId <= _lastAudioMusicMessageId) {
        return;  // a late music change never overrides a newer one
    }
    // Copied before the message is moved into the queue, because the rejection event below still
    // needs it.
    const std::string eventId = message->EventId;
    if (!QueuePlayback(_audioRelay, std::move(*message), _codec->GetUtf8ByteCount(envelope.Payload), Now(),
                       MaxQueuedPlaybackMessages, MaxQueuedPlaybackBytes, MaxRememberedPlaybackEvents)) {
        _lastProtocolError = "Client audio presentation queue is full.";
        _audioPresentationRejected.Raise(eventId, "queue-full");
        return;
    }
    // Moved forward only after queueing succeeded, so a music change lost to a full queue does not
    // shut out an older one that arrives later.
    if (music) {
        _lastAudioMusicMessageId = envelope.MessageId;
    }
}

void MultiplayerSessionRouter::ReceiveAuthorityVisualEffect(const Transport::InboundWirePacket& packet,
                                                            const WireEnvelope& envelope) {
    std::optional<VisualEffectPlaybackMessage> message;
    if (!AdmitPlayback(_visualEffectRelay, packet, envelope, message)) {
        return;
    }
    const std::string eventId = message->EventId;
    // Effects have no counterpart to the music mark: each one stands alone and is shown in order
    // of arrival.
    if (!QueuePlayback(_visualEffectRelay, std::move(*message), _codec->GetUtf8ByteCount(envelope.Payload), Now(),
                       MaxQueuedPlaybackMessages, MaxQueuedPlaybackBytes, MaxRememberedPlaybackEvents)) {
        _lastProtocolError = "Client visual effect presentation queue is full.";
        _visualEffectPresentationRejected.Raise(eventId, "queue-full");
    }
}

// ---- presentation ------------------------------------------------------------------------------------------------

template <class Message, class Present>
void MultiplayerSessionRouter::DrainPlayback(RouterRecords::PlaybackRelayState<Message>& relay,
                                             PresentationRejectedEvent& rejected, Present present) {
    // Read once for the whole pass, so slow handlers do not make the messages behind them expire.
    const double now = Now();
    // The count is fixed at the start, so messages queued by a handler wait for the next pass. The
    // test for empty is needed as well, since a handler may reset the relay and clear the queue
    // during the loop.
    for (std::size_t count = relay.Queue.size(); count > 0 && !relay.Queue.empty(); --count) {
        auto pending = std::move(relay.Queue.front());
        relay.Queue.pop_front();
        // Queue and byte count are settled before any handler runs, so a handler that queues or
        // resets finds them consistent.
        relay.QueuedBytes -= pending.Utf8Bytes;
        // Evaluated for each message, as presenting one may end the session for the rest. The age
        // test is strict: a message exactly PlaybackExpirySeconds old is still presented.
        if (!CanExchangeEphemeral() || pending.Message.SyncGeneration != _activeSyncGeneration ||
            now - pending.ReceivedAt > PlaybackExpirySeconds) {
            rejected.Raise(pending.Message.EventId, "expired-or-stale");
            continue;
        }
        present(pending.Message.Request);
    }
}

void MultiplayerSessionRouter::DrainClientAudio() {
    // Music needs no further check here: older changes were turned away on reception, so queue
    // order is already right.
    DrainPlayback(_audioRelay, _audioPresentationRejected, [this](const AudioPlaybackRequest& request) {
        const AudioPlaybackRequest copy = request;
        _clientAudioReceived.Raise(copy);
    });
}

void MultiplayerSessionRouter::DrainClientVisualEffects() {
    DrainPlayback(_visualEffectRelay, _visualEffectPresentationRejected,
                  [this](const VisualEffectPlaybackRequest& request) {
                      const VisualEffectPlaybackRequest copy = request;
                      _clientVisualEffectReceived.Raise(copy);
                  });
}

// ---- reset -------------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::ResetAudioSession() {
    // Drops the queue, the remembered events and the admission count together. Messages still
    // waiting vanish without a rejection event, and the message-id window in _clientDeduplicator
    // is not touched.
    _audioRelay = {};
    _audioRelay.WindowStartedAt = Now();
    // Must go back to 0 with the session; if message ids began lower again, music changes would be
    // refused until they passed the old mark.
    _lastAudioMusicMessageId = 0;
}

void MultiplayerSessionRouter::ResetVisualEffectSession() {
    _visualEffectRelay = {};
    _visualEffectRelay.WindowStartedAt = Now();
}

void MultiplayerSessionRouter::ResetPlaybackSessionState() {
    ResetAudioSession();
    ResetVisualEffectSession();
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
