#pragma once

// The client side of every room runtime, the host's own included: the runtime
// module "runtime.client". Features submit intents here and hear how their
// commands ended; the session router drops what it received from the authority
// into the inbound queue and collects what to send back from four outboxes.
//
// Phases: ClientApplyEarly and ClientApplyLate drain the inbound queue (only
// what was queued when the drain began), ClientIntent turns queued intents
// into commands while the replica is Ready, Diagnostics checks the snapshot
// transfer's time-out. Every replication or snapshot failure becomes one
// queued resynchronisation request; further failures while it waits queue
// nothing more.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/commands/client_command_gateway.hpp"
#include "core/client/entry/client_entry_records.hpp"
#include "core/client/replication/client_replication_engine.hpp"
#include "core/client/replication/client_snapshot_receiver.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"

namespace Quorvane::Pellowick::Client::Entry {

class ClientEntry final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    static constexpr std::string_view DefaultModuleId = "runtime.client";
    // Queued intents never exceed this, whatever the constructor is given.
    static constexpr std::int32_t MaxIntentCount = 128;
    static constexpr std::int32_t DefaultMaxIntentCount = MaxIntentCount;
    static constexpr std::int32_t DefaultMaxInboundCount = 512;
    static constexpr std::int32_t MaxPendingCommands = 256;
    static constexpr Foundation::Lifecycle::RuntimePhaseMask Phases =
        Foundation::Lifecycle::RuntimePhaseMask::ClientApplyEarly |
        Foundation::Lifecycle::RuntimePhaseMask::ClientIntent |
        Foundation::Lifecycle::RuntimePhaseMask::ClientApplyLate | Foundation::Lifecycle::RuntimePhaseMask::Diagnostics;

    using CommandCompletedEvent = Foundation::Event<const ClientCommandResultNotification&>;
    using PendingCommandsClearedEvent = Foundation::Event<>;

    // Raises ArgumentOutOfRangeError on "maxIntentCount" outside 1 to 128 or on
    // "maxInboundCount" below 1, then the checks of the gateway, the engine and the receiver. The
    // transaction factory and the snapshot store are normally one frozen replica registry.
    ClientEntry(std::string clientInstanceId,
                std::shared_ptr<Replication::IClientReplicaTransactionFactory> transactions,
                std::shared_ptr<Replication::IClientSnapshotStore> snapshots, std::string assetCatalogHash,
                std::int32_t maxIntentCount = DefaultMaxIntentCount,
                std::int32_t maxInboundCount = DefaultMaxInboundCount, std::vector<std::string> dependencies = {});

    // For features.
    // False, queuing nothing, while play is restricted or intents are not
    // accepted, for a zero type id or schema version, or when the intent queue or
    // the pending commands have no room.
    bool TrySubmitIntent(const ClientIntent& intent);
    // Raised when one of this client's commands is answered. Commands discarded by
    // a resynchronisation or a reset are never answered here.
    CommandCompletedEvent& CommandCompleted() noexcept { return *_commandCompleted; }
    // Raised when queued intents and unanswered commands were discarded.
    PendingCommandsClearedEvent& PendingCommandsCleared() noexcept { return *_pendingCommandsCleared; }

    const std::string& ClientInstanceId() const noexcept { return _commands.ClientInstanceId(); }
    const std::string& AssetCatalogHash() const noexcept { return _assetCatalogHash; }
    Commands::ClientCommandGateway& Commands() noexcept { return _commands; }
    const Commands::ClientCommandGateway& Commands() const noexcept { return _commands; }
    const Replication::ClientReplicationEngine& Replication() const noexcept { return _replication; }
    Replication::ClientReplicationEngine& Replication() noexcept { return _replication; }
    const Replication::ClientSnapshotReceiver& Snapshots() const noexcept { return _snapshots; }
    const std::string& LastProtocolError() const noexcept { return _lastProtocolError; }

    // For the session router, inbound: false when the queue is full, in which case a
    // resynchronisation with reason QueueOverflow is queued. Times are monotonic milliseconds.
    bool TryEnqueueCommit(std::string_view trustedSender, const Networking::Protocol::CommitMessage& message,
                          std::int64_t receivedAtMilliseconds);
    bool TryEnqueueCommit(std::string_view trustedSender,
                          std::shared_ptr<const Networking::Protocol::CommitMessage> message,
                          std::int64_t receivedAtMilliseconds);
    bool TryEnqueueCommandResult(std::string_view trustedSender,
                                 const Networking::Protocol::CommandResultMessage& message,
                                 std::int64_t receivedAtMilliseconds);
    bool TryEnqueueSnapshotBegin(std::string_view trustedSender,
                                 const Networking::Protocol::SnapshotBeginMessage& message,
                                 std::int64_t receivedAtMilliseconds);
    bool TryEnqueueSnapshotChunk(std::string_view trustedSender,
                                 const Networking::Protocol::SnapshotChunkMessage& message,
                                 std::int64_t receivedAtMilliseconds);
    bool TryEnqueueSnapshotEnd(std::string_view trustedSender, const Networking::Protocol::SnapshotEndMessage& message,
                               std::int64_t receivedAtMilliseconds);
    bool TryEnqueueReady(std::string_view trustedSender, const Networking::Protocol::ReadyMessage& message,
                         std::int64_t receivedAtMilliseconds);

    // Outbound: false and a reset message when the queue is empty.
    bool TryDequeueCommand(Networking::Protocol::CommandMessage& message);
    bool TryDequeueSnapshotAck(Networking::Protocol::SnapshotAckMessage& message);
    bool TryDequeueReady(Networking::Protocol::ReadyMessage& message);
    // Taking the request allows the next one.
    bool TryDequeueResync(Networking::Protocol::ResyncMessage& message);

    // Session control. BindAuthority raises the engine's argument errors.
    void BindAuthority(std::string authorityPlayerId, std::string sessionId, std::uint32_t authorityEpoch,
                       std::int64_t startingRevision, bool ready);
    // Call before queuing the first message of the newer round: it empties every
    // queue at once, a drain in progress included. Raises InvalidOperationError
    // while no authority is bound, changing nothing.
    void BeginSnapshotRound();
    // As BeginSnapshotRound, but disconnects the replica and clears LastProtocolError.
    void ResetSessionBoundary();
    void DisconnectSession() { ResetSessionBoundary(); }
    // Raises ArgumentOutOfRangeError on "reason" for Unknown.
    void RequestResync(Networking::Protocol::ResyncReason reason);
    // Permanent for the module: intents are refused from now on.
    void RestrictPlay();

protected:
    Foundation::Threading::Task<void> OnInitializeAsync(Foundation::Threading::CancellationToken token) override;
    Foundation::Threading::Task<void> OnStartAsync(Foundation::Threading::CancellationToken token) override;
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnStop(Foundation::Lifecycle::RuntimeStopReason reason) override;
    void OnDispose() override;

private:
    bool TryEnqueue(ClientInboundKind kind, std::string_view trustedSender, ClientInbound::Message message,
                    std::int64_t receivedAtMilliseconds);
    void DrainInbound();
    void Handle(ClientInbound& inbound);
    void BuildCommands();
    void CheckReadyTarget();
    void QueueResync(Networking::Protocol::ResyncReason reason);
    void ClearForNewRound();

    std::int32_t _maxIntentCount;
    std::int32_t _maxInboundCount;
    std::string _assetCatalogHash;
    Commands::ClientCommandGateway _commands;
    Replication::ClientReplicationEngine _replication;
    Replication::ClientSnapshotReceiver _snapshots;

    std::deque<ClientIntent> _intents;
    // The queue from _inboundHead on; the entries before it, handled, are dropped when the drain ends, and the
    // storage is kept from drain to drain.
    std::vector<ClientInbound> _inbound;
    std::size_t _inboundHead = 0;
    std::deque<Networking::Protocol::CommandMessage> _commandOutbox;
    std::deque<Networking::Protocol::SnapshotAckMessage> _snapshotAckOutbox;
    std::deque<Networking::Protocol::ReadyMessage> _readyOutbox;
    std::deque<Networking::Protocol::ResyncMessage> _resyncOutbox;

    bool _acceptingIntents = false;
    std::optional<std::int64_t> _readyTargetRevision;
    std::uint32_t _readySyncGeneration = 0;
    bool _resyncPending = false;
    bool _playRestricted = false;
    // Advanced by every round and reset, so that a running drain stops at once.
    std::uint64_t _roundEpoch = 0;
    std::string _lastProtocolError;

    // Replaced on disposal, which drops every subscriber.
    std::unique_ptr<CommandCompletedEvent> _commandCompleted = std::make_unique<CommandCompletedEvent>();
    std::unique_ptr<PendingCommandsClearedEvent> _pendingCommandsCleared =
        std::make_unique<PendingCommandsClearedEvent>();
};

}  // namespace Quorvane::Pellowick::Client::Entry
