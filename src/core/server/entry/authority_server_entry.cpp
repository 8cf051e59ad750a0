/*
 * Runs the authority as a runtime module: it owns the peers, the journal and the command
 * processor, and drives them from the tick phases. Handlers and services are bound before
 * OnStartAsync freezes registration, and ActivateSession then opens the gate for commands and
 * ticks. While a session is active, the phases seal the inbox, process it, drain for checkpoints
 * and expire leases. An expired peer leads to recovery plans, which enter the processor's system
 * queue and run in a later pass.
 */
#include "core/server/entry/authority_server_entry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Entry {
namespace {

using Foundation::ArgumentNullError;
using Foundation::ArgumentOutOfRangeError;
using Foundation::InvalidOperationError;
using Foundation::Lifecycle::RuntimeModuleState;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Threading::CancellationToken;
using Foundation::Threading::CompletedTask;
using Foundation::Threading::Task;

// Returns its argument so it can be used in the constructor's initializer list. NaN compares false
// with everything and would pass `<= 0`, so finiteness is tested as well.
double ValidateLease(double peerLeaseSeconds) {
    if (!std::isfinite(peerLeaseSeconds) || peerLeaseSeconds <= 0) {
        throw ArgumentOutOfRangeError("peerLeaseSeconds", peerLeaseSeconds,
                                      "The peer lease must be positive and finite.");
    }
    return peerLeaseSeconds;
}

}  // namespace

// _commands is built from _peers and _journal, so both must be declared before it: members are
// initialised in declaration order, whatever the order of this list.
AuthorityServerEntry::AuthorityServerEntry(std::optional<Commands::AuthorityCommandProcessorLimits> commandLimits,
                                           std::int32_t playerCap, double peerLeaseSeconds,
                                           std::int32_t journalMaxCommits, std::int32_t journalMaxUtf8Bytes,
                                           std::vector<std::string> dependencies, std::int64_t journalMaxHeldBytes)
    : RuntimeModuleBase(std::string(DefaultModuleId), Phases, std::move(dependencies)),
      _peerLeaseSeconds(ValidateLease(peerLeaseSeconds)),
      _peers(playerCap),
      _journal(journalMaxCommits, journalMaxUtf8Bytes, journalMaxHeldBytes),
      _commands(_peers, _journal, std::move(commandLimits), nullptr, CommitWireBudgetUtf8Bytes) {}

// Until OnStartAsync freezes registration, a second call replaces the earlier binding.
void AuthorityServerEntry::BindAudio(std::shared_ptr<Audio::IServerAudio> audio) {
    if (_registrationsFrozen) {
        throw InvalidOperationError("Bind audio during composition construction.");
    }
    if (!audio) {
        throw ArgumentNullError("audio");
    }
    _audio = std::move(audio);
}

void AuthorityServerEntry::BindVisualEffects(std::shared_ptr<VisualEffects::IServerVisualEffects> effects) {
    if (_registrationsFrozen) {
        throw InvalidOperationError("Bind effects during composition construction.");
    }
    if (!effects) {
        throw ArgumentNullError("effects");
    }
    _effects = std::move(effects);
}

// Duplicates are found by pointer, so two separate handlers of one class may both register. A
// handler's position in the list becomes part of the cause id of its recovery plans.
void AuthorityServerEntry::RegisterPeerExpiredHandler(std::shared_ptr<IAuthorityPeerExpiredHandler> handler) {
    if (!handler) {
        throw ArgumentNullError("handler");
    }
    if (_registrationsFrozen) {
        throw InvalidOperationError("Authority peer lifecycle registrations are frozen.");
    }
    if (std::find(_peerExpiredHandlers.begin(), _peerExpiredHandlers.end(), handler) != _peerExpiredHandlers.end()) {
        throw InvalidOperationError("Authority peer lifecycle handler is already registered.");
    }
    _peerExpiredHandlers.push_back(std::move(handler));
}

// Requires Running, so OnStartAsync has already frozen the registrations by the time commands are
// let in.
void AuthorityServerEntry::ActivateSession() {
    if (State() != RuntimeModuleState::Running) {
        throw InvalidOperationError("The authority can only activate after its module has started.");
    }
    _sessionActive = true;
    _acceptingCommands = true;
}

// Only closes the gates; unlike EndSession it keeps the marks of recoveries already queued.
void AuthorityServerEntry::DeactivateSession() noexcept {
    _sessionActive = false;
    _acceptingCommands = false;
}

bool AuthorityServerEntry::TryEnqueueCommand(const Commands::AuthorityCommandIngress& ingress,
                                             Commands::AuthorityCommandRejection& rejection) {
    if (!_acceptingCommands) {
        // The same rejection is given whenever the gate is closed, so it also stands for a session
        // that is not active yet.
        rejection = Commands::AuthorityCommandRejection::AuthorityFaulted;
        return false;
    }
    return _commands.TryEnqueue(ingress, rejection);
}

// Asks each handler for plans and queues those that have events. The player is marked first, so a
// repeated call does nothing until the mark is cleared, which happens once the system queue is
// empty. On failure the mark is removed and the error passed on, so a later call can plan again.
void AuthorityServerEntry::QueuePeerTerminationRecovery(std::string_view playerId) {
    if (Foundation::Text::IsNullOrWhiteSpace(playerId) || !_queuedRecoveries.emplace(playerId).second) {
        return;
    }
    try {
        for (std::size_t i = 0; i < _peerExpiredHandlers.size(); ++i) {
            std::vector<Commands::AuthorityCommandPlan> plans;
            try {
                plans = _peerExpiredHandlers[i]->PlanPeerExpired(playerId);
            } catch (...) {
                throw InvalidOperationError("Authority peer recovery planning failed.", std::current_exception());
            }
            for (std::size_t j = 0; j < plans.size(); ++j) {
                if (!plans[j].Accepted()) {
                    throw InvalidOperationError("Authority peer recovery produced an invalid system plan.");
                }
                // An accepted plan without events is skipped, because EnqueueSystemPlan raises for
                // one.
                if (!plans[j].Events().empty()) {
                    // The first plan of the second handler gets the cause "peer-terminated:1:0".
                    _commands.EnqueueSystemPlan("peer-terminated:" + std::to_string(i) + ":" + std::to_string(j),
                                                plans[j]);
                }
            }
        }
    } catch (...) {
        _queuedRecoveries.erase(_queuedRecoveries.find(playerId));
        throw;
    }
}

// The time is that of the latest OnTick, not of the call, so peers seen between two ticks get the
// same stamp.
void AuthorityServerEntry::MarkPeerSeen(std::string_view playerId) {
    _peers.MarkSeen(playerId, _runtimeElapsedSeconds);
}

bool AuthorityServerEntry::TryBeginPeerHandshake(std::string_view playerId, std::string_view clientInstanceId,
                                                 bool leaseExempt, std::string_view handshakeId,
                                                 Replication::AuthorityPeerRefusal& refusal) {
    return _peers.TryBeginHandshake(playerId, clientInstanceId, _runtimeElapsedSeconds, leaseExempt, handshakeId,
                                    refusal);
}

// A cancelled call returns before anything is reset. _registrationsFrozen is not among the fields
// reset here.
Task<void> AuthorityServerEntry::OnInitializeAsync(CancellationToken token) {
    if (token.IsCancellationRequested()) {
        return Task<void>::FromCanceled();
    }
    _serverTick = 0;
    _sessionActive = false;
    _lastExpiredPlayers.clear();
    _queuedRecoveries.clear();
    return CompletedTask();
}

Task<void> AuthorityServerEntry::OnStartAsync(CancellationToken token) {
    if (token.IsCancellationRequested()) {
        return Task<void>::FromCanceled();
    }
    _commands.FreezeRegistrations();
    _snapshots.FreezeRegistrations();
    _ephemeral.Freeze();
    // Starting does not admit commands yet; that waits for ActivateSession.
    _acceptingCommands = false;
    _registrationsFrozen = true;
    return CompletedTask();
}

void AuthorityServerEntry::OnTick(RuntimePhase phase, const Foundation::Lifecycle::RuntimeTickContext& context) {
    // Updated even without an active session, because MarkPeerSeen and TryBeginPeerHandshake take
    // their time from it.
    _runtimeElapsedSeconds = context.ElapsedSeconds();
    if (!_sessionActive) {
        return;
    }
    switch (phase) {
        case RuntimePhase::ServerInboxSeal:
            _commands.SealInbox();
            break;
        case RuntimePhase::ServerFixedTick:
            RunFixedTick();
            break;
        case RuntimePhase::ServerReplication:
            RunCheckpointDrain();
            break;
        case RuntimePhase::Diagnostics:
            ExpireLeases(_runtimeElapsedSeconds);
            break;
        default:
            break;
    }
}

// Advances the tick and runs one processing pass. An exception from the pass is held back until
// the recovery marks are updated, then rethrown ahead of the fault check.
void AuthorityServerEntry::RunFixedTick() {
    if (_serverTick == std::numeric_limits<std::int64_t>::max()) {
        throw InvalidOperationError("The authority server tick space is exhausted.");
    }
    ++_serverTick;
    std::exception_ptr passError;
    try {
        _commands.ProcessSealed(_serverTick, true);
    } catch (...) {
        passError = std::current_exception();
    }
    // With no system plan waiting, no recovery is pending, so the same player can be queued again
    // at a later termination.
    if (_commands.QueuedSystemPlanCount() == 0) {
        _queuedRecoveries.clear();
    }
    if (passError) {
        std::rethrow_exception(passError);
    }
    // The processor stores its fault instead of raising it, so it must be asked after each pass;
    // commands are shut off before the error goes up.
    if (_commands.IsFaulted()) {
        _acceptingCommands = false;
        throw InvalidOperationError("The authority command processor entered a fatal state.",
                                    _commands.FatalException());
    }
}

// Runs an extra pass under the current tick number, and only when a drain or a persistence capture
// was requested.
void AuthorityServerEntry::RunCheckpointDrain() {
    if (!_checkpointDrainRequested && !_commands.PersistenceCaptureRequested()) {
        return;
    }
    _commands.ProcessSealed(_serverTick, false);
    if (_commands.IsFaulted()) {
        _acceptingCommands = false;
        throw InvalidOperationError("Authority checkpoint drain failed.", _commands.FatalException());
    }
    // The request stays set while system plans remain, so the drain goes on in the next
    // replication phase.
    if (_commands.QueuedSystemPlanCount() == 0) {
        _checkpointDrainRequested = false;
        _queuedRecoveries.clear();
    }
}

// Replaces the previous list even when nobody expired, so it describes only the latest check.
void AuthorityServerEntry::ExpireLeases(double nowSeconds) {
    _lastExpiredPlayers = _peers.ExpireLeases(nowSeconds, _peerLeaseSeconds);
    for (const auto& playerId : _lastExpiredPlayers) {
        QueuePeerTerminationRecovery(playerId);
    }
}

// Shared by OnStop and OnDispose; running it twice changes nothing more.
void AuthorityServerEntry::EndSession() noexcept {
    _sessionActive = false;
    _acceptingCommands = false;
    _queuedRecoveries.clear();
}

void AuthorityServerEntry::OnStop(Foundation::Lifecycle::RuntimeStopReason) { EndSession(); }

void AuthorityServerEntry::OnDispose() {
    EndSession();
    _audio.reset();
    _effects.reset();
    _journal.Clear();
}

}  // namespace Quorvane::Pellowick::Server::Entry
