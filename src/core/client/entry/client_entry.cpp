/*
 * Buffers authority messages and feature intents on the client, then works through them in fixed
 * runtime phases. Inbound messages wait in one queue until DrainInbound passes them to Handle,
 * which drives replication, snapshot assembly and command completion; replies collect in outboxes
 * that the caller empties. Intents become commands only while _acceptingIntents is set and
 * replication is Ready. QueueResync closes that gate when something goes wrong, and
 * CheckReadyTarget reopens it once the acknowledged revision is applied. An authority has to be
 * bound before inbound messages are accepted, and clearing a round advances _roundEpoch so that a
 * running drain stops.
 */
#include "core/client/entry/client_entry.hpp"

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Client::Entry {

using Foundation::ArgumentOutOfRangeError;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeStopReason;
using Foundation::Lifecycle::RuntimeTickContext;
using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;
using Networking::Protocol::CommandMessage;
using Networking::Protocol::CommandResultMessage;
using Networking::Protocol::CommitMessage;
using Networking::Protocol::ReadyMessage;
using Networking::Protocol::ReadyStage;
using Networking::Protocol::ResyncMessage;
using Networking::Protocol::ResyncReason;
using Networking::Protocol::SnapshotAckMessage;
using Networking::Protocol::SnapshotAssemblyStatus;
using Networking::Protocol::SnapshotBeginMessage;
using Networking::Protocol::SnapshotChunkMessage;
using Networking::Protocol::SnapshotEndMessage;
using Replication::ClientSyncState;
using Replication::CommitReceiveStatus;

namespace {

// Returns the accepted value so that the check can sit in the constructor's initializer list. Both
// bounds are inclusive: 1 and the maximum pass, 0 throws.
std::int32_t CheckCount(std::int32_t count, std::int32_t maximum, const char* paramName) {
    if (count < 1 || count > maximum) {
        throw ArgumentOutOfRangeError(paramName, count,
                                      "The count must be between 1 and " + std::to_string(maximum) + ".");
    }
    return count;
}

// Takes the oldest entry. On an empty queue the output is reset to a default value, so a caller
// reusing one variable can't mistake the previous message for a new one.
template <class T>
bool TryDequeue(std::deque<T>& queue, T& message) {
    if (queue.empty()) {
        message = T{};
        return false;
    }
    message = std::move(queue.front());
    queue.pop_front();
    return true;
}

// The two outcomes that call for a resynchronisation; every other status lets the assembly go on.
bool IsFailure(SnapshotAssemblyStatus status) noexcept {
    return status == SnapshotAssemblyStatus::Rejected || status == SnapshotAssemblyStatus::TimedOut;
}

}  // namespace

ClientEntry::ClientEntry(std::string clientInstanceId,
                         std::shared_ptr<Replication::IClientReplicaTransactionFactory> transactions,
                         std::shared_ptr<Replication::IClientSnapshotStore> snapshots, std::string assetCatalogHash,
                         std::int32_t maxIntentCount, std::int32_t maxInboundCount,
                         std::vector<std::string> dependencies)
    : RuntimeModuleBase(std::string(DefaultModuleId), Phases, std::move(dependencies)),
      _maxIntentCount(CheckCount(maxIntentCount, MaxIntentCount, "maxIntentCount")),
      _maxInboundCount(CheckCount(maxInboundCount, std::numeric_limits<std::int32_t>::max(), "maxInboundCount")),
      _assetCatalogHash(std::move(assetCatalogHash)),
      _commands(std::move(clientInstanceId), MaxPendingCommands),
      _replication(std::move(transactions)),
      _snapshots(std::move(snapshots)) {}

// ---- features ------------------------------------------------------------------------------------------------

bool ClientEntry::TrySubmitIntent(const ClientIntent& intent) {
    // A refusal changes nothing, so the caller may try again later. The number of intents already
    // waiting goes to CanCreate as well, because those will also need room among the pending
    // commands.
    if (_playRestricted || !_acceptingIntents || intent.TypeId == 0 || intent.SchemaVersion == 0 ||
        static_cast<std::int32_t>(_intents.size()) >= _maxIntentCount ||
        !_commands.CanCreate(static_cast<std::int32_t>(_intents.size()))) {
        return false;
    }
    _intents.push_back(intent);
    return true;
}

// ---- inbound -------------------------------------------------------------------------------------------------

bool ClientEntry::TryEnqueue(ClientInboundKind kind, std::string_view trustedSender, ClientInbound::Message message,
                             std::int64_t receivedAtMilliseconds) {
    // Entries before _inboundHead have already been handled but stay in the vector until the drain
    // ends, so they don't count. With 10 entries and a head of 4, 6 are waiting, and a limit of 6
    // refuses the next one.
    if (static_cast<std::int32_t>(_inbound.size() - _inboundHead) >= _maxInboundCount) {
        // The refused message is lost to this client, so the gap has to be repaired by a
        // resynchronisation.
        QueueResync(ResyncReason::QueueOverflow);
        return false;
    }
    _inbound.push_back(ClientInbound{kind, std::string(trustedSender), std::move(message), receivedAtMilliseconds});
    return true;
}

// Copies the commit into shared ownership; callers that already hold a shared pointer can use the
// other overload and avoid the copy.
bool ClientEntry::TryEnqueueCommit(std::string_view trustedSender, const CommitMessage& message,
                                   std::int64_t receivedAtMilliseconds) {
    return TryEnqueueCommit(trustedSender, std::make_shared<const CommitMessage>(message), receivedAtMilliseconds);
}

bool ClientEntry::TryEnqueueCommit(std::string_view trustedSender, std::shared_ptr<const CommitMessage> message,
                                   std::int64_t receivedAtMilliseconds) {
    // Refused at the door, because Handle dereferences the pointer later, far from the caller that
    // passed it.
    if (!message) {
        throw Foundation::ArgumentNullError("message");
    }
    return TryEnqueue(ClientInboundKind::Commit, trustedSender, std::move(message), receivedAtMilliseconds);
}

// Here and in the sibling methods the kind must match the message type: Handle selects the variant
// alternative by kind, and std::get throws on a mismatch.
bool ClientEntry::TryEnqueueCommandResult(std::string_view trustedSender, const CommandResultMessage& message,
                                          std::int64_t receivedAtMilliseconds) {
    return TryEnqueue(ClientInboundKind::CommandResult, trustedSender, message, receivedAtMilliseconds);
}

bool ClientEntry::TryEnqueueSnapshotBegin(std::string_view trustedSender, const SnapshotBeginMessage& message,
                                          std::int64_t receivedAtMilliseconds) {
    return TryEnqueue(ClientInboundKind::SnapshotBegin, trustedSender, message, receivedAtMilliseconds);
}

bool ClientEntry::TryEnqueueSnapshotChunk(std::string_view trustedSender, const SnapshotChunkMessage& message,
                                          std::int64_t receivedAtMilliseconds) {
    return TryEnqueue(ClientInboundKind::SnapshotChunk, trustedSender, message, receivedAtMilliseconds);
}

bool ClientEntry::TryEnqueueSnapshotEnd(std::string_view trustedSender, const SnapshotEndMessage& message,
                                        std::int64_t receivedAtMilliseconds) {
    return TryEnqueue(ClientInboundKind::SnapshotEnd, trustedSender, message, receivedAtMilliseconds);
}

bool ClientEntry::TryEnqueueReady(std::string_view trustedSender, const ReadyMessage& message,
                                  std::int64_t receivedAtMilliseconds) {
    return TryEnqueue(ClientInboundKind::Ready, trustedSender, message, receivedAtMilliseconds);
}

// ---- outbound ------------------------------------------------------------------------------------------------

bool ClientEntry::TryDequeueCommand(CommandMessage& message) { return TryDequeue(_commandOutbox, message); }

bool ClientEntry::TryDequeueSnapshotAck(SnapshotAckMessage& message) { return TryDequeue(_snapshotAckOutbox, message); }

bool ClientEntry::TryDequeueReady(ReadyMessage& message) { return TryDequeue(_readyOutbox, message); }

// Taking the request out lifts the pending mark, so a later failure can queue another one. Until
// then, QueueResync ignores further requests.
bool ClientEntry::TryDequeueResync(ResyncMessage& message) {
    if (!TryDequeue(_resyncOutbox, message)) {
        return false;
    }
    _resyncPending = false;
    return true;
}

// ---- session control -----------------------------------------------------------------------------------------

void ClientEntry::BindAuthority(std::string authorityPlayerId, std::string sessionId, std::uint32_t authorityEpoch,
                                std::int64_t startingRevision, bool ready) {
    // Binding comes first, so if it throws, the intent gate keeps its old value. With ready set,
    // intents are accepted at once, without waiting for a ready message.
    _replication.BindAuthority(std::move(authorityPlayerId), std::move(sessionId), authorityEpoch, startingRevision,
                               ready);
    _acceptingIntents = ready;
}

// Drops everything tied to the current round. The last protocol error and the play restriction
// survive; replication is left to the callers, which treat it differently.
void ClientEntry::ClearForNewRound() {
    // Tells a DrainInbound loop further up the call stack that the queue it was walking is gone.
    ++_roundEpoch;
    _acceptingIntents = false;
    _intents.clear();
    _inbound.clear();
    // Must be reset together with the queue: a head left at 3 over an empty vector would make the
    // unsigned size difference wrap to a huge count.
    _inboundHead = 0;
    _commandOutbox.clear();
    _snapshotAckOutbox.clear();
    _readyOutbox.clear();
    _resyncOutbox.clear();
    _readyTargetRevision.reset();
    _readySyncGeneration = 0;
    _resyncPending = false;
    _commands.ClearPending();
    _snapshots.Reset();
}

void ClientEntry::BeginSnapshotRound() {
    // First, so that an unbound engine refuses before anything is cleared.
    _replication.BeginSnapshotRound();
    ClearForNewRound();
    // Raised last, so that handlers find the round already cleared.
    _pendingCommandsCleared->Raise();
}

// Unlike BeginSnapshotRound, this also forgets the last protocol error and disconnects
// replication, so it suits the end of a session rather than a new round within it.
void ClientEntry::ResetSessionBoundary() {
    ClearForNewRound();
    _lastProtocolError.clear();
    _replication.Disconnect();
    _pendingCommandsCleared->Raise();
}

// Unknown is refused with an exception, but a valid reason may still have no effect, since
// QueueResync ignores it while disconnected, handshaking or already waiting.
void ClientEntry::RequestResync(ResyncReason reason) {
    if (reason == ResyncReason::Unknown) {
        throw ArgumentOutOfRangeError("reason", reason, "A resynchronisation needs a reason.");
    }
    QueueResync(reason);
}

// Discards waiting intents, but commands already in the outbox can still be dequeued. Neither a
// new round nor CheckReadyTarget lifts the restriction.
void ClientEntry::RestrictPlay() {
    _playRestricted = true;
    _intents.clear();
}

// Keeps at most one request waiting, however many failures occur before it is dequeued. Without a
// session past the handshake there is nothing to resynchronise, so the call does nothing.
void ClientEntry::QueueResync(ResyncReason reason) {
    const ClientSyncState state = _replication.State();
    if (state == ClientSyncState::Disconnected || state == ClientSyncState::Handshaking || _resyncPending) {
        return;
    }
    // Intents, unsent commands and pending commands all go; the gate stays shut until
    // CheckReadyTarget or BindAuthority opens it.
    _acceptingIntents = false;
    _intents.clear();
    _commandOutbox.clear();
    _commands.ClearPending();
    _resyncOutbox.push_back(_replication.CreateResyncRequest(reason));
    // Set before the event is raised, so a handler that asks for a resynchronisation doesn't queue
    // a second request.
    _resyncPending = true;
    _pendingCommandsCleared->Raise();
}

// ---- ticks ---------------------------------------------------------------------------------------------------

Task<void> ClientEntry::OnInitializeAsync(CancellationToken token) {
    token.ThrowIfCancellationRequested();
    // Reached only if the token isn't cancelled, so a cancelled initialisation leaves replication
    // untouched.
    _replication.BeginHandshake();
    co_return;
}

Task<void> ClientEntry::OnStartAsync(CancellationToken token) {
    token.ThrowIfCancellationRequested();
    co_return;
}

void ClientEntry::OnTick(RuntimePhase phase, const RuntimeTickContext& context) {
    switch (phase) {
        // Both apply phases drain the same queue, so messages that arrive after the early one
        // needn't wait for the next tick.
        case RuntimePhase::ClientApplyEarly:
        case RuntimePhase::ClientApplyLate:
            DrainInbound();
            break;
        case RuntimePhase::ClientIntent:
            BuildCommands();
            break;
        case RuntimePhase::Diagnostics: {
            // Whole milliseconds, rounded towards zero: 1.2345 seconds gives 1234.
            const double milliseconds = std::trunc(context.ElapsedSeconds() * 1000.0);
            // The literal is 2^63, the first value too large for std::int64_t. Casting it would be
            // undefined behaviour, so it throws instead.
            if (milliseconds >= 9223372036854775808.0) {
                throw Foundation::OverflowError();
            }
            // Polled by time, because a snapshot whose messages simply stop arriving would produce
            // no inbound call to notice it.
            if (_snapshots.CheckTimeout(static_cast<std::int64_t>(milliseconds)) == SnapshotAssemblyStatus::TimedOut) {
                QueueResync(ResyncReason::SnapshotInvalid);
            }
            break;
        }
        default:
            break;
    }
}

// Only closes the intake; the other queues remain until the session is reset on disposal.
void ClientEntry::OnStop(RuntimeStopReason) {
    _acceptingIntents = false;
    _intents.clear();
}

void ClientEntry::OnDispose() {
    // Subscribers hear of the reset, then every one of them is dropped, even when a handler fails.
    std::exception_ptr failure;
    try {
        ResetSessionBoundary();
    } catch (...) {
        failure = std::current_exception();
    }
    // Fresh event objects drop the subscribers while leaving something valid to raise. The stored
    // exception is rethrown only after both have been replaced.
    _commandCompleted = std::make_unique<CommandCompletedEvent>();
    _pendingCommandsCleared = std::make_unique<PendingCommandsClearedEvent>();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ClientEntry::BuildCommands() {
    if (!_acceptingIntents || _replication.State() != ClientSyncState::Ready) {
        return;
    }
    // Capacity is checked again for each intent, since every created command may use up a slot.
    // Intents that don't fit keep their order and wait for a later tick.
    while (!_intents.empty() && _commands.CanCreate(0)) {
        const ClientIntent intent = std::move(_intents.front());
        _intents.pop_front();
        // Each command carries the revision applied when it is built, which may be newer than the
        // one in place when the intent was submitted.
        _commandOutbox.push_back(
            _commands.Create(intent.TypeId, intent.SchemaVersion, intent.Payload, _replication.AppliedRevision()));
    }
}

void ClientEntry::DrainInbound() {
    // The count is fixed up front, so handlers that enqueue more messages can't prolong this
    // drain. If the third of five messages starts a new round, the epoch differs and the loop ends
    // there.
    const std::size_t count = _inbound.size() - _inboundHead;
    const std::uint64_t epoch = _roundEpoch;
    for (std::size_t handled = 0; handled < count && epoch == _roundEpoch && _inboundHead < _inbound.size();
         ++handled) {
        // Moved out, with the head advanced, before handling: a handler may enqueue, which can
        // reallocate the vector, or clear it, and a reference into it would then dangle.
        ClientInbound inbound = std::move(_inbound[_inboundHead++]);
        Handle(inbound);
    }
    // What arrived while handling waits for the next drain, moved to the front.
    _inbound.erase(_inbound.begin(), _inbound.begin() + static_cast<std::ptrdiff_t>(_inboundHead));
    _inboundHead = 0;
}

// Messages from anyone but the bound authority are dropped with an error text and no
// resynchronisation, so a stranger can't disturb the replica.
void ClientEntry::Handle(ClientInbound& inbound) {
    if (_replication.AuthorityPlayerId().empty() || inbound.TrustedSender != _replication.AuthorityPlayerId()) {
        _lastProtocolError = "Rejected a client-state message from a non-authority sender.";
        return;
    }
    switch (inbound.Kind) {
        case ClientInboundKind::Commit: {
            const auto status =
                _replication.ReceiveCommit(inbound.TrustedSender,
                                           *std::get<std::shared_ptr<const CommitMessage>>(inbound.Payload));
            if (status == CommitReceiveStatus::NeedsResync) {
                QueueResync(ResyncReason::RevisionGap);
            } else if (status == CommitReceiveStatus::Faulted) {
                QueueResync(ResyncReason::EventApplyFailed);
            }
            // This commit may have brought the replica to the revision an earlier ready message
            // named.
            CheckReadyTarget();
            break;
        }
        case ClientInboundKind::CommandResult: {
            const auto& result = std::get<CommandResultMessage>(inbound.Payload);
            std::optional<CommandMessage> command;
            const auto completion = _commands.Complete(result, command);
            // Subscribers are told only when Complete hands back a command, so they receive the
            // original command along with its result.
            if (command && _commandCompleted->HasSubscribers()) {
                _commandCompleted->Raise(ClientCommandResultNotification{std::move(*command), result, completion});
            }
            break;
        }
        case ClientInboundKind::SnapshotBegin:
            if (_snapshots.Begin(std::get<SnapshotBeginMessage>(inbound.Payload), _assetCatalogHash,
                                 inbound.Timestamp) == SnapshotAssemblyStatus::Rejected) {
                QueueResync(ResyncReason::SnapshotInvalid);
            }
            break;
        case ClientInboundKind::SnapshotChunk:
            if (IsFailure(_snapshots.AddChunk(std::get<SnapshotChunkMessage>(inbound.Payload), inbound.Timestamp))) {
                QueueResync(ResyncReason::SnapshotInvalid);
            }
            break;
        case ClientInboundKind::SnapshotEnd: {
            std::optional<SnapshotAckMessage> acknowledgement;
            const auto status =
                _snapshots.End(std::get<SnapshotEndMessage>(inbound.Payload), inbound.Timestamp, acknowledgement);
            if (IsFailure(status)) {
                QueueResync(ResyncReason::SnapshotInvalid);
            } else if (status == SnapshotAssemblyStatus::Completed && acknowledgement) {
                // Replication takes over the snapshot's revision before the acknowledgement is
                // queued, so the authority isn't told of a revision the client has yet to record.
                _replication.MarkSnapshotApplied(acknowledgement->AppliedRevision);
                _snapshotAckOutbox.push_back(std::move(*acknowledgement));
            }
            break;
        }
        case ClientInboundKind::Ready: {
            const auto& ready = std::get<ReadyMessage>(inbound.Payload);
            if (ready.Stage == ReadyStage::AuthorityAcknowledged) {
                // Stored and then checked at once, because the revision may already be applied. If
                // the target is 42 and the replica is at 40, it waits until commits bring it to
                // 42.
                _readyTargetRevision = ready.AppliedRevision;
                _readySyncGeneration = ready.SyncGeneration;
                CheckReadyTarget();
            }
            break;
        }
    }
}

// Does nothing until the applied revision equals the target exactly.
void ClientEntry::CheckReadyTarget() {
    if (!_readyTargetRevision || _replication.AppliedRevision() != *_readyTargetRevision) {
        return;
    }
    const ClientSyncState state = _replication.State();
    if (state == ClientSyncState::ReceivingSnapshot || state == ClientSyncState::CatchingUp) {
        _replication.MarkReady();
    } else if (state != ClientSyncState::Ready) {
        // The target is kept here, so a later check can still succeed once the state allows it.
        return;
    }
    _acceptingIntents = true;
    // Built before the generation is reset below, since the reply must carry it. Clearing the
    // target then limits each acknowledgement to one reply.
    _readyOutbox.push_back(ReadyMessage{_readySyncGeneration, ReadyStage::ClientReady, _replication.AppliedRevision()});
    _readyTargetRevision.reset();
    _readySyncGeneration = 0;
}

}  // namespace Quorvane::Pellowick::Client::Entry
