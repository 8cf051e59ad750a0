#pragma once

// The runtime module "runtime.multiplayer-router": the one module that builds,
// sends, receives and routes the envelopes of the room protocol. It joins the
// client side (ClientEntry, ClientReplicaRegistry) and, on a host, the
// authority (AuthorityServerEntry) to the wire transports of the room.
//
// Topologies. Host: the client transport is the loopback end of the host's own
// client, the server loopback is the authority's end, the external transport
// (when present) reaches the other players. Guest: the client transport is the
// room transport, which is also the external transport; no authority.
//
// One class, its work split by concern over several source files:
//   multiplayer_session_router.cpp   construction, module hooks, tick, host session, guest handshake,
//                                    gameplay start, suspend and resume, session state
//   router_wire.cpp                  ingress routing, envelopes and packets, client and server flushes
//   router_control.cpp               Hello admission, Welcome, Reject, control receipts, peer removal
//   router_snapshot.cpp              snapshot capture and transfer, catch-up from the journal
//   router_commit_transfer.cpp       commits queued per peer, batches, host-local recovery
//   router_commit_reception.cpp      commit batches and progress reports on clients
//   router_liveness.cpp              heartbeats, leases, synchronisation watchdogs, session failure
//   router_relay.cpp                 the ephemeral state relay (poses and other fast-changing samples)
//   router_relay_broadcast.cpp       the host's batches of changed states to every Ready device
//   router_playback.cpp              the sound and visual-effect relay
//
// Expected network conditions never raise: refusals return false, the latest
// problem is left in LastProtocolError, and a failed exchange ends in a
// peer-sync abort (host) or a client-session failure (client). Exceptions
// mean programming errors. Runtime thread only; nothing is locked.
//
// Priorities of a join: its SnapshotBegin travels at Critical; its chunks, End
// and a catch-up batch for that player alone at Snapshot, so the queued
// transports pace them on that receiver's own bucket, which for a second after
// them also sends the head of the Critical queue when it is for that player
// alone (its authority Ready, its GameplayStart, in their order with the rest
// of its Critical messages). A client's receipts for
// snapshot messages travel at Snapshot too; every other receipt is Critical.
// A catching-up player's batch never waits for companions, and a guest reports
// commit progress only once a batch or part of its round arrived (a report of
// the snapshot's own revision confirms nothing). A Ready replica behind the
// heartbeat resyncs only after 30 s without progress.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/client/entry/client_entry.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/game_type_ids.hpp"
#include "core/protocol/message_deduplication.hpp"
#include "core/protocol/session_messages.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/runtime/multiplayer/reliable_wire_outbox.hpp"
#include "core/playback/visual_effect_playback_request.hpp"
#include "core/runtime/multiplayer/router/network_session_state.hpp"
#include "core/runtime/multiplayer/router/router_block_pool.hpp"
#include "core/runtime/multiplayer/router/router_records.hpp"
#include "core/runtime/settings/runtime_launch_options.hpp"
#include "core/runtime/transport/wire_transport.hpp"
#include "core/runtime/transport/wire_transport_seats.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/entry/server_playback_sinks.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

class MultiplayerSessionRouter final : public Foundation::Lifecycle::RuntimeModuleBase,
                                       public Foundation::Lifecycle::IApplicationLifecycleParticipant,
                                       public Audio::IServerAudio,
                                       public VisualEffects::IServerVisualEffects,
                                       public VisualEffects::IClientVisualEffectSource {
public:
    using GameplayStartSendState = RouterRecords::GameplayStartSendState;
    using CommitPublishedEvent = Foundation::Event<const Protocol::CommitMessage&>;

    static constexpr std::string_view DefaultModuleId = "runtime.multiplayer-router";
    // TransportIngress, ClientIntent, ServerReplication, Presentation, Diagnostics (677).
    static constexpr auto Phases = Foundation::Lifecycle::RuntimePhaseMask::TransportIngress |
                                   Foundation::Lifecycle::RuntimePhaseMask::ClientIntent |
                                   Foundation::Lifecycle::RuntimePhaseMask::ServerReplication |
                                   Foundation::Lifecycle::RuntimePhaseMask::Presentation |
                                   Foundation::Lifecycle::RuntimePhaseMask::Diagnostics;

    static constexpr std::uint16_t MessageSchemaVersion = 1;
    static constexpr double CommandRetrySeconds = 1.0;
    static constexpr std::int32_t CommandMaxSendAttempts = 5;
    // Room kept in the client's outbox for its control messages (see HasRoomForClientCommand).
    static constexpr std::int32_t ClientControlReserve = 8;
    static constexpr std::int32_t MaxReliableAdmissionsPerPhase = 64;
    static constexpr std::int32_t MaxSnapshotChunksInFlight = 8;
    static constexpr double MinimumSnapshotRestartSeconds = 2.0;
    static constexpr std::size_t MaxGameplayStartIdLength = 64;
    static constexpr std::size_t MaxGameplaySceneIdLength = 128;
    static constexpr std::int32_t CommitSendWindow = 64;
    static constexpr double CommitBatchRetrySeconds = 2.0;
    static constexpr double CommitProgressIntervalSeconds = 0.4;
    static constexpr std::int32_t MaxQueuedCommitsPerPeer = 256;
    static constexpr std::int64_t MaxQueuedCommitBytesPerPeer = 4194304;
    static constexpr std::int32_t MaxCommitPartsInFlight = 8;
    static constexpr double CommitReceiptRetrySeconds = 5.0;
    static constexpr double CommitSendDeadlineSeconds = 120.0;
    static constexpr double ResponseLifetimeSeconds = 9.0;
    static constexpr std::uint64_t EphemeralTransportMessageIdMask = 0x8000000000000000ULL;
    // Commits queued for the host's own client from which the authoritative tick waits.
    static constexpr std::int32_t LocalCommitBackpressureThreshold = 32;
    // Small commits handed to the host's own client and not yet reported sent: each pump tops the loopback up to
    // this many, so the host's replica takes a frame's burst of commits at once rather than one commit a frame.
    static constexpr std::int32_t MaxLocalCommitsInFlight = ReliableWireOutbox::MaxInFlightPerTarget;
    // Local commit echoes remembered, the newest overwriting the oldest; a text sent longer ago is decoded.
    static constexpr std::size_t LocalCommitEchoCount = 2 * static_cast<std::size_t>(MaxLocalCommitsInFlight);
    // Players a host remembers as removed; the oldest is forgotten first.
    static constexpr std::size_t MaxRemovedPeers = 256;
    // Receipts kept per sender and handshake.
    static constexpr std::size_t MaxControlReceiptHistory = 256;

    // The dependencies are the module ids of the client, the client transport,
    // the authority, the server loopback and the external transport, in that
    // order and without repeats. Raises ArgumentNullError naming "client",
    // "clientTransport", "options", "clock", "codec" or "replicaRegistry";
    // InvalidOperationError "Guest topology cannot own an authority server
    // entry." and "Host topology requires authority and server loopback
    // entries."; and the options' validation errors.
    MultiplayerSessionRouter(std::shared_ptr<Runtime::RuntimeLaunchOptions> options,
                             std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                             std::shared_ptr<const Protocol::IWireCodec> codec,
                             std::shared_ptr<Client::Entry::ClientEntry> client,
                             std::shared_ptr<Client::Replication::ClientReplicaRegistry> replicaRegistry,
                             std::shared_ptr<Transport::IWireTransport> clientTransport,
                             std::shared_ptr<Server::Entry::AuthorityServerEntry> server = nullptr,
                             std::shared_ptr<Transport::IWireTransport> serverLoopbackTransport = nullptr,
                             std::shared_ptr<Transport::IWireTransport> externalTransport = nullptr);

    // ---- session control -------------------------------------------------------------------------------------
    // Host: begins (or re-arms) the host session; only while Starting or Running.
    void BeginHostSession(const std::string& authorityPlayerId);
    // Guest: starts a handshake with the given authority; only while Starting or Running. An
    // expected session id that breaks the session-id rule raises ArgumentError (expectedSessionId).
    void BeginGuestHandshake(const std::string& authorityPlayerId, const std::string& expectedSessionId,
                             std::uint32_t expectedAuthorityEpoch);
    // Host: decides gameplay start in a scene; `reason` is "" on success.
    bool TryStartGameplay(const std::string& sceneId, std::string& reason);
    // Host: resumes a frozen room after its platform room came back.
    bool ResumeFrozenHostRoom(const std::string& verifiedOwner, bool replacement);
    // Host: removes another player for good; its later Hellos are refused.
    bool RemovePeerFromSession(const std::string& playerId);
    bool IsPeerRemoved(std::string_view id) const;

    // ---- state and identity ------------------------------------------------------------------------------------
    NetworkSessionState SessionState() const noexcept { return _sessionState; }
    const std::string& SessionId() const noexcept { return _sessionId; }
    std::uint32_t AuthorityEpoch() const noexcept { return _authorityEpoch; }
    const std::string& LocalPlayerId() const noexcept { return _localPlayerId; }
    const std::string& AuthorityPlayerId() const noexcept { return _pinnedAuthorityPlayerId; }
    const std::string& LastProtocolError() const noexcept { return _lastProtocolError; }
    const Transport::WireTransportEvent& LastTransportEvent() const noexcept { return _lastTransportEvent; }
    bool HasCompatibilityFailure() const noexcept { return _hasCompatibilityFailure; }
    bool WasRemovedByAuthority() const noexcept { return _wasRemovedByAuthority; }
    bool ClientGameplayStarted() const noexcept { return _clientGameplayStarted; }
    const std::string& GameplaySceneId() const noexcept { return _gameplaySceneId; }
    const std::string& StartId() const noexcept { return _startId; }
    // Host: a gameplay start was decided and accepted by this client, no local
    // recovery is pending and the host's own client is not behind on commits.
    bool AuthoritySimulationAllowed() const noexcept;

    // ---- diagnostics ---------------------------------------------------------------------------------------------
    // The transport this device's client speaks through (on the host device, the loopback to its own server).
    const std::shared_ptr<Transport::IWireTransport>& ClientTransport() const noexcept { return _clientTransport; }
    std::int32_t ActiveSnapshotTransferCount() const noexcept {
        return static_cast<std::int32_t>(_snapshotTransfers.size());
    }
    std::int32_t PendingReliableSendCount() const noexcept { return _outbox.Count(); }
    std::int64_t PendingReliableSendUtf8Bytes() const noexcept { return _outbox.Utf8Bytes(); }
    std::int32_t PendingCommitTransferCount() const noexcept;
    std::int64_t PendingCommitTransferBytes() const noexcept;
    double OldestPendingCommitSeconds() const;
    std::int32_t GetPendingCommitCount(std::string_view playerId) const;
    std::int64_t PendingCommitAssemblyBytes() const noexcept { return _commitAssembler.ReservedBytes(); }
    // Wire bytes of the commits handed to the host's own client that its client has not taken yet (kept to hand
    // it the commit without decoding the text again; let go once taken).
    std::int64_t PendingLocalCommitEchoBytes() const noexcept;
    bool LocalCommitBackpressure() const;
    double CommitBatchIntervalSeconds() const noexcept { return _options->CommitBatchIntervalSeconds; }

    // ---- liveness ------------------------------------------------------------------------------------------------
    // 0 on a host; on a guest the seconds since the authority was last heard.
    double AuthoritySilenceSeconds() const;
    bool AuthorityLeaseExpired() const noexcept { return _authorityLeaseExpired; }
    // The latest platform response time of a player; false (and 0) while this
    // replica is not Ready, after a failed session or without a fresh sample.
    bool TryGetSdkResponseMilliseconds(std::string_view playerId, std::int32_t& milliseconds) const;

    // ---- events and services -----------------------------------------------------------------------------------
    // Host: each commit taken from the command processor, before it goes to peers.
    CommitPublishedEvent& AuthorityCommitPublished() noexcept { return *_authorityCommitPublished; }
    // The router itself on a host (a reference that does not own it), null on a guest.
    std::shared_ptr<Audio::IServerAudio> ServerAudio();

    // ---- sound and visual-effect relay (router_playback.cpp) ----------------------------------------------------
    static constexpr std::int32_t MaxPlaybackAdmissionsPerWindow = 128;
    static constexpr double PlaybackAdmissionWindowSeconds = 1.0;
    static constexpr std::size_t MaxQueuedPlaybackMessages = 64;
    static constexpr std::int64_t MaxQueuedPlaybackBytes = 65536;
    static constexpr std::size_t MaxRememberedPlaybackEvents = 256;
    static constexpr double PlaybackExpirySeconds = 3.0;
    // Event id and reason: "queue-full" or "expired-or-stale".
    using PresentationRejectedEvent = Foundation::Event<const std::string&, const std::string&>;

    // Ephemeral messages, sounds and effects may flow: the module runs, the session is bound, the local replica
    // is Ready and, on a host, its authority session runs with the host's own peer Ready; on a guest, the
    // authority lease holds.
    bool CanExchangeEphemeral() const;

    Audio::AudioDispatchResult Broadcast(const Audio::AudioPlaybackRequest& request) override;
    Audio::AudioDispatchResult ToClient(const std::string& playerId, const Audio::AudioPlaybackRequest& request) override;
    Audio::IServerAudio::DeliveryFailedEvent& AudioDeliveryFailed() override { return _audioDeliveryFailed; }
    VisualEffects::VisualEffectDispatchResult Broadcast(const VisualEffects::VisualEffectPlaybackRequest& request) override;
    VisualEffects::VisualEffectDispatchResult ToClient(const std::string& playerId,
                                                       const VisualEffects::VisualEffectPlaybackRequest& request) override;
    VisualEffects::IServerVisualEffects::DeliveryCompletedEvent& VisualEffectDeliveryCompleted() override {
        return _visualEffectDeliveryCompleted;
    }
    VisualEffects::IServerVisualEffects::DeliveryFailedEvent& VisualEffectDeliveryFailed() override {
        return _visualEffectDeliveryFailed;
    }
    // Every accepted sound from the host, in the Presentation phase; subscribers get a copy.
    Foundation::Event<const Audio::AudioPlaybackRequest&>& ClientAudioReceived() noexcept { return _clientAudioReceived; }
    Foundation::Event<const VisualEffects::VisualEffectPlaybackRequest&>& ClientVisualEffectReceived() override {
        return _clientVisualEffectReceived;
    }
    PresentationRejectedEvent& AudioPresentationRejected() noexcept { return _audioPresentationRejected; }
    PresentationRejectedEvent& VisualEffectPresentationRejected() noexcept {
        return _visualEffectPresentationRejected;
    }
    std::shared_ptr<VisualEffects::IServerVisualEffects> ServerVisualEffects();

    // ---- ephemeral state relay (router_relay.cpp) ---------------------------------------------------------------
    static constexpr std::size_t MaximumAuthorityOriginStateTypes = 8;
    static constexpr std::uint64_t MaximumEphemeralBatchSequence = 0x7FFFFFFFFFFFFFFFULL;
    // An ephemeral packet not reported sent or failed within this time no longer blocks its transport.
    static constexpr double EphemeralInFlightExpirySeconds = 1.0;
    // The host's join notices: ahead of a player's states goes one of this reserved type whose sequence is the
    // player's join generation, a number the host hands out once for each time it starts keeping that player's
    // states (a first join, a rejoin, a new handshake). A device that sees a player's generation change forgets
    // that player's earlier states (EphemeralPlayerRemoved) before the new ones, whose sequences may start again.
    // Never taken from a client or the host's own systems and never raised to the features.
    static constexpr std::uint16_t JoinNoticeStateTypeId = Protocol::GameEphemeralStateIds::RouterJoinNotice;
    // A notice goes again with every batch that carries its player's states for this long after it was made, so
    // one lost batch does not hide the change.
    static constexpr double JoinNoticeRepeatSeconds = 2.0;
    // Generations a device remembers; a further player forgets the first in ordinal order.
    static constexpr std::size_t MaximumRememberedJoinGenerations = 64;
    // A pulse (a sample with the empty payload "{}", which its type's handler answers with the host's own state)
    // whose answer is the one that last went out (same schema and payload), and likewise a state of a type not
    // echoed (a standing player's pose), is kept under its new sequence but sent again only once this long has
    // passed since that send: an unchanged answer or pose costs nothing, and a receiver that lost the last send
    // is put right within this time. Other samples are relayed as they come: their senders may wait for the
    // echo of each one.
    static constexpr double UnchangedEphemeralRefreshSeconds = 1.0;
    using EphemeralReceivedEvent = Foundation::Event<const Protocol::EphemeralMessage&>;
    using EphemeralPlayerRemovedEvent = Foundation::Event<const std::string&>;

    // Wrap-aware order of state sequences (32-bit when both fit, else 64-bit) and of batch sequences.
    static bool IsNewerEphemeralSequence(std::uint64_t candidate, std::uint64_t baseline) noexcept;
    static bool IsNewerEphemeralBatchSequence(std::uint64_t candidate, std::uint64_t baseline) noexcept;

    // Queues this device's latest sample of one state type for the authority.
    bool TrySetLatestClientEphemeral(const Protocol::EphemeralMessage& state);
    // Host: publishes a state owned by the host's own systems; one entity id owns each state type.
    bool TrySetAuthorityOriginEphemeral(const Protocol::EphemeralMessage& state);
    // Host: copies of the latest canonical state of a player, or of an authority-origin entity.
    bool TryGetAuthorityEphemeralState(std::string_view playerId, std::uint16_t stateTypeId,
                                       std::optional<Protocol::EphemeralMessage>& state) const;
    // Host: the latest canonical state of a player in place (null without one), valid until the router next takes
    // or drops states; for readers that look every tick and copy nothing.
    const Protocol::EphemeralMessage* FindAuthorityEphemeralState(std::string_view playerId,
                                                                  std::uint16_t stateTypeId) const;
    bool TryGetAuthorityOriginEphemeral(std::string_view entityId, std::uint16_t stateTypeId,
                                        std::optional<Protocol::EphemeralMessage>& state) const;
    // Every state received from the authority (a private copy), and the ids whose states are gone: the host's
    // own removals, every observed id at a reset, and on every device a player whose join generation changed.
    EphemeralReceivedEvent& AuthorityEphemeralReceived() noexcept { return _authorityEphemeralReceived; }
    EphemeralPlayerRemovedEvent& EphemeralPlayerRemoved() noexcept { return _ephemeralPlayerRemoved; }
    // Host: states of this type are never sent back to the player they came from (the player's own device has
    // them already); the others still receive them. A batch carries such states of at most one other device, so
    // it leaves the room transport as at most two packets.
    void SuppressEphemeralEcho(std::uint16_t stateTypeId) { _ephemeralEchoSuppressed.insert(stateTypeId); }
    // Every device: each sample of this device handed to the transport for the authority (a private copy, its
    // entity id empty), raised once the batch carrying it was accepted.
    EphemeralReceivedEvent& ClientEphemeralSent() noexcept { return _clientEphemeralSent; }
    std::int32_t PendingClientPoseTypeCount() const noexcept {
        return static_cast<std::int32_t>(_pendingClientEphemeral.size());
    }
    std::int32_t PendingAuthorityPoseTypeCount() const noexcept {
        return static_cast<std::int32_t>(_dirtyAuthorityEphemeral.size());
    }
    std::int32_t PoseTransportInFlightCount() const;

    // IApplicationLifecycleParticipant.
    void OnApplicationSuspending() override;
    void OnApplicationResumed() override;

protected:
    Foundation::Threading::Task<void> OnInitializeAsync(Foundation::Threading::CancellationToken token) override;
    Foundation::Threading::Task<void> OnStartAsync(Foundation::Threading::CancellationToken token) override;
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnStop(Foundation::Lifecycle::RuntimeStopReason reason) override;
    void OnDispose() override;

private:
    using Less = Foundation::Text::Utf16OrdinalLess;
    template <class V>
    using PlayerMap = std::map<std::string, V, Less>;
    using PlayerSet = std::set<std::string, Less>;
    using TagPointer = std::shared_ptr<RouterRecords::DeliveryTag>;
    using CommitStatePointer = std::shared_ptr<RouterRecords::CommitSendState>;
    using Completion = ReliableWireOutbox::Completion;

    // A payload ready for an envelope: its kind, JSON text and control generation.
    struct OutgoingMessage {
        Protocol::WireMessageKind Kind = Protocol::WireMessageKind::Unknown;
        std::string Payload;
        std::uint32_t ControlGeneration = 0;
    };

    template <class T>
    OutgoingMessage Outgoing(Protocol::WireMessageKind kind, const T& message) const {
        OutgoingMessage outgoing{kind, _codec->EncodePayload(message), 0};
        if constexpr (requires { message.SyncGeneration; }) {
            if (CarriesControlGeneration(kind)) {
                outgoing.ControlGeneration = message.SyncGeneration;
            }
        }
        return outgoing;
    }

    template <class T>
    bool TryPayload(const Protocol::WireEnvelope& envelope, std::optional<T>& payload) {
        const auto result = _codec->TryDecodePayload(envelope.Payload, payload);
        if (!result.Success()) {
            _lastProtocolError = "Could not decode " + Protocol::ToString(envelope.Kind) +
                                 " payload: " + Protocol::ToString(result.Error()) + ".";
            return false;
        }
        return true;
    }

    // ---- frame, host session and state (multiplayer_session_router.cpp) ---------------------------------------
    static bool CarriesControlGeneration(Protocol::WireMessageKind kind) noexcept;
    static bool RequiresControlReceipt(Protocol::WireMessageKind kind) noexcept;
    static bool IsValidGameplayIdentifier(std::string_view value, std::size_t maxLength);
    bool IsHost() const noexcept { return _server != nullptr; }
    double Now() const { return _clock->ElapsedSeconds(); }
    std::int64_t NowMilliseconds() const;
    // When a packet counts as received: now on this runtime's clock. A room transport may keep its own
    // clock, which a suspension sets apart from the runtime's, so its stamps are not compared with ours.
    std::int64_t ReceiveTimestamp(const Transport::InboundWirePacket&) const { return NowMilliseconds(); }
    bool IsLocalPlayer(std::string_view playerId) const { return !playerId.empty() && playerId == _localPlayerId; }
    const Server::Replication::AuthorityPeer* FindPeer(std::string_view playerId) const;
    std::vector<std::string> PeerIds() const;
    void RequireRunningOrStarting(const char* message) const;
    void BindLoopbackIdentities(const std::string& playerId);
    void QueueGameplayStartToReadyPeers();
    void QueueGameplayStartToPeer(const std::string& playerId);
    void CompleteGameplayStart(const std::shared_ptr<GameplayStartSendState>& state, ReliableDeliveryResult result);
    void CancelGameplayStartDelivery(const std::string& playerId);
    bool HandleGameplayStart(const Protocol::GameplayStartMessage& start);
    void ResetClientGameplayStart();
    void RecoverAfterApplicationResume();
    bool CanPreserveLocalSessionOnResume() const;
    void RefreshSessionState();
    NetworkSessionState MapReplicaState() const;

    // ---- wire (router_wire.cpp) -------------------------------------------------------------------------------------
    std::uint64_t NextClientMessageId();
    std::uint64_t NextServerMessageId();
    Protocol::WireEnvelope CreateEnvelope(std::uint64_t messageId, const OutgoingMessage& message,
                                          bool clientSide) const;
    // The same, taking the payload text over instead of copying it.
    Protocol::WireEnvelope CreateEnvelope(std::uint64_t messageId, OutgoingMessage&& message, bool clientSide) const;
    // The host's envelope for `message`, written into one envelope kept for it: its texts keep their capacity from
    // send to send. Valid until the next call.
    const Protocol::WireEnvelope& ServerEnvelope(std::uint64_t messageId, Protocol::WireMessageKind kind,
                                                 std::string_view payload);
    // The envelope of an ephemeral batch, its payload written straight into one envelope kept for it (either half
    // sends it alike). Valid until the next call.
    const Protocol::WireEnvelope& EphemeralEnvelope(std::uint64_t messageId,
                                                    const Protocol::EphemeralBatchMessage& batch);
    bool TryCreatePacket(const std::shared_ptr<Transport::IWireTransport>& transport,
                         const Protocol::WireEnvelope& envelope, Transport::TransportTarget target,
                         Transport::TransportPriority priority, Transport::OutboundWirePacket& packet);
    bool EnqueueWire(const std::shared_ptr<Transport::IWireTransport>& transport,
                     const Protocol::WireEnvelope& envelope, Transport::TransportTarget target,
                     Transport::TransportPriority priority);
    std::shared_ptr<Transport::IWireTransport> ResolveServerTransport(std::string_view targetPlayerId) const;
    bool SendClient(const OutgoingMessage& message, Transport::TransportPriority priority);
    bool SendServer(const std::string& targetPlayerId, const OutgoingMessage& message,
                    Transport::TransportPriority priority);
    bool QueueReliableClient(const OutgoingMessage& message, Transport::TransportPriority priority, const void* tag,
                             Completion completion);
    // `sent`, when given, is filled with the wire text and envelope (payload left empty) of the queued packet.
    bool QueueReliableServer(const std::string& targetPlayerId, const OutgoingMessage& message,
                             Transport::TransportPriority priority, const void* tag, Completion completion,
                             RouterRecords::LocalCommitEcho* sent = nullptr);
    void QueueClientControl(const OutgoingMessage& message);
    void DrainIngress();
    void RouteToClient(const Transport::InboundWirePacket& packet);
    void RouteToServer(const Transport::InboundWirePacket& packet, bool fromLoopback);
    bool DecodeEnvelope(const Transport::InboundWirePacket& packet, std::optional<Protocol::WireEnvelope>& envelope,
                        bool clientSide);
    void RouteClientCommand(const Transport::InboundWirePacket& packet, const Protocol::WireEnvelope& envelope);
    void FlushClientOutbox();
    // Whether the client's deliveries to the authority leave room for one more command beside
    // ClientControlReserve control messages. A client may hold as many commands as the outbox holds deliveries
    // for one player; past this room its commands wait in the client's queue, so that a player who commands as
    // fast as the game lets it never has a command refused (which asks for a resynchronisation) nor its
    // SnapshotAck, Ready or Resync (which would end its session).
    bool HasRoomForClientCommand() const;
    void QueueHello();
    void SendClientCommand(const Protocol::CommandMessage& command);
    void ClearCommandDeliveries();
    void FlushServerOutbox();
    void SendCommandEnqueueRejection(const std::string& playerId, const Protocol::CommandMessage& command,
                                     Server::Commands::AuthorityCommandRejection rejection);
    void SendReject(const std::string& targetPlayerId, const std::string& handshakeId, Protocol::RejectCode code,
                    const std::string& message);
    // Tells a device whose traffic belongs to no session this authority holds (a host started again, a guest it
    // let go) so at once, with a Reject SessionMismatch that names no handshake; at most every half second each.
    void AnswerUnknownSession(const std::string& targetPlayerId);
    // A guest holding a session takes that answer for the end of its session (a new handshake joins again).
    bool TakeUnknownSessionAnswer(const Protocol::WireEnvelope& envelope);
    void DrainTransportEvents();
    void DrainTransportEvents(const std::shared_ptr<Transport::IWireTransport>& transport);

    // ---- control channel (router_control.cpp) -------------------------------------------------------------------
    using ReceivedControlsMap = PlayerMap<RouterRecords::ReceivedControls>;
    bool CanAdmitHello(const std::string& trustedPlayerId, const Protocol::HelloMessage& hello) const;
    static bool IsValidHelloIdentity(const Protocol::HelloMessage& hello);
    void HandleHello(const std::string& trustedPlayerId, const Protocol::HelloMessage& hello);
    void SendWelcome(const std::string& targetPlayerId);
    bool IsExpectedWelcome(const std::string& sender, const Protocol::WelcomeMessage& welcome) const;
    void HandleWelcome(const std::string& sender, const Protocol::WelcomeMessage& welcome);
    void HandleReject(const Protocol::RejectMessage& reject);
    // The room transport's seats on a host (null without them): a seat is held while the router holds the player.
    Transport::IWireTransportSeats* RoomSeats() const;
    void ReleaseSeat(const std::string& playerId);
    // The players whose connections opened without a seat: each not a peer is told its session is unknown.
    void AnswerArrivals();
    void TryRouteServerControl(const std::string& sender, const Protocol::WireEnvelope& envelope);
    void TryRouteClientControl(const Transport::InboundWirePacket& packet, const Protocol::WireEnvelope& envelope);
    bool AcceptServerSnapshotAck(const std::string& sender, const Protocol::WireEnvelope& envelope,
                                 std::uint32_t& generation);
    bool AcceptServerResync(const std::string& sender, const Protocol::WireEnvelope& envelope,
                            std::uint32_t& generation);
    bool AcceptServerReady(const std::string& sender, const Protocol::WireEnvelope& envelope,
                           std::uint32_t& generation);
    void AcceptControl(RouterRecords::ReceivedControls* history, const std::string& sender,
                       const std::string& handshakeId, const Protocol::WireEnvelope& envelope, std::uint32_t generation,
                       bool clientSide);
    bool TryReplayControlReceipt(const RouterRecords::ReceivedControls* history, const std::string& sender,
                                 const std::string& handshakeId, const Protocol::WireEnvelope& envelope,
                                 bool clientSide);
    void ResetControlRecovery();
    void RestartClientHandshake();
    void RememberRemovedPeer(const std::string& playerId);

    // ---- snapshot and catch-up (router_snapshot.cpp) --------------------------------------------------------------
    using SnapshotStatePointer = std::shared_ptr<RouterRecords::ServerSnapshotSendState>;
    using CatchUpStatePointer = std::shared_ptr<RouterRecords::ServerCatchUpSendState>;
    void StartSnapshot(const std::string& targetPlayerId);
    void PumpSnapshotTransfers();
    void PumpCatchUpTransfers();
    void HandleSnapshotAck(const std::string& trustedPlayerId, const Protocol::SnapshotAckMessage& acknowledgement);
    void HandleClientReady(const std::string& trustedPlayerId, const Protocol::ReadyMessage& ready);
    void SendCatchUpOrRestartSnapshot(const std::string& trustedPlayerId, std::int64_t appliedRevision);
    void PumpDeferredSnapshotRestarts();
    bool IsCurrentSnapshotState(const SnapshotStatePointer& state) const;
    bool IsCurrentCatchUpState(const CatchUpStatePointer& state) const;
    void CompleteSnapshotBegin(const SnapshotStatePointer& state, ReliableDeliveryResult result);
    void CompleteSnapshotChunk(const SnapshotStatePointer& state, std::int32_t index, ReliableDeliveryResult result);
    void CompleteSnapshotEnd(const SnapshotStatePointer& state, ReliableDeliveryResult result);
    void CompleteCatchUpCommit(const CatchUpStatePointer& state, std::int32_t index, ReliableDeliveryResult result);
    void CompleteAuthorityReady(const CatchUpStatePointer& state, ReliableDeliveryResult result);
    void CancelSnapshotTransfer(const std::string& playerId);
    void CancelCatchUpTransfer(const std::string& playerId);
    void ForgetSnapshotSchedule(const std::string& playerId);
    bool AcceptClientSnapshotBegin(const Transport::InboundWirePacket& packet, const Protocol::WireEnvelope& envelope,
                                   std::uint32_t& generation);
    bool AcceptClientSnapshotChunk(const Transport::InboundWirePacket& packet, const Protocol::WireEnvelope& envelope,
                                   std::uint32_t& generation);
    bool AcceptClientSnapshotEnd(const Transport::InboundWirePacket& packet, const Protocol::WireEnvelope& envelope,
                                 std::uint32_t& generation);

    // ---- commit transfer (router_commit_transfer.cpp) --------------------------------------------------------------
    bool QueueCommitForPeer(const std::string& target, const Protocol::CommitMessage& commit, Completion completion);
    void PumpCommitTransfers();
    void PumpSmallCommitBatches();
    // Fills `run` (cleared first) with the peer's next batch, sized from the commits' cached encoded sizes and,
    // past the plain bound, the last batch's compression ratio.
    void SelectSmallCommitRun(const std::string& playerId, double now, std::vector<CommitStatePointer>& run);
    // A run of system commits waits until its first has waited CommitBatchIntervalSeconds, gathering the commits
    // that follow into one batch (they compress far better together than one by one); a run that answers a Ready
    // player's command, or a joining player's catch-up, goes at once.
    bool ShouldRunWait(const CommitStatePointer& first, double now) const;
    // A run of system commits large enough to be compressed waits one frame when the authority ran its fixed
    // step in this frame and the frame before ran none: it then leaves in the light frame that follows, with the
    // commits of this step, instead of adding its encoding and compression to the frame's heaviest work. A
    // joining player's catch-up never waits.
    bool ShouldRunLeaveNextFrame(const std::vector<CommitStatePointer>& run) const;
    // Hands the host's own client the small commits at the head of its queue, in revision order, until
    // MaxLocalCommitsInFlight are on their way or a commit in parts comes next (pumped alone at the head).
    void PumpLocalCommits(const std::deque<CommitStatePointer>& queue, double now);
    // Queues the host's own client one commit, remembering it as a local commit echo.
    bool QueueLocalCommit(const CommitStatePointer& state);
    // The local commit echo whose wire text `packet` carries exactly; nullptr for any other text.
    const RouterRecords::LocalCommitEcho* MatchLocalCommitEcho(const Transport::InboundWirePacket& packet) const;
    // Lets go of an echo the host's client has taken: its packet and commit are no longer held here.
    void ReleaseLocalCommitEcho(const RouterRecords::LocalCommitEcho* echo);
    // The commit encoded for its peers: the last one encoded when it is the same commit, else a copy encoded.
    std::shared_ptr<const RouterRecords::EncodedCommit> EncodeForPeers(const Protocol::CommitMessage& commit);
    // The commit, moved in, encoded for its peers. `payload`, when not empty, is the commit's payload text as the
    // authority measured it, taken when it is the commit's own encoding (checked by writing that again).
    std::shared_ptr<const RouterRecords::EncodedCommit> EncodeForPeers(Protocol::CommitMessage&& commit,
                                                                       std::string payload);
    // Bytes of the plain envelope of `kind` (largest message id) whose payload's JSON string has `quotedBytes`.
    std::int64_t PlainCommitEnvelopeBytes(Protocol::WireMessageKind kind, std::int64_t quotedBytes);
    // The sizing of `generation`'s batch opening, measured once for it.
    const RouterRecords::CommitWireSizing& BatchSizing(std::uint32_t generation);
    // The batch payload of `commits`, written from their cached payload texts.
    std::string CommitBatchPayload(std::uint32_t generation, const std::vector<CommitStatePointer>& commits);
    void CompleteSmallCommitBatch(const std::shared_ptr<RouterRecords::SmallCommitBatchSend>& batch,
                                  ReliableDeliveryResult result);
    void ReceiveCommitProgress(const std::string& sender, const Protocol::WireEnvelope& envelope);
    void ReceiveCommitReceipt(const std::string& sender, const Protocol::WireEnvelope& envelope);
    void PumpCommitParts(const CommitStatePointer& state, double now);
    bool QueueCommitPart(const CommitStatePointer& state, std::int32_t index, double now);
    void CompleteCommitPart(const CommitStatePointer& state, ReliableDeliveryResult result);
    void ReleaseInactiveSharedParts();
    void CompleteCommitTransfer(const CommitStatePointer& state, ReliableDeliveryResult result);
    bool IsQueued(const CommitStatePointer& state) const;
    void ReleaseInactiveCommitBatch();
    void CancelCommitTransfers(const std::string& target);
    void ClearCommitTransfers();
    void RecoverCommitPeer(const std::string& target, const std::string& reason);
    void BeginHostLocalRecovery();
    std::int64_t NextAuthorityIngressOrder();

    // ---- commit reception (router_commit_reception.cpp) ------------------------------------------------------------
    void ReceiveCommitBatch(const Transport::InboundWirePacket& packet, const Protocol::WireEnvelope& envelope);
    void ReceiveCommitFragment(const Transport::InboundWirePacket& packet, const Protocol::WireEnvelope& envelope);
    void PumpCommitReceipt();
    void PumpCommitProgress();
    void QueueCommitReceipt();
    void ResetCommitReception();
    void ResetCommitProgress();
    void RequestCommitResync(const std::string& reason);
    bool IsReplicaReceivingCommits() const;

    // ---- liveness (router_liveness.cpp) ----------------------------------------------------------------------------
    void TickHeartbeat();
    void QueueClientHeartbeat(Protocol::HeartbeatMessage heartbeat);
    void QueueServerHeartbeat(const std::string& target, Protocol::HeartbeatMessage heartbeat);
    std::optional<Protocol::SdkResponseSample> CaptureLocalResponse();
    std::optional<Protocol::SdkResponseSample> CaptureResponse(const RouterRecords::ResponseReport& report) const;
    Protocol::IdMap<std::optional<Protocol::SdkResponseSample>> PrepareResponseHeartbeat();
    void ReceiveResponseSample(const std::string& sender, const Protocol::HeartbeatMessage& heartbeat);
    void ReceiveResponseHeartbeat(const Protocol::HeartbeatMessage& heartbeat);
    void ResetLatencyReports();
    void CheckControlProgress();
    bool HasExpired(const RouterRecords::ControlProgress& progress, double now) const;
    void EnsurePeerControlProgress(const std::string& target);
    void MarkPeerControlProgress(const std::string& target);
    void EnsureClientControlProgress();
    void MarkClientControlProgress();
    void RemoveExpiredPeers();
    void CheckAuthorityLease();
    void MarkAuthorityHeard();
    void MarkPeerSeen(const std::string& playerId);
    void FailClientSession(const std::string& detail);
    void AbortPeerSync(const std::string& targetPlayerId, const std::string& detail);
    void ForgetPeerRecords(const std::string& playerId);

    // ---- relays (router_relay.cpp) ---------------------------------------------------------------------------------
    void HandleAuthorityEphemeral(const Transport::InboundWirePacket& packet, const Protocol::WireEnvelope& envelope);
    void HandleClientEphemeral(const Transport::InboundWirePacket& packet, const Protocol::WireEnvelope& envelope);
    void ReceiveAuthorityAudio(const Transport::InboundWirePacket& packet, const Protocol::WireEnvelope& envelope);
    void ReceiveAuthorityVisualEffect(const Transport::InboundWirePacket& packet,
                                      const Protocol::WireEnvelope& envelope);
    void FlushClientEphemeral();
    void FlushAuthorityEphemeral();
    void DrainClientAudio();
    void DrainClientVisualEffects();
    void ResetClientEphemeral(bool announceRemovals);
    void ResetAuthorityEphemeral();
    void RemoveAuthorityEphemeralStates(const std::string& playerId, bool announceRemoval);
    void MarkPlayerEphemeralStatesDirty();
    void ResetPlaybackSessionState();
    void ResetAudioSession();
    void ResetVisualEffectSession();
    bool CanDispatchPlayback() const;
    VisualEffects::VisualEffectDispatchResult ToClientOrBroadcastEffect(
        const std::string* target, const VisualEffects::VisualEffectPlaybackRequest& request);
    template <class Result, class Message, class Request, class OnResult>
    Result DispatchPlayback(RouterRecords::PlaybackRelayState<Message>& relay, Protocol::WireMessageKind kind,
                            const std::string* target, const Request& request, const char* noun,
                            OnResult onResult);
    template <class Message>
    bool AdmitPlayback(RouterRecords::PlaybackRelayState<Message>& relay, const Transport::InboundWirePacket& packet,
                       const Protocol::WireEnvelope& envelope, std::optional<Message>& message);
    template <class Message, class Present>
    void DrainPlayback(RouterRecords::PlaybackRelayState<Message>& relay, PresentationRejectedEvent& rejected,
                       Present present);
    void ObserveEphemeralTransportEvent(const Transport::IWireTransport* transport,
                                        const Transport::WireTransportEvent& transportEvent);
    // (player id, or U+0001 + entity id for authority-origin states; state type id), ordinal order.
    using EphemeralStateKey = std::pair<std::string, std::uint16_t>;
    struct EphemeralStateKeyLess {
        bool operator()(const EphemeralStateKey& a, const EphemeralStateKey& b) const {
            if (a.first != b.first) {
                return Less{}(a.first, b.first);
            }
            return a.second < b.second;
        }
    };
    struct EphemeralInFlight {
        std::uint64_t MessageId = 0;
        double SinceSeconds = 0.0;
    };
    bool HasEphemeralInFlight(const Transport::IWireTransport* transport);
    // Whether a batch of `items` under `batchSequence` fits the transport's wire budget. Its size is worked out from
    // each item's own JSON text, without writing the batch or its envelope; an item that could not be written (or
    // a session whose envelope cannot be) fits nowhere.
    bool FitsEphemeralBudget(const Transport::IWireTransport& transport,
                             const std::vector<std::optional<Protocol::EphemeralMessage>>& items,
                             std::uint64_t batchSequence) const;
    bool FitsEphemeralBudget(const Transport::IWireTransport& transport, const Protocol::EphemeralMessage& item,
                             std::uint64_t batchSequence) const;
    // The envelope bytes of a batch under `batchSequence` with no items; -1 when it cannot be written.
    std::int64_t EmptyEphemeralBatchBytes(std::uint64_t batchSequence) const;
    // What one item (none: a null) adds to a batch's envelope besides its comma; -1 when it cannot be written.
    std::int64_t EphemeralItemBytes(const Protocol::EphemeralMessage* item) const;
    static bool WithinWireBudget(const Transport::IWireTransport& transport, std::int64_t bytes);
    // `besideInFlight`: a further packet of the same flush on a transport that has one in flight already; the
    // transport's in-flight record then names this last one.
    bool TrySendEphemeralBatch(const std::shared_ptr<Transport::IWireTransport>& transport,
                               const Protocol::EphemeralBatchMessage& batch, Transport::TransportTarget target,
                               bool clientSide, bool besideInFlight = false);
    bool IsReadyPeer(std::string_view playerId) const;
    void DropAuthorityEphemeralKey(const EphemeralStateKey& key);
    // Marks a key to go out at a coming flush, and clears a key sent: a settled key's set node is kept (up to
    // MaximumSpareDirtyEphemeralKeys) for the next key marked.
    void MarkAuthorityEphemeralDirty(const EphemeralStateKey& key);
    void SettleAuthorityEphemeralDirty(const EphemeralStateKey& key);
    // A player's state of a type SuppressEphemeralEcho named.
    bool IsEchoSuppressed(const EphemeralStateKey& key) const;
    // Sends one flush's batch (`taken` names each item's key) to the chosen halves: the whole batch to every
    // receiver whose states of the types not echoed it does not carry, and to each player whose such states it
    // carries a copy without them; true when every needed enqueue succeeded. Each packet's batch borrows the
    // items for its send; `items` holds them again on return.
    bool SendAuthorityEphemeralBatch(std::vector<std::optional<Protocol::EphemeralMessage>>& items,
                                     const std::vector<EphemeralStateKey>& taken, bool local, bool external);
    // Join notices (router_relay_joins.cpp): the host makes one with a player's first stored state, picks the
    // notice that must go ahead of a player's state in a batch, and a client applies a received one.
    void EnsureJoinNotice(const std::string& playerId);
    std::optional<Protocol::EphemeralMessage> JoinNoticeAhead(const std::string& playerId,
                                                              const std::vector<EphemeralStateKey>& taken) const;
    void ReceiveJoinNotice(const std::string& playerId, std::uint64_t generation);

    // ---- construction inputs -----------------------------------------------------------------------------------
    std::shared_ptr<Runtime::RuntimeLaunchOptions> _options;
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> _clock;
    std::shared_ptr<const Protocol::IWireCodec> _codec;
    std::shared_ptr<Client::Entry::ClientEntry> _client;
    std::shared_ptr<Client::Replication::ClientReplicaRegistry> _replicaRegistry;
    std::shared_ptr<Transport::IWireTransport> _clientTransport;
    std::shared_ptr<Server::Entry::AuthorityServerEntry> _server;
    std::shared_ptr<Transport::IWireTransport> _serverLoopbackTransport;
    std::shared_ptr<Transport::IWireTransport> _externalTransport;

    // ---- session identity and flags ----------------------------------------------------------------------------
    std::string _sessionId;
    std::string _localPlayerId;
    std::string _pinnedAuthorityPlayerId;
    std::uint32_t _authorityEpoch = 0;
    std::string _expectedGuestSessionId;
    std::uint32_t _expectedGuestAuthorityEpoch = 0;
    std::string _outstandingHandshakeId;
    std::uint32_t _activeSyncGeneration = 0;
    bool _helloPending = false;
    bool _helloDeliveryPending = false;
    bool _hostActivated = false;
    bool _hostLocalRecoveryPending = false;
    std::int32_t _hostLocalRecoveryAttempts = 0;
    bool _clientSessionFailed = false;
    bool _authorityLeaseExpired = false;
    std::optional<Protocol::GameplayStartMessage> _authorityGameplayStart;
    PlayerMap<std::shared_ptr<GameplayStartSendState>> _gameplayStartDeliveries;
    bool _resumeHandshakeRequested = false;
    bool _suspendedGameplay = false;
    NetworkSessionState _sessionState = NetworkSessionState::Lobby;
    bool _clientGameplayStarted = false;
    std::string _gameplaySceneId;
    std::string _startId;
    std::string _lastProtocolError;
    bool _hasCompatibilityFailure = false;
    bool _wasRemovedByAuthority = false;
    Transport::WireTransportEvent _lastTransportEvent;
    double _ephemeralSendIntervalSeconds = 0.0;
    double _nextClientEphemeralAt = 0.0;
    double _nextAuthorityEphemeralAt = 0.0;
    std::thread::id _runtimeThreadId = std::this_thread::get_id();  // the thread that constructed the router

    // ---- owned parts ---------------------------------------------------------------------------------------------
    ReliableWireOutbox _outbox;
    Protocol::SnapshotFragmenter _snapshotFragmenter;
    Protocol::SenderMessageDeduplicator _serverDeduplicator;
    Protocol::SenderMessageDeduplicator _clientDeduplicator;
    Protocol::CommitReassembler _commitAssembler;
    // Replaced on disposal, which drops every subscriber.
    std::unique_ptr<CommitPublishedEvent> _authorityCommitPublished = std::make_unique<CommitPublishedEvent>();

    // ---- wire ----------------------------------------------------------------------------------------------------
    std::uint64_t _nextClientMessageId = 1;
    std::uint64_t _nextServerMessageId = 1;
    std::map<std::uint64_t, TagPointer> _commandDeliveries;
    double _nextCommandRetryScanAtSeconds = 0.0;
    std::int64_t _authorityIngressOrder = 0;

    // ---- control channel -----------------------------------------------------------------------------------------
    ReceivedControlsMap _receivedServerControls;
    std::optional<RouterRecords::ReceivedControls> _receivedClientControls;
    std::deque<std::string> _removedPeerOrder;  // oldest first
    PlayerSet _removedPeers;
    PlayerMap<double> _unknownSessionAnsweredAt;  // bounded: emptied beyond 256 entries

    // ---- snapshot and catch-up -----------------------------------------------------------------------------------
    PlayerMap<SnapshotStatePointer> _snapshotTransfers;
    PlayerMap<CatchUpStatePointer> _catchUpTransfers;
    PlayerMap<double> _lastSnapshotStartedAtSeconds;
    PlayerSet _deferredSnapshotRestarts;
    std::string _activeClientSnapshotId;
    bool _clientSnapshotEndAccepted = false;

    // ---- commit transfer -----------------------------------------------------------------------------------------
    PlayerMap<std::deque<CommitStatePointer>> _commitTransfers;
    // The memory of the per-commit records (send states, encodings, batches), reused from commit to commit.
    std::shared_ptr<RouterRecords::BlockPool> _commitStateBlocks = std::make_shared<RouterRecords::BlockPool>();
    std::shared_ptr<RouterRecords::BlockPool> _encodedCommitBlocks = std::make_shared<RouterRecords::BlockPool>();
    std::shared_ptr<RouterRecords::BlockPool> _commitBatchBlocks = std::make_shared<RouterRecords::BlockPool>();
    // A peer's emptied queue, kept with its key and storage for the next peer queued.
    PlayerMap<std::deque<CommitStatePointer>>::node_type _spareCommitQueue;
    // Written by ServerEnvelope; the host's own client's commit message, reused by QueueLocalCommit.
    Protocol::WireEnvelope _serverEnvelope;
    // Written by EphemeralEnvelope.
    Protocol::WireEnvelope _ephemeralEnvelope;
    OutgoingMessage _localCommitMessage;
    PlayerMap<std::int64_t> _highestCommitOffered;
    std::shared_ptr<RouterRecords::SmallCommitBatchSend> _smallCommitBatch;
    double _nextCommitBatchAt = 0.0;
    std::size_t _commitBatchCursor = 0;
    // The fixed steps taken when the last ServerReplication phase ran; whether that frame and the one before it
    // took a step.
    std::int64_t _replicationTickIndex = 0;
    bool _replicationFrameStepped = false;
    bool _previousReplicationFrameStepped = false;
    // One member list per shared part in flight; each list is the tag of its delivery.
    std::vector<std::shared_ptr<std::vector<CommitStatePointer>>> _sharedCommitParts;
    std::shared_ptr<const RouterRecords::EncodedCommit> _lastEncodedCommit;
    // The commit's own encoding, written to check the authority's payload text against it.
    std::string _commitCheckText;
    // The last commits handed to the host's own client; `_nextLocalCommitEcho` is the slot the next one takes.
    std::array<RouterRecords::LocalCommitEcho, LocalCommitEchoCount> _localCommitEchoes;
    std::size_t _nextLocalCommitEcho = 0;
    RouterRecords::CommitWireSizing _commitWireSizing;
    mutable RouterRecords::EphemeralWireSizing _ephemeralWireSizing;
    // Compressed bytes (Base64, quoted) per payload byte of the last commit batch written above the codec's
    // compression threshold, by the payload's size class (below 1 KiB, below 2 KiB, ... below 64 KiB): a larger
    // batch compresses better, so a run past the plain bound is estimated from the ratio of its own class or, while
    // that has none, of the nearest smaller class that has. 0 for a class with none yet.
    std::array<double, 7> _commitBatchCompression{};
    // Reused by every pump, so a steady pump allocates nothing for its lists.
    std::vector<std::string> _commitPumpTargets;
    std::vector<std::string> _commitFlushTargets;
    std::vector<CommitStatePointer> _commitRunCandidate;
    std::vector<CommitStatePointer> _commitRunChosen;

    // ---- commit reception ----------------------------------------------------------------------------------------
    // The receipt of the last reassembled commit; the object is the tag of its delivery.
    std::shared_ptr<Protocol::CommitReceiptMessage> _clientCommitReceipt;
    bool _commitReceiptRequested = false;
    bool _commitReceiptPending = false;
    bool _commitProgressRequested = false;
    // A commit batch or part of this round arrived: until then the applied revision is the snapshot's, which the
    // authority has nothing to confirm against, and a report of it would only hold the first useful one back.
    bool _commitsArrivedThisRound = false;
    bool _commitProgressPending = false;
    std::int64_t _observedAppliedRevision = 0;
    double _nextCommitProgressAt = 0.0;
    TagPointer _commitProgressTag;
    double _lastCommitProgressAtSeconds = 0.0;
    // When a heartbeat first showed this Ready replica behind the authority since its last progress.
    std::optional<double> _commitBehindSinceSeconds;

    // ---- liveness ------------------------------------------------------------------------------------------------
    std::uint64_t _heartbeatNonce = 0;
    double _nextHeartbeatAtSeconds = 0.0;
    TagPointer _clientHeartbeatDelivery;
    PlayerMap<TagPointer> _serverHeartbeatDeliveries;
    PlayerMap<RouterRecords::ResponseReport> _peerResponses;
    PlayerMap<RouterRecords::ResponseReport> _reportedResponses;
    std::uint64_t _lastResponseReportNonce = 0;
    double _nextLocalResponseAt = 0.0;
    std::optional<RouterRecords::ResponseReport> _localResponse;
    PlayerMap<RouterRecords::ControlProgress> _peerControlProgress;
    std::optional<RouterRecords::ControlProgress> _clientControlProgress;
    std::int64_t _lastObservedControlRevision = 0;
    double _lastAuthorityMessageAtSeconds = 0.0;

    // ---- sound and visual-effect relay ---------------------------------------------------------------------------
    RouterRecords::PlaybackRelayState<Audio::AudioPlaybackMessage> _audioRelay;
    std::uint64_t _lastAudioMusicMessageId = 0;
    RouterRecords::PlaybackRelayState<VisualEffects::VisualEffectPlaybackMessage> _visualEffectRelay;
    Audio::IServerAudio::DeliveryFailedEvent _audioDeliveryFailed;
    VisualEffects::IServerVisualEffects::DeliveryCompletedEvent _visualEffectDeliveryCompleted;
    VisualEffects::IServerVisualEffects::DeliveryFailedEvent _visualEffectDeliveryFailed;
    Foundation::Event<const Audio::AudioPlaybackRequest&> _clientAudioReceived;
    Foundation::Event<const VisualEffects::VisualEffectPlaybackRequest&> _clientVisualEffectReceived;
    PresentationRejectedEvent _audioPresentationRejected;
    PresentationRejectedEvent _visualEffectPresentationRejected;

    // ---- ephemeral state relay -----------------------------------------------------------------------------------
    std::map<std::uint16_t, Protocol::EphemeralMessage> _pendingClientEphemeral;
    std::map<std::uint16_t, std::uint64_t> _latestClientEphemeralSequences;
    std::optional<std::uint16_t> _clientEphemeralCursor;
    std::uint64_t _nextClientEphemeralBatchSequence = 1;
    std::optional<std::uint64_t> _lastAuthorityEphemeralBatchSequence;
    PlayerSet _clientObservedEphemeralPlayers;
    std::map<EphemeralStateKey, Protocol::EphemeralMessage, EphemeralStateKeyLess> _authorityEphemeralStates;
    std::set<EphemeralStateKey, EphemeralStateKeyLess> _dirtyAuthorityEphemeral;
    static constexpr std::size_t MaximumSpareDirtyEphemeralKeys = 16;
    std::vector<std::set<EphemeralStateKey, EphemeralStateKeyLess>::node_type> _spareDirtyEphemeralKeys;
    // host: when each key's stored version last went out (kept while the key is stored)
    std::map<EphemeralStateKey, double, EphemeralStateKeyLess> _authorityEphemeralSentAt;
    PlayerMap<std::uint64_t> _lastClientEphemeralBatchSequences;
    std::map<std::uint16_t, std::string> _authorityOriginStateTypeOwner;
    std::optional<EphemeralStateKey> _authorityEphemeralCursor;
    std::uint64_t _nextAuthorityEphemeralBatchSequence = 1;
    // Each transport's packet in flight; a message id of 0 when none is (the record stays until the transport stops).
    std::map<const Transport::IWireTransport*, EphemeralInFlight> _ephemeralInFlight;
    // The lists of FlushAuthorityEphemeral (its items and their keys) and of each packet's batch it sends, kept from
    // flush to flush for their storage.
    struct EphemeralFlushLists {
        std::vector<std::optional<Protocol::EphemeralMessage>> Items;
        std::vector<EphemeralStateKey> Taken;
        Protocol::EphemeralBatchMessage Packet;
    };
    EphemeralFlushLists _ephemeralFlush;
    std::uint64_t _nextJoinGeneration = 1;
    PlayerMap<double> _joinNoticeMadeAt;              // host: when each player's current notice was made
    PlayerMap<std::uint64_t> _clientJoinGenerations;  // client: the latest generation seen of each player
    EphemeralReceivedEvent _authorityEphemeralReceived;
    EphemeralPlayerRemovedEvent _ephemeralPlayerRemoved;
    EphemeralReceivedEvent _clientEphemeralSent;
    std::set<std::uint16_t> _ephemeralEchoSuppressed;  // host: state types never sent back to their player
};

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
