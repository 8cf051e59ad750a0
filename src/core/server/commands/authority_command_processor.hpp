#pragma once

// The host's single point of change for the authoritative state.
//
// Client commands enter a bounded inbox (TryEnqueue), are sealed once per
// frame (SealInbox) and run on the authority's fixed tick (ProcessSealed):
// queued system plans first, then at most MaxCommandsPerTick sealed commands,
// MaxCommandsPerPlayerPerTick of them per sender before rate limiting. Each
// accepted plan becomes a commit that is measured in its worst-case envelope
// before anything changes, then the plan's commit action runs, the commit is
// journalled and published, and the revision rises by exactly one. Every
// answer is cached per client stream so a repeated command gets the same
// result. A commit action that raises AuthorityStalePlanError refuses its plan
// (a command is answered Conflict, a system plan is dropped and reported
// through StaleSystemPlanDropped): no revision is spent, nothing is published.
// Any other failing commit action or publication, or a system plan that cannot
// be enriched or prepared, faults the processor for good.
//
// Runtime thread only; no locks.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/server/commands/authority_command_model.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/commands/authority_command_processor_limits.hpp"
#include "core/server/commands/command_sequence_window.hpp"
#include "core/server/replication/authority_event_journal.hpp"
#include "core/server/replication/authority_peer_registry.hpp"

namespace Quorvane::Pellowick::Server::Commands {

// One client's command stream: a player and one client instance of it.
struct ClientStreamKey {
    std::string PlayerId;
    std::string ClientInstanceId;

    friend bool operator==(const ClientStreamKey&, const ClientStreamKey&) = default;
};

struct ClientStreamKeyHash {
    std::size_t operator()(const ClientStreamKey& key) const noexcept;
};

// A system plan dropped because its commit action found it stale.
struct AuthorityStaleSystemPlan {
    std::string StableCauseId;
    std::uint64_t Sequence = 0;  // the plan's place among the system plans
    std::int64_t ServerTick = 0;
    std::int64_t Revision = 0;  // unchanged by the drop
    std::string Message;        // the commit action's message
};

class AuthorityCommandProcessor {
public:
    static constexpr std::int32_t ConservativeSessionIdProbeCharacters = 128;
    static constexpr std::int32_t MaxResultUtf8Bytes = 2048;
    static constexpr std::size_t MaxResultReasonCharacters = 128;
    static constexpr std::size_t MaxStableCauseIdCharacters = 128;
    static constexpr std::string_view SystemSenderId = "@authority";

    static constexpr std::string_view StableHandlerFailureReason = AuthorityCommandRejectionReasons::HandlerFailure;
    static constexpr std::string_view StableInvalidCommitReason = AuthorityCommandRejectionReasons::InvalidCommit;
    static constexpr std::string_view StableCommitTooLargeReason =
        AuthorityCommandRejectionReasons::CommitWireBudgetExceeded;
    static constexpr std::string_view StableStalePlanReason = AuthorityCommandRejectionReasons::StalePlan;

    // Applied to every accepted client plan and every system plan just before
    // commit preparation; returns the plan to commit instead. The plan is handed
    // over: an augmenter that changes nothing returns it as it came, uncopied.
    using PlanAugmenterFunction = std::function<AuthorityCommandPlan(AuthorityCommandPlan)>;

    // The peers and the journal are shared, not owned, and must outlive the
    // processor. Without limits the defaults apply; without a codec a
    // JsonWireCodec (4,096 bytes, depth 32). Raises ArgumentOutOfRangeError
    // naming "commitWireBudgetUtf8Bytes" outside 1 to 4,096.
    AuthorityCommandProcessor(Replication::AuthorityPeerRegistry& peers, Replication::AuthorityEventJournal& journal,
                              std::optional<AuthorityCommandProcessorLimits> limits = std::nullopt,
                              std::shared_ptr<const Protocol::IWireCodec> codec = nullptr,
                              std::int32_t commitWireBudgetUtf8Bytes = Protocol::WireProtocol::DefaultSafeMaxUtf8Bytes);
    AuthorityCommandProcessor(const AuthorityCommandProcessor&) = delete;
    AuthorityCommandProcessor& operator=(const AuthorityCommandProcessor&) = delete;

    void RegisterHandler(std::shared_ptr<IAuthorityCommandHandler> handler);
    void FreezeRegistrations() noexcept { _registrationsFrozen = true; }

    // Intake of one client command. False with the refusal when faulted
    // (AuthorityFaulted), when the envelope is unusable (InvalidEnvelope: blank
    // sender, a client instance id that is blank or breaks the entity-id rule,
    // sequence 0, command type or schema 0) or when the inbox is full (QueueFull).
    bool TryEnqueue(const AuthorityCommandIngress& ingress, AuthorityCommandRejection& rejection);
    // Moves the commands received so far, in ascending ReceiveOrder, behind the sealed ones.
    void SealInbox();
    // One pass; returns the number of system plans and client commands handled.
    std::int32_t ProcessSealed(std::int64_t serverTick, bool processClientCommands);
    // Admits a server-originated, accepted, state-changing plan under a stable cause id. The plan is kept as
    // given (its action shared, not copied): pass a temporary to hand its events over too.
    void EnqueueSystemPlan(std::string_view stableCauseId, AuthorityCommandPlan plan);

    // Drain the outboxes oldest first; false and a reset output when empty.
    bool TryDequeueResult(AuthorityCommandResultDispatch& dispatch);
    bool TryDequeueCommit(Protocol::CommitMessage& commit);
    // The same, with the commit's payload text (the codec's EncodePayload of it) as measured when it was prepared.
    bool TryDequeueCommit(Protocol::CommitMessage& commit, std::string& payload);

    // Forgets every client stream of the player and removes its peer.
    void RemovePlayer(std::string_view trustedPlayerId);

    // The client streams remembered (a sequence window or cached answers) and the answers cached over all of
    // them. A stream is remembered from its first command while Ready (a PlayerNotReady answer is sent, never
    // cached) until its player is removed or becomes Ready under another client instance, so a player keeps one.
    std::int32_t ClientStreamCount() const noexcept;
    std::int32_t CachedResultCount() const noexcept { return static_cast<std::int32_t>(_cachedResults.size()); }

    std::int32_t QueuedCommandCount() const noexcept;
    std::int32_t QueuedUtf8Bytes() const noexcept { return _queuedBytes; }
    std::int32_t QueuedSystemPlanCount() const noexcept { return static_cast<std::int32_t>(_systemPlans.size()); }
    std::int32_t QueuedSystemPlanUtf8Bytes() const noexcept { return _systemPlanBytes; }
    std::int32_t PublishedCommitCount() const noexcept { return static_cast<std::int32_t>(_commitOutbox.size()); }
    std::int32_t PublishedCommitUtf8Bytes() const noexcept { return _publishedCommitBytes; }
    std::int32_t PublishedResultCount() const noexcept { return static_cast<std::int32_t>(_resultOutbox.size()); }
    std::int32_t PublishedResultUtf8Bytes() const noexcept { return _publishedResultBytes; }

    // Room for one more largest commit and one more largest result.
    bool HasPublicationCapacity() const noexcept;
    bool CanAdvanceSystemSimulation() const noexcept;
    bool HasSystemSimulationCapacity(std::int32_t requiredPlans, std::int32_t requiredUtf8Bytes) const noexcept;
    // Not faulted, not processing, nothing queued.
    bool IsAtCheckpointBoundary() const noexcept;
    // Not faulted, not processing, no system plan queued, and either a capture
    // is requested or no client command is queued.
    bool IsAtPersistenceBoundary() const noexcept;

    const AuthorityCommandProcessorLimits& Limits() const noexcept { return _limits; }
    std::int32_t CommitWireBudgetUtf8Bytes() const noexcept { return _commitWireBudget; }
    std::int64_t Revision() const noexcept { return _revision; }
    std::int64_t LastClientCommandCommitRevision() const noexcept { return _lastClientCommandCommitRevision; }
    bool IsFaulted() const noexcept { return _isFaulted; }
    const std::exception_ptr& FatalException() const noexcept { return _fatalException; }

    // The log of stale system plans: raised once for each one dropped, during ProcessSealed. A listener's
    // error is swallowed; it never faults the processor.
    Foundation::Event<const AuthorityStaleSystemPlan&>& StaleSystemPlanDropped() noexcept { return _staleSystemPlan; }
    std::int64_t DroppedStaleSystemPlanCount() const noexcept { return _droppedStaleSystemPlans; }

    bool PersistenceCaptureRequested() const noexcept { return _persistenceCaptureRequested; }
    void SetPersistenceCaptureRequested(bool requested) noexcept { _persistenceCaptureRequested = requested; }
    const PlanAugmenterFunction& PlanAugmenter() const noexcept { return _planAugmenter; }
    void SetPlanAugmenter(PlanAugmenterFunction augmenter) { _planAugmenter = std::move(augmenter); }

private:
    struct QueuedCommand {
        AuthorityCommandIngress Ingress;
        std::int32_t PayloadUtf8Bytes = 0;
    };
    struct QueuedSystemPlan {
        std::int32_t PayloadUtf8Bytes = 0;
        std::string StableCauseId;
        std::uint64_t Sequence = 0;
        AuthorityCommandPlan Plan;
    };
    struct PublishedCommit {
        Protocol::CommitMessage Commit;
        std::string Payload;  // the commit's payload text
        std::int32_t Utf8Bytes = 0;
    };
    struct PublishedResult {
        AuthorityCommandResultDispatch Dispatch;
        std::int32_t Utf8Bytes = 0;
    };
    // Outcome of commit preparation; nothing is published for a plan without events.
    struct CommitPreparation {
        AuthorityCommandRejection Rejection = AuthorityCommandRejection::None;
        std::string_view Reason;
        bool Publishes = false;  // the commit is complete and measured, to be published
        std::string Payload;     // the commit's payload text, as measured
        std::int32_t PayloadUtf8Bytes = 0;
        // The probe envelope's bytes: its plain text's when that passes the budget (the sent text is never
        // longer), else its encoded text's.
        std::int32_t WireUtf8Bytes = 0;

        bool Succeeded() const noexcept { return Rejection == AuthorityCommandRejection::None; }
    };

    void ProcessClientCommand(const QueuedCommand& queued, std::int64_t serverTick, bool rateLimited);
    // The plan is the caller's: its cause id and events move into the commit.
    void ExecuteSystemPlan(QueuedSystemPlan& queued, std::int64_t serverTick);
    // Completes `commit`, whose cause id and sequence the caller has written, as the commit of `events`, which it
    // takes (their payloads move into the commit's records). A refused commit keeps its cause.
    CommitPreparation PrepareCommit(std::int64_t serverTick, std::vector<Protocol::DomainEventRecord> events,
                                    Protocol::CommitMessage& commit) const;
    void PrepareCommitUnguarded(std::int64_t serverTick, std::vector<Protocol::DomainEventRecord>& events,
                                Protocol::CommitMessage& commit, CommitPreparation& preparation) const;
    void PublishCommit(Protocol::CommitMessage commit, std::string payload, std::int32_t payloadUtf8Bytes);

    void AnswerRejected(const AuthorityCommandKey& key, AuthorityCommandRejection rejection, std::string_view reason);
    Protocol::CommandResultMessage RejectedResult(const AuthorityCommandKey& key, AuthorityCommandRejection rejection,
                                                  std::string_view reason) const;
    // Forgets the player's client streams but the one of `kept` (none: every one).
    void ForgetStreams(std::string_view playerId, std::optional<std::string_view> kept);
    void CacheAndSend(const AuthorityCommandKey& key, Protocol::CommandResultMessage result);
    void QueueResult(const std::string& playerId, Protocol::CommandResultMessage result);
    void Fault(std::exception_ptr error) noexcept;
    void DropStaleSystemPlan(std::string_view stableCauseId, std::uint64_t sequence, std::int64_t serverTick,
                             const char* message) noexcept;

    Replication::AuthorityPeerRegistry& _peers;
    Replication::AuthorityEventJournal& _journal;
    AuthorityCommandProcessorLimits _limits;
    std::shared_ptr<const Protocol::IWireCodec> _codec;
    std::int32_t _commitWireBudget;
    std::string _wireBudgetProbe;
    // The probe envelope's bytes around its payload's JSON string; measured at the first commit.
    mutable std::int64_t _probeEnvelopeBytes = -1;

    std::map<std::uint16_t, std::shared_ptr<IAuthorityCommandHandler>> _handlers;
    std::vector<QueuedCommand> _pending;
    std::deque<QueuedCommand> _sealed;
    std::unordered_map<ClientStreamKey, CommandSequenceWindow, ClientStreamKeyHash> _sequenceWindows;
    std::unordered_map<AuthorityCommandKey, Protocol::CommandResultMessage, AuthorityCommandKeyHash> _cachedResults;
    std::unordered_map<ClientStreamKey, std::deque<AuthorityCommandKey>, ClientStreamKeyHash> _cachedResultOrder;
    std::deque<PublishedResult> _resultOutbox;
    std::deque<PublishedCommit> _commitOutbox;
    std::deque<QueuedSystemPlan> _systemPlans;

    std::int32_t _queuedBytes = 0;
    std::int32_t _publishedCommitBytes = 0;
    std::int32_t _publishedResultBytes = 0;
    std::int32_t _systemPlanBytes = 0;
    std::uint64_t _nextSystemSequence = 1;
    bool _registrationsFrozen = false;
    bool _processing = false;
    std::int64_t _revision = 0;
    std::int64_t _lastClientCommandCommitRevision = 0;
    bool _persistenceCaptureRequested = false;
    bool _isFaulted = false;
    std::exception_ptr _fatalException;
    PlanAugmenterFunction _planAugmenter;
    Foundation::Event<const AuthorityStaleSystemPlan&> _staleSystemPlan;
    std::int64_t _droppedStaleSystemPlans = 0;
};

}  // namespace Quorvane::Pellowick::Server::Commands
