// The router's frame: construction, module hooks, tick dispatch, the host
// session, the guest handshake start, the gameplay start decision, suspend and
// resume, and the session state.

#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/codec/random_id.hpp"
#include "core/runtime/loopback/serialized_loopback_pair.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Client::Replication::ClientSyncState;
using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::InvalidOperationError;
using Foundation::Lifecycle::IRuntimeModule;
using Foundation::Lifecycle::RuntimeModuleState;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeStopReason;
using Foundation::Lifecycle::RuntimeTickContext;
using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;
using Protocol::GameplayStartMessage;
using Protocol::WireMessageKind;
using Server::Replication::AuthorityPeerSyncState;
using Transport::IWireTransport;
using Transport::TransportPriority;

// The switch has no default branch; a number cast to the enum that matches no enumerator falls
// through to the last line and is printed as that number.
std::string ToString(NetworkSessionState state) {
    switch (state) {
        case NetworkSessionState::Lobby:
            return "Lobby";
        case NetworkSessionState::Handshaking:
            return "Handshaking";
        case NetworkSessionState::Synchronizing:
            return "Synchronizing";
        case NetworkSessionState::Ready:
            return "Ready";
        case NetworkSessionState::Reconnecting:
            return "Reconnecting";
        case NetworkSessionState::Frozen:
            return "Frozen";
        case NetworkSessionState::Disconnected:
            return "Disconnected";
        case NetworkSessionState::Faulted:
            return "Faulted";
    }
    return std::to_string(static_cast<int>(state));
}

namespace {

// Gives an empty string for a null transport and for one that is not a runtime module, since the
// dynamic cast yields null in both cases. AddDependency then skips it.
std::string ModuleIdOf(const std::shared_ptr<IWireTransport>& transport) {
    const auto module = std::dynamic_pointer_cast<IRuntimeModule>(transport);
    return module ? module->ModuleId() : std::string();
}

// Keeps the order of first appearance and drops repeats, so two transports that share a module id
// produce one dependency.
void AddDependency(std::vector<std::string>& dependencies, const std::string& moduleId) {
    if (!moduleId.empty() && std::find(dependencies.begin(), dependencies.end(), moduleId) == dependencies.end()) {
        dependencies.push_back(moduleId);
    }
}

std::vector<std::string> RouterDependencies(const std::shared_ptr<Client::Entry::ClientEntry>& client,
                                            const std::shared_ptr<IWireTransport>& clientTransport,
                                            const std::shared_ptr<Server::Entry::AuthorityServerEntry>& server,
                                            const std::shared_ptr<IWireTransport>& serverLoopbackTransport,
                                            const std::shared_ptr<IWireTransport>& externalTransport) {
    // This runs while the base class is being constructed, before the constructor body with its
    // Require calls. The client is dereferenced below, so it has to be checked here. A null client
    // is therefore reported ahead of null options.
    if (!client) {
        throw ArgumentNullError("client");
    }
    if (!clientTransport) {
        throw ArgumentNullError("clientTransport");
    }
    std::vector<std::string> dependencies;
    AddDependency(dependencies, client->ModuleId());
    AddDependency(dependencies, ModuleIdOf(clientTransport));
    if (server) {
        AddDependency(dependencies, server->ModuleId());
    }
    if (serverLoopbackTransport) {
        AddDependency(dependencies, ModuleIdOf(serverLoopbackTransport));
    }
    if (externalTransport) {
        AddDependency(dependencies, ModuleIdOf(externalTransport));
    }
    return dependencies;
}

// Throws for a null pointer and otherwise returns the same reference, so a check and a copy into a
// member fit on one line.
template <class T>
const std::shared_ptr<T>& Require(const std::shared_ptr<T>& value, const char* name) {
    if (!value) {
        throw ArgumentNullError(name);
    }
    return value;
}

}  // namespace

MultiplayerSessionRouter::MultiplayerSessionRouter(
    std::shared_ptr<Runtime::RuntimeLaunchOptions> options,
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock, std::shared_ptr<const Protocol::IWireCodec> codec,
    std::shared_ptr<Client::Entry::ClientEntry> client,
    std::shared_ptr<Client::Replication::ClientReplicaRegistry> replicaRegistry,
    std::shared_ptr<IWireTransport> clientTransport, std::shared_ptr<Server::Entry::AuthorityServerEntry> server,
    std::shared_ptr<IWireTransport> serverLoopbackTransport, std::shared_ptr<IWireTransport> externalTransport)
    : RuntimeModuleBase(
          std::string(DefaultModuleId), Phases,
          RouterDependencies(client, clientTransport, server, serverLoopbackTransport, externalTransport)),
      _outbox(ReliableWireOutbox::DefaultMaxCount, ReliableWireOutbox::DefaultMaxUtf8Bytes,
              ReliableWireOutbox::DefaultMaxNetworkAttempts, ReliableWireOutbox::DefaultRetryDelaySeconds,
              ReliableWireOutbox::DefaultInFlightTimeoutSeconds, ReliableWireOutbox::DefaultDeliveryDeadlineSeconds) {
    // Options are validated before a value is read from them. The pointer is moved only
    // afterwards; from then on the constructor must use _options, as the parameter is empty.
    Require(options, "options")->Validate();
    _options = std::move(options);
    _clock = Require(clock, "clock");
    _codec = Require(codec, "codec");
    _client = Require(client, "client");
    _replicaRegistry = Require(replicaRegistry, "replicaRegistry");
    _clientTransport = Require(clientTransport, "clientTransport");
    const bool host = _options->Topology == Runtime::RuntimeTopology::Host;
    // The topology and the presence of a server have to agree, because later code dereferences
    // _server after checking IsHost or _hostActivated alone.
    if (!host && server) {
        throw InvalidOperationError("Guest topology cannot own an authority server entry.");
    }
    if (host && (!server || !serverLoopbackTransport)) {
        throw InvalidOperationError("Host topology requires authority and server loopback entries.");
    }
    _server = std::move(server);
    _serverLoopbackTransport = std::move(serverLoopbackTransport);
    _externalTransport = std::move(externalTransport);

    _sessionId = _options->SessionId;
    _localPlayerId = _options->LocalPlayerId;
    _pinnedAuthorityPlayerId = _options->AuthorityPlayerId;
    // A guest starts with epoch 0, since the epoch in force is the authority's to decide. A host
    // takes it from its options.
    _authorityEpoch = host ? _options->AuthorityEpoch : 0;
    // Turns a rate into a spacing: 20 sends per second become 0.05 s between sends.
    _ephemeralSendIntervalSeconds = 1.0 / _options->EphemeralSendRateHz;
}

// ---- small shared helpers ---------------------------------------------------------------------------------------

bool MultiplayerSessionRouter::CarriesControlGeneration(WireMessageKind kind) noexcept {
    switch (kind) {
        case WireMessageKind::Welcome:
        case WireMessageKind::SnapshotBegin:
        case WireMessageKind::SnapshotChunk:
        case WireMessageKind::SnapshotEnd:
        case WireMessageKind::SnapshotAck:
        case WireMessageKind::Ready:
        case WireMessageKind::Resync:
            return true;
        default:
            return false;
    }
}

bool MultiplayerSessionRouter::RequiresControlReceipt(WireMessageKind kind) noexcept {
    // Hello and GameplayStart need a receipt although they carry no control generation; every kind
    // that carries one needs a receipt as well.
    return kind == WireMessageKind::Hello || kind == WireMessageKind::GameplayStart || CarriesControlGeneration(kind);
}

bool MultiplayerSessionRouter::IsValidGameplayIdentifier(std::string_view value, std::size_t maxLength) {
    // The length is measured in UTF-16 units and not in bytes, so an emoji outside the basic plane
    // counts as 2 although it takes 4 bytes. Text with leading or trailing white space is refused,
    // not trimmed, so both sides compare the same string.
    if (Foundation::Text::IsNullOrWhiteSpace(value) || Foundation::Text::Utf16Length(value) > maxLength ||
        Foundation::Text::Trim(value) != value || !Foundation::Text::IsValidUtf8(value)) {
        return false;
    }
    std::size_t offset = 0;
    // DecodeNext moves offset past the character it read, which is what ends the loop. A control
    // character in the middle, as in "a", tab, "b", is caught here because trimming looks at the
    // ends alone.
    while (offset < value.size()) {
        const auto codePoint = Foundation::Text::DecodeNext(value, offset);
        if (!codePoint || Foundation::Text::IsControl(*codePoint)) {
            return false;
        }
    }
    return true;
}

std::int64_t MultiplayerSessionRouter::NowMilliseconds() const {
    // Rounds toward zero, so 1.2349 s becomes 1234 ms and a timestamp never lies ahead of the
    // clock.
    return static_cast<std::int64_t>(std::trunc(Now() * 1000.0));
}

const Server::Replication::AuthorityPeer* MultiplayerSessionRouter::FindPeer(std::string_view playerId) const {
    const Server::Replication::AuthorityPeer* peer = nullptr;
    // A guest has no server and an empty id names nobody; both give null, as does an unknown
    // player. The returned peer belongs to the server's registry, so callers must not delete it or
    // hold on to it across changes to the peers.
    if (_server && !playerId.empty() && _server->Peers().TryGet(playerId, peer)) {
        return peer;
    }
    return nullptr;
}

std::vector<std::string> MultiplayerSessionRouter::PeerIds() const {
    // The ids are copied out, so a caller may abort peers while walking the list, as
    // ResumeFrozenHostRoom does.
    std::vector<std::string> ids;
    if (_server) {
        for (const auto* peer : _server->Peers().Snapshot()) {
            ids.push_back(peer->PlayerId);
        }
    }
    return ids;
}

void MultiplayerSessionRouter::RequireRunningOrStarting(const char* message) const {
    // Starting counts as well, because OnStartAsync opens the session before the module is
    // Running. The caller supplies the message so that the error names the refused action.
    const auto state = State();
    if (state != RuntimeModuleState::Starting && state != RuntimeModuleState::Running) {
        throw InvalidOperationError(message);
    }
}

// ---- module hooks ------------------------------------------------------------------------------------------------

Task<void> MultiplayerSessionRouter::OnInitializeAsync(CancellationToken token) {
    token.ThrowIfCancellationRequested();
    // The clock is read once so that all three schedules share one origin. The first heartbeat
    // waits a full interval, while ephemeral sends are due immediately.
    const double now = Now();
    _nextHeartbeatAtSeconds = now + _options->HeartbeatIntervalSeconds;
    _nextClientEphemeralAt = now;
    _nextAuthorityEphemeralAt = now;
    co_return;
}

Task<void> MultiplayerSessionRouter::OnStartAsync(CancellationToken token) {
    token.ThrowIfCancellationRequested();
    // With an authority already pinned, the session starts along with the module. A host without
    // one does nothing here and reports Lobby until BeginHostSession is called.
    if (!_pinnedAuthorityPlayerId.empty()) {
        if (IsHost()) {
            BeginHostSession(_pinnedAuthorityPlayerId);
        } else {
            BeginGuestHandshake(_pinnedAuthorityPlayerId, {}, 0);
        }
    } else if (!IsHost()) {
        // No session until the application starts a handshake.
        _client->ResetSessionBoundary();
    }
    co_return;
}

// The scheduler calls this once per phase, and the order of calls inside a phase matters. Phases
// that are not listed need no work from the router.
void MultiplayerSessionRouter::OnTick(RuntimePhase phase, const RuntimeTickContext& context) {
    switch (phase) {
        case RuntimePhase::TransportIngress:
            // Resume recovery runs before the ingress is drained, so packets read in this tick
            // meet the new handshake and not the state from before the pause.
            RecoverAfterApplicationResume();
            DrainIngress();
            break;
        case RuntimePhase::ClientIntent:
            PumpCommitReceipt();
            FlushClientOutbox();
            FlushClientEphemeral();
            break;
        case RuntimePhase::ServerReplication:
            // Save the old flag before computing the new one. The frame counts as stepped when the
            // tick index differs from that of the last replication phase: for indexes 7, 8, 8 the
            // second 8 gives false, while the previous flag still says true. This runs on guests
            // too, ahead of the server check.
            _previousReplicationFrameStepped = _replicationFrameStepped;
            _replicationFrameStepped = context.TickIndex() != _replicationTickIndex;
            _replicationTickIndex = context.TickIndex();
            if (_server) {
                FlushServerOutbox();
                FlushAuthorityEphemeral();
            }
            break;
        case RuntimePhase::Presentation:
            DrainClientAudio();
            DrainClientVisualEffects();
            break;
        case RuntimePhase::Diagnostics:
            // Transport events come first and RefreshSessionState last, so the published state
            // reflects lost peers, an expired lease or a failure found in this same tick.
            DrainTransportEvents();
            CheckControlProgress();
            TickHeartbeat();
            RemoveExpiredPeers();
            CheckAuthorityLease();
            PumpDeferredSnapshotRestarts();
            RefreshSessionState();
            break;
        default:
            break;
    }
}

// Returns both halves to an idle state. The reset order is chosen so that no delivery callback
// runs against half-cleared members.
void MultiplayerSessionRouter::OnStop(RuntimeStopReason) {
    _helloPending = false;
    _helloDeliveryPending = false;
    // Clear drops deliveries without calling their completions, so the delivery records below can
    // be erased without triggering peer aborts on the way down.
    _outbox.Clear();
    ClearCommitTransfers();
    ResetCommitReception();
    _snapshotTransfers.clear();
    _catchUpTransfers.clear();
    _deferredSnapshotRestarts.clear();
    _gameplayStartDeliveries.clear();
    _hostLocalRecoveryPending = false;
    _hostLocalRecoveryAttempts = 0;
    _authorityGameplayStart.reset();
    ResetClientGameplayStart();
    ResetClientEphemeral(true);
    ResetAuthorityEphemeral();
    if (_server) {
        _server->DeactivateSession();
    }
    // Marks the client half as finished. RefreshSessionState returns early on this flag, so it
    // cannot overwrite the Disconnected state set at the end.
    _clientSessionFailed = true;
    _receivedServerControls.clear();
    _receivedClientControls.reset();
    _peerControlProgress.clear();
    _clientControlProgress.reset();
    _clientHeartbeatDelivery.reset();
    _serverHeartbeatDeliveries.clear();
    _commandDeliveries.clear();
    _sessionState = NetworkSessionState::Disconnected;
}

// Replaces the event with an empty one, which lets go of the subscriptions held by the old object
// while the pointer stays usable.
void MultiplayerSessionRouter::OnDispose() { _authorityCommitPublished = std::make_unique<CommitPublishedEvent>(); }

std::shared_ptr<Audio::IServerAudio> MultiplayerSessionRouter::ServerAudio() {
    if (!IsHost()) {
        return nullptr;
    }
    // Non-owning: the authority that holds it lives in the same module host as the router.
    return std::shared_ptr<Audio::IServerAudio>(std::shared_ptr<void>(), static_cast<Audio::IServerAudio*>(this));
}

std::shared_ptr<VisualEffects::IServerVisualEffects> MultiplayerSessionRouter::ServerVisualEffects() {
    if (!IsHost()) {
        return nullptr;
    }
    // Built over an empty owner, this pointer is not null but has no reference count. Holding it
    // does not keep the router alive, so it must not be used after the router is gone. A guest
    // gets null instead.
    return std::shared_ptr<VisualEffects::IServerVisualEffects>(
        std::shared_ptr<void>(), static_cast<VisualEffects::IServerVisualEffects*>(this));
}

// ---- host session ------------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::BindLoopbackIdentities(const std::string& playerId) {
    // Endpoints of another transport type are skipped, as are those already carrying this id, so
    // repeated calls bind nothing twice.
    for (const auto& transport : {_clientTransport, _serverLoopbackTransport}) {
        auto endpoint = std::dynamic_pointer_cast<Loopback::SerializedLoopbackEndpoint>(transport);
        if (endpoint && endpoint->LocalPlayerId() != playerId) {
            endpoint->BindRuntimeIdentity(playerId);
        }
    }
}

// The first call activates the session and starts the host's own client handshake. A later call
// with the same id repairs or reactivates what has stopped; a different id is refused, because the
// authority is fixed for the router's lifetime once activated.
void MultiplayerSessionRouter::BeginHostSession(const std::string& authorityPlayerId) {
    if (!IsHost()) {
        throw InvalidOperationError("Only a host runtime can activate an authority session.");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(authorityPlayerId)) {
        throw ArgumentError("An authority player id is required.", "authorityPlayerId");
    }
    RequireRunningOrStarting("The host session can activate only while the runtime is starting or running.");
    if (_hostActivated) {
        if (authorityPlayerId != _pinnedAuthorityPlayerId) {
            throw InvalidOperationError("The game authority identity is already pinned.");
        }
        const auto replica = _client->Replication().State();
        // A broken local replica is restarted unless a recovery is already under way. In the other
        // cases the call merely reactivates an inactive server session, so repeating it on a
        // healthy host changes nothing.
        if (!_hostLocalRecoveryPending &&
            (replica == ClientSyncState::Faulted || replica == ClientSyncState::Disconnected)) {
            // An explicit request earns a full set of attempts again, whatever the earlier
            // recovery used up.
            _hostLocalRecoveryAttempts = 0;
            BeginHostLocalRecovery();
        } else if (!_server->SessionActive()) {
            _server->ActivateSession();
        }
        return;
    }
    if (_externalTransport) {
        // An empty transport id means it has no identity to compare yet and is let through. A
        // known but different id is refused before any member has changed.
        const std::string transportPlayerId = _externalTransport->LocalPlayerId();
        if (!transportPlayerId.empty() && transportPlayerId != authorityPlayerId) {
            throw InvalidOperationError("ZadEzi transport and requested authority identities differ.");
        }
    }
    BindLoopbackIdentities(authorityPlayerId);
    _localPlayerId = authorityPlayerId;
    _pinnedAuthorityPlayerId = authorityPlayerId;
    // The id is written back to the shared options, so that code reading them sees the same
    // identity as the router's own members.
    _options->LocalPlayerId = authorityPlayerId;
    _options->AuthorityPlayerId = authorityPlayerId;
    _hostActivated = true;
    _authorityGameplayStart.reset();
    ResetClientGameplayStart();
    ResetClientEphemeral(true);
    ResetAuthorityEphemeral();
    _server->ActivateSession();
    // The replica registry must expect this session and epoch before the client handshake below
    // begins. Unlike a guest, the host keeps the session id and epoch it took from its options.
    _replicaRegistry->BindExpectedSession(_sessionId, _authorityEpoch);
    ResetCommitReception();
    _client->ResetSessionBoundary();
    _client->Replication().BeginHandshake();
    _outstandingHandshakeId = Protocol::Codec::NewRandomHexId128();
    _activeSyncGeneration = 0;
    // This requests the Hello and does not send it; the handshake proceeds in later ticks.
    // Generation 0 stands until a synchronisation assigns another.
    _helloPending = true;
    _helloDeliveryPending = false;
    ResetControlRecovery();
    _sessionState = NetworkSessionState::Handshaking;
}

// Drops what the client half holds from an earlier session and begins again with the given
// authority. All checks come before the first change, so a refused call leaves the running session
// as it was.
void MultiplayerSessionRouter::BeginGuestHandshake(const std::string& authorityPlayerId,
                                                   const std::string& expectedSessionId,
                                                   std::uint32_t expectedAuthorityEpoch) {
    if (IsHost()) {
        throw InvalidOperationError("Only a guest runtime starts a remote handshake.");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(authorityPlayerId)) {
        throw ArgumentError("An authority player id is required.", "authorityPlayerId");
    }
    if (!Protocol::WireProtocol::IsValidSessionId(expectedSessionId)) {
        // The Hello travels under this id; one the wire cannot carry would fault the next frame instead.
        throw ArgumentError("An expected session id must be a valid session id.", "expectedSessionId");
    }
    RequireRunningOrStarting("A guest handshake can start only while the runtime is starting or running.");
    // Cancelled deliveries never run their completions, so the heartbeat record that a completion
    // would have cleared has to be reset by hand on the next line.
    _outbox.CancelOwner(ReliableDeliveryOwner::Client);
    _clientHeartbeatDelivery.reset();
    ResetCommitReception();
    _client->ResetSessionBoundary();
    // The identity reported by the transport wins over the configured one. If it is blank, the
    // configured id stays in place.
    const std::string transportPlayerId = _clientTransport->LocalPlayerId();
    if (!Foundation::Text::IsNullOrWhiteSpace(transportPlayerId)) {
        _localPlayerId = transportPlayerId;
        _options->LocalPlayerId = transportPlayerId;
    }
    // OnStartAsync and the resume path pass this very member by reference, so the assignment can
    // be onto itself. Clearing it, or the expected session id below, earlier in the method would
    // destroy the argument.
    _pinnedAuthorityPlayerId = authorityPlayerId;
    // A newly requested handshake lifts an earlier removal or compatibility failure; with the
    // removal flag left set, resume recovery would refuse to act.
    _wasRemovedByAuthority = false;
    _hasCompatibilityFailure = false;
    // The expectations are kept apart from the live session id and epoch, which are cleared below.
    // RecoverAfterApplicationResume needs them to repeat the same handshake.
    _expectedGuestSessionId = expectedSessionId;
    _expectedGuestAuthorityEpoch = expectedAuthorityEpoch;
    _sessionId.clear();
    _authorityEpoch = 0;
    _clientDeduplicator.Reset();
    ResetClientGameplayStart();
    ResetClientEphemeral(true);
    RestartClientHandshake();
}

// The client half's fresh handshake: a new handshake id, generation 0, a Hello requested, the authority heard now.
void MultiplayerSessionRouter::RestartClientHandshake() {
    _client->Replication().BeginHandshake();
    // A new id separates this handshake from earlier ones, so late replies that name an older id
    // can be told apart.
    _outstandingHandshakeId = Protocol::Codec::NewRandomHexId128();
    _activeSyncGeneration = 0;
    _helloPending = true;
    _helloDeliveryPending = false;
    // Measures the authority's lease from this moment. With the old time left in place, a guest
    // that had been silent for long could be declared expired before the authority had a chance to
    // answer.
    _lastAuthorityMessageAtSeconds = Now();
    _authorityLeaseExpired = false;
    _lastProtocolError.clear();
    ResetControlRecovery();
    _sessionState = NetworkSessionState::Handshaking;
}

// ---- gameplay start ----------------------------------------------------------------------------------------------

bool MultiplayerSessionRouter::TryStartGameplay(const std::string& sceneId, std::string& reason) {
    // The reason is cleared first, so after a return of true it is empty and text from an earlier
    // call does not linger.
    reason.clear();
    if (!IsHost()) {
        reason = "Only the game authority can start gameplay.";
        return false;
    }
    if (!IsValidGameplayIdentifier(sceneId, MaxGameplaySceneIdLength)) {
        reason = "A bounded non-empty gameplay scene id is required.";
        return false;
    }
    // The decision is made once per session. Asking again for the same scene succeeds without
    // queuing anything, and because this check comes before the readiness checks, it succeeds even
    // while the host is recovering.
    if (_authorityGameplayStart) {
        if (_authorityGameplayStart->SceneId == sceneId) {
            return true;
        }
        reason = "Gameplay already started in scene '" + _authorityGameplayStart->SceneId + "'.";
        return false;
    }
    if (!_hostActivated || !_server->SessionActive()) {
        reason = "The host authority session is not active.";
        return false;
    }
    // Both ends of the loopback must agree: the client replica is Ready, and the server lists this
    // player as Ready under the current client instance.
    if (_client->Replication().State() != ClientSyncState::Ready ||
        !_server->Peers().IsReady(_localPlayerId, _options->ClientInstanceId)) {
        reason = "The host client and its authority peer must both be Ready.";
        return false;
    }
    // One message with one random start id is stored and reused for every peer, which lets a
    // client recognise a repeat. It must be stored before queuing, since QueueGameplayStartToPeer
    // does nothing without it.
    _authorityGameplayStart = GameplayStartMessage{Protocol::Codec::NewRandomHexId128(), sceneId,
                                                   _server->Commands().Revision(), _server->ServerTick()};
    QueueGameplayStartToReadyPeers();
    return true;
}

void MultiplayerSessionRouter::QueueGameplayStartToReadyPeers() {
    if (!_server) {
        return;
    }
    // Collect the ids first. Queuing can fail and abort a peer, which may change the registry that
    // the snapshot's pointers refer to.
    std::vector<std::string> ready;
    for (const auto* peer : _server->Peers().Snapshot()) {
        if (peer->State == AuthorityPeerSyncState::Ready) {
            ready.push_back(peer->PlayerId);
        }
    }
    for (const auto& playerId : ready) {
        QueueGameplayStartToPeer(playerId);
    }
}

void MultiplayerSessionRouter::QueueGameplayStartToPeer(const std::string& playerId) {
    // An entry in the map means a delivery to this player is still open, so calling again does not
    // queue a second one. Once it has completed, a new call may send the decision again, and the
    // client accepts that as a repeat.
    if (!_authorityGameplayStart || playerId.empty() || _gameplayStartDeliveries.contains(playerId)) {
        return;
    }
    const auto* peer = FindPeer(playerId);
    if (peer == nullptr || peer->State != AuthorityPeerSyncState::Ready) {
        return;
    }
    // The address of this object is the delivery's tag in the outbox, and the completion holds a
    // shared pointer to it. While the delivery exists the address therefore cannot be reused for
    // another one.
    auto state = std::make_shared<GameplayStartSendState>(GameplayStartSendState{playerId});
    // Recorded before queuing, so that a completion finds its own entry. If queuing fails, the
    // entry is taken out again before the peer is aborted.
    _gameplayStartDeliveries[playerId] = state;
    const bool queued = QueueReliableServer(
        playerId, Outgoing(WireMessageKind::GameplayStart, *_authorityGameplayStart), TransportPriority::Critical,
        state.get(), [this, state](ReliableDeliveryResult result) { CompleteGameplayStart(state, result); });
    if (!queued) {
        _gameplayStartDeliveries.erase(playerId);
        AbortPeerSync(playerId, "Reliable GameplayStart outbox is full or invalid.");
    }
}

void MultiplayerSessionRouter::CompleteGameplayStart(const std::shared_ptr<GameplayStartSendState>& state,
                                                     ReliableDeliveryResult result) {
    const auto found = _gameplayStartDeliveries.find(state->TargetPlayerId);
    // Compares the object and not just the player. If the delivery was cancelled and a new one
    // queued for the same player, a completion from the old one must not remove the new entry.
    if (found == _gameplayStartDeliveries.end() || found->second != state) {
        return;
    }
    // Erased before the abort below, so that the abort finds no open delivery for this player.
    _gameplayStartDeliveries.erase(found);
    if (result != ReliableDeliveryResult::Succeeded) {
        AbortPeerSync(state->TargetPlayerId, "GameplayStart delivery failed: " + ToString(result) + ".");
    }
}

void MultiplayerSessionRouter::CancelGameplayStartDelivery(const std::string& playerId) {
    const auto found = _gameplayStartDeliveries.find(playerId);
    if (found == _gameplayStartDeliveries.end()) {
        return;
    }
    // Must come before the erase, because the tag is read through the entry. Cancelling by tag
    // leaves the player's other deliveries in the outbox.
    _outbox.CancelTag(found->second.get());
    _gameplayStartDeliveries.erase(found);
}

bool MultiplayerSessionRouter::HandleGameplayStart(const GameplayStartMessage& start) {
    // Checks the form of the message before looking at any state. Each refusal in this method
    // stores its cause in _lastProtocolError and leaves the start state unchanged.
    if (!IsValidGameplayIdentifier(start.StartId, MaxGameplayStartIdLength) ||
        !IsValidGameplayIdentifier(start.SceneId, MaxGameplaySceneIdLength) || start.ServerRevision < 0 ||
        start.ServerTick < 0) {
        _lastProtocolError = "Client rejected an invalid GameplayStart payload.";
        return false;
    }
    const auto& replication = _client->Replication();
    // The replica must have caught up with the revision at which the authority decided: with
    // ServerRevision 42, a replica at 41 is refused, while one at 42 or later is accepted.
    if (replication.State() != ClientSyncState::Ready || replication.AppliedRevision() < start.ServerRevision) {
        _lastProtocolError = "Client rejected GameplayStart before its authority replica was Ready.";
        return false;
    }
    if (_clientGameplayStarted) {
        // Reliable delivery can repeat a message, so the same decision counts as success. A
        // different start id or scene is a conflict, and the first decision stands.
        if (_startId == start.StartId && _gameplaySceneId == start.SceneId) {
            return true;
        }
        _lastProtocolError = "Client rejected a conflicting GameplayStart decision.";
        return false;
    }
    _startId = start.StartId;
    _gameplaySceneId = start.SceneId;
    _clientGameplayStarted = true;
    return true;
}

void MultiplayerSessionRouter::ResetClientGameplayStart() {
    ResetPlaybackSessionState();
    _clientGameplayStarted = false;
    _gameplaySceneId.clear();
    _startId.clear();
}

bool MultiplayerSessionRouter::AuthoritySimulationAllowed() const noexcept {
    // Needs the decision and also its arrival at the host's own client, so the simulation stays
    // still between TryStartGameplay and the local delivery. It pauses again during local recovery
    // or while the local client lags behind on commits.
    return _authorityGameplayStart.has_value() && _clientGameplayStarted && !_hostLocalRecoveryPending &&
           !LocalCommitBackpressure();
}

// ---- suspend and resume ------------------------------------------------------------------------------------------

void MultiplayerSessionRouter::OnApplicationSuspending() {
    // Remembers whether there is running gameplay worth restoring. A lobby, a failed session or a
    // removed player needs no new handshake on return.
    _suspendedGameplay = _clientGameplayStarted && !_clientSessionFailed && !_wasRemovedByAuthority;
}

void MultiplayerSessionRouter::OnApplicationResumed() {
    // Just raises a request; the work happens in the next TransportIngress phase, within the tick.
    // Clearing the suspend flag afterwards means a second resume without a suspend in between asks
    // for nothing.
    if (_suspendedGameplay) {
        _resumeHandshakeRequested = true;
    }
    _suspendedGameplay = false;
}

bool MultiplayerSessionRouter::CanPreserveLocalSessionOnResume() const {
    // Keeping the session requires the clock and both local links to be of the kinds tested here,
    // and both halves to be Ready. With an external transport the option must allow it too. Call
    // this on a host only, as _server is dereferenced once _hostActivated is true.
    return (!_externalTransport || _options->PreserveLocalSessionOnResume) &&
           std::dynamic_pointer_cast<Foundation::Scheduling::SuspensionAwareClock>(_clock) != nullptr &&
           std::dynamic_pointer_cast<Loopback::SerializedLoopbackEndpoint>(_clientTransport) != nullptr &&
           std::dynamic_pointer_cast<Loopback::SerializedLoopbackEndpoint>(_serverLoopbackTransport) != nullptr &&
           _hostActivated && _server->SessionActive() && _client->Replication().State() == ClientSyncState::Ready &&
           _server->Peers().IsReady(_localPlayerId, _options->ClientInstanceId);
}

void MultiplayerSessionRouter::RecoverAfterApplicationResume() {
    if (!_resumeHandshakeRequested) {
        return;
    }
    // Cleared before the early returns below, so one resume leads to at most one recovery, even
    // when that recovery turns out not to be wanted.
    _resumeHandshakeRequested = false;
    // Events that gathered during the pause are handled first, so that the failure and removal
    // flags tested next are up to date.
    DrainTransportEvents();
    if (_clientSessionFailed || _wasRemovedByAuthority) {
        return;
    }
    if (IsHost()) {
        if (CanPreserveLocalSessionOnResume()) {
            return;
        }
        // A host whose authority session is not active is left alone here; ResumeFrozenHostRoom is
        // the way back from Frozen.
        if (_hostActivated && _server->SessionActive()) {
            BeginHostLocalRecovery();
        }
        return;
    }
    if (!_pinnedAuthorityPlayerId.empty()) {
        // Repeats the last handshake with the same authority and the same expected session and
        // epoch.
        BeginGuestHandshake(_pinnedAuthorityPlayerId, _expectedGuestSessionId, _expectedGuestAuthorityEpoch);
    }
}

bool MultiplayerSessionRouter::ResumeFrozenHostRoom(const std::string& verifiedOwner, bool replacement) {
    // Accepts the call for the pinned owner alone, and only from Frozen. A refusal changes
    // nothing, so the caller may try again later.
    if (!IsHost() || !_hostActivated || verifiedOwner != _pinnedAuthorityPlayerId ||
        _sessionState != NetworkSessionState::Frozen || _wasRemovedByAuthority || _hasCompatibilityFailure) {
        return false;
    }
    // With a replacement room, remote peers lose their synchronisation and have to join again. The
    // host's own peer is spared, because the local recovery below brings it back.
    if (replacement) {
        for (const auto& playerId : PeerIds()) {
            if (!IsLocalPlayer(playerId)) {
                AbortPeerSync(playerId, "The previous platform room closed.");
            }
        }
    }
    _hostLocalRecoveryAttempts = 0;
    BeginHostLocalRecovery();
    // True means the recovery has begun, not that the session is Ready; RefreshSessionState
    // reports the progress in later ticks.
    return true;
}

// ---- session state -----------------------------------------------------------------------------------------------

NetworkSessionState MultiplayerSessionRouter::MapReplicaState() const {
    switch (_client->Replication().State()) {
        case ClientSyncState::Disconnected:
            // The same replica state means different things on the two sides: a host still has a
            // room that can be resumed, so it shows Frozen, while a guest has simply lost its
            // session.
            return IsHost() ? NetworkSessionState::Frozen : NetworkSessionState::Disconnected;
        case ClientSyncState::Handshaking:
            return NetworkSessionState::Handshaking;
        case ClientSyncState::ReceivingSnapshot:
        case ClientSyncState::CatchingUp:
        case ClientSyncState::NeedsResync:
            return NetworkSessionState::Synchronizing;
        case ClientSyncState::Ready:
            return NetworkSessionState::Ready;
        case ClientSyncState::Faulted:
            return NetworkSessionState::Faulted;
    }
    // Reached for a value outside the enumerators, which is reported as a fault and not as a
    // healthy state.
    return NetworkSessionState::Faulted;
}

// Derives the published state from the current flags, with the more specific conditions tested
// before the plain replica state.
void MultiplayerSessionRouter::RefreshSessionState() {
    // After a client failure the stored state stays as it was set, for example Disconnected from
    // OnStop, until the flag is cleared.
    if (_clientSessionFailed) {
        return;
    }
    if (IsHost()) {
        if (!_hostActivated) {
            _sessionState = NetworkSessionState::Lobby;
            return;
        }
        if (!_server->SessionActive()) {
            _sessionState = NetworkSessionState::Frozen;
            return;
        }
        if (_hostLocalRecoveryPending) {
            const auto replica = _client->Replication().State();
            if (replica == ClientSyncState::Ready &&
                _server->Peers().IsReady(_localPlayerId, _options->ClientInstanceId)) {
                // When both halves are Ready the recovery ends here, and control runs on to
                // MapReplicaState, so Ready is published in the same tick.
                _hostLocalRecoveryPending = false;
                _hostLocalRecoveryAttempts = 0;
            } else {
                // During recovery a Faulted or Disconnected replica is shown as Synchronizing, so
                // a passing failure between attempts does not appear as the end of the session.
                _sessionState = replica == ClientSyncState::Handshaking ? NetworkSessionState::Handshaking
                                                                        : NetworkSessionState::Synchronizing;
                return;
            }
        }
    } else if (_authorityLeaseExpired) {
        // An expired lease outranks the replica: a guest whose replica is still Ready shows
        // Reconnecting, because the authority has gone silent.
        _sessionState = NetworkSessionState::Reconnecting;
        return;
    }
    _sessionState = MapReplicaState();
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
