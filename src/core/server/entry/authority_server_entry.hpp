#pragma once

// The host's authority as a runtime module ("runtime.authority-server"). It
// owns the peer registry, the event journal, the command processor, the
// snapshot composer and the ephemeral state registry, drives them from four
// tick phases while the authority session is active, and is where feature
// host code registers before the module starts.
//
// Leases: the entry keeps one clock for the lease, the runtime time of its
// latest tick (RuntimeElapsedSeconds). Peers are stamped with it
// (MarkPeerSeen, TryBeginPeerHandshake) and expire against it in Diagnostics,
// in ordinal order of player id; their recovery plans are queued in that order.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/foundation/text.hpp"
#include "core/server/commands/authority_command_processor.hpp"
#include "core/server/entry/authority_ephemeral_state_registry.hpp"
#include "core/server/entry/server_playback_sinks.hpp"
#include "core/server/replication/authority_event_journal.hpp"
#include "core/server/replication/authority_peer_registry.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Server::Entry {

// A feature's recovery for a player who left or whose lease ran out.
class IAuthorityPeerExpiredHandler {
public:
    virtual ~IAuthorityPeerExpiredHandler() = default;
    // Every plan must be accepted; the state-changing ones become system plans.
    virtual std::vector<Commands::AuthorityCommandPlan> PlanPeerExpired(std::string_view playerId) = 0;
};

class AuthorityServerEntry final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    static constexpr std::string_view DefaultModuleId = "runtime.authority-server";
    // ServerInboxSeal, ServerFixedTick, ServerReplication and Diagnostics (568).
    static constexpr auto Phases = Foundation::Lifecycle::RuntimePhaseMask::ServerInboxSeal |
                                   Foundation::Lifecycle::RuntimePhaseMask::ServerFixedTick |
                                   Foundation::Lifecycle::RuntimePhaseMask::ServerReplication |
                                   Foundation::Lifecycle::RuntimePhaseMask::Diagnostics;
    static constexpr std::int32_t CommitWireBudgetUtf8Bytes = 4096;

    // Raises ArgumentOutOfRangeError naming "peerLeaseSeconds" for a lease that
    // is not positive and finite; the other bounds are checked by the parts.
    AuthorityServerEntry(std::optional<Commands::AuthorityCommandProcessorLimits> commandLimits, std::int32_t playerCap,
                         double peerLeaseSeconds, std::int32_t journalMaxCommits, std::int32_t journalMaxUtf8Bytes,
                         std::vector<std::string> dependencies = {},
                         std::int64_t journalMaxHeldBytes = Replication::AuthorityEventJournal::NoHeldBound);

    Commands::AuthorityCommandProcessor& Commands() noexcept { return _commands; }
    const Commands::AuthorityCommandProcessor& Commands() const noexcept { return _commands; }
    Replication::AuthorityPeerRegistry& Peers() noexcept { return _peers; }
    const Replication::AuthorityPeerRegistry& Peers() const noexcept { return _peers; }
    Replication::AuthorityEventJournal& Journal() noexcept { return _journal; }
    const Replication::AuthorityEventJournal& Journal() const noexcept { return _journal; }
    Snapshots::AuthoritySnapshotComposer& Snapshots() noexcept { return _snapshots; }
    const Snapshots::AuthoritySnapshotComposer& Snapshots() const noexcept { return _snapshots; }
    AuthorityEphemeralStateRegistry& Ephemeral() noexcept { return _ephemeral; }
    const AuthorityEphemeralStateRegistry& Ephemeral() const noexcept { return _ephemeral; }
    // Null until bound.
    const std::shared_ptr<Audio::IServerAudio>& Audio() const noexcept { return _audio; }
    const std::shared_ptr<VisualEffects::IServerVisualEffects>& VisualEffects() const noexcept { return _effects; }

    // Registrations, only before the module starts.
    void BindAudio(std::shared_ptr<Audio::IServerAudio> audio);
    void BindVisualEffects(std::shared_ptr<VisualEffects::IServerVisualEffects> effects);
    void RegisterPeerExpiredHandler(std::shared_ptr<IAuthorityPeerExpiredHandler> handler);

    // Only while the module is Running.
    void ActivateSession();
    void DeactivateSession() noexcept;

    // AuthorityFaulted and false while commands are not accepted; else the processor's intake.
    bool TryEnqueueCommand(const Commands::AuthorityCommandIngress& ingress,
                           Commands::AuthorityCommandRejection& rejection);
    // Queues the recovery plans of a departed player once until they have run.
    void QueuePeerTerminationRecovery(std::string_view playerId);

    // Stamps a known peer with the lease clock.
    void MarkPeerSeen(std::string_view playerId);
    // The registry's TryBeginHandshake, stamped with the lease clock.
    bool TryBeginPeerHandshake(std::string_view playerId, std::string_view clientInstanceId, bool leaseExempt,
                               std::string_view handshakeId, Replication::AuthorityPeerRefusal& refusal);

    double PeerLeaseSeconds() const noexcept { return _peerLeaseSeconds; }
    // The runtime time of the latest tick in any of the entry's phases; 0 before the first.
    double RuntimeElapsedSeconds() const noexcept { return _runtimeElapsedSeconds; }
    std::int64_t ServerTick() const noexcept { return _serverTick; }
    bool SessionActive() const noexcept { return _sessionActive; }
    bool AcceptingCommands() const noexcept { return _acceptingCommands; }
    // The players whose lease ran out in the last Diagnostics tick.
    const std::vector<std::string>& LastExpiredPlayers() const noexcept { return _lastExpiredPlayers; }
    // Set by the router when it must start a snapshot while system plans are queued.
    bool CheckpointDrainRequested() const noexcept { return _checkpointDrainRequested; }
    void SetCheckpointDrainRequested(bool requested) noexcept { _checkpointDrainRequested = requested; }

protected:
    Foundation::Threading::Task<void> OnInitializeAsync(Foundation::Threading::CancellationToken token) override;
    Foundation::Threading::Task<void> OnStartAsync(Foundation::Threading::CancellationToken token) override;
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnStop(Foundation::Lifecycle::RuntimeStopReason reason) override;
    void OnDispose() override;

private:
    void RunFixedTick();
    void RunCheckpointDrain();
    void ExpireLeases(double nowSeconds);
    void EndSession() noexcept;

    double _peerLeaseSeconds;
    Replication::AuthorityPeerRegistry _peers;
    Replication::AuthorityEventJournal _journal;
    Commands::AuthorityCommandProcessor _commands;
    Snapshots::AuthoritySnapshotComposer _snapshots;
    AuthorityEphemeralStateRegistry _ephemeral;
    std::shared_ptr<Audio::IServerAudio> _audio;
    std::shared_ptr<VisualEffects::IServerVisualEffects> _effects;
    std::vector<std::shared_ptr<IAuthorityPeerExpiredHandler>> _peerExpiredHandlers;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> _queuedRecoveries;
    std::vector<std::string> _lastExpiredPlayers;
    double _runtimeElapsedSeconds = 0.0;
    std::int64_t _serverTick = 0;
    bool _acceptingCommands = false;
    bool _registrationsFrozen = false;
    bool _sessionActive = false;
    bool _checkpointDrainRequested = false;
};

}  // namespace Quorvane::Pellowick::Server::Entry
