/*
 * Takes client commands into a bounded queue, runs them in order on the server tick and leaves
 * their answers and commits in outboxes for the caller to drain. A command goes through
 * TryEnqueue, SealInbox and ProcessSealed, which runs waiting system plans first. Each command
 * taken passes a chain of checks, and a refusal before its commit action leaves the revision
 * unchanged. Byte counters move together with their queues, and room for a largest commit and
 * result is required before work is taken. A failure after state may have changed sets a fault
 * that stops further intake and processing.
 */
#include "core/server/commands/authority_command_processor.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Server::Commands {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::ArgumentOutOfRangeError;
using Foundation::InvalidOperationError;
namespace Text = Foundation::Text;

using Reasons = AuthorityCommandRejectionReasons;

// Clears the processing flag however a pass ends.
class ProcessingScope {
public:
    explicit ProcessingScope(bool& processing) noexcept : _processing(processing) { _processing = true; }
    ~ProcessingScope() { _processing = false; }
    // A copy would clear the flag when it was destroyed, while the pass was still running.
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

private:
    bool& _processing;
};

}  // namespace

// Multiplying one hash before the XOR makes the result depend on which field holds which text.
// With a plain XOR, player "a" with instance "b" would collide with player "b" with instance "a".
std::size_t ClientStreamKeyHash::operator()(const ClientStreamKey& key) const noexcept {
    const std::hash<std::string_view> text;
    return text(key.PlayerId) * 397 ^ text(key.ClientInstanceId);
}

AuthorityCommandProcessor::AuthorityCommandProcessor(Replication::AuthorityPeerRegistry& peers,
                                                     Replication::AuthorityEventJournal& journal,
                                                     std::optional<AuthorityCommandProcessorLimits> limits,
                                                     std::shared_ptr<const Protocol::IWireCodec> codec,
                                                     std::int32_t commitWireBudgetUtf8Bytes)
    : _peers(peers),
      _journal(journal),
      _limits(limits.value_or(AuthorityCommandProcessorLimits())),
      _codec(codec ? std::move(codec) : std::make_shared<const Protocol::JsonWireCodec>()),
      _commitWireBudget(commitWireBudgetUtf8Bytes),
      _wireBudgetProbe(ConservativeSessionIdProbeCharacters, 's') {
    // Both ends are allowed: 1 and 4096 pass, 0 and 4097 are refused.
    if (commitWireBudgetUtf8Bytes < 1 ||
        commitWireBudgetUtf8Bytes > Protocol::WireProtocol::TransportHardMaxUtf8Bytes) {
        throw ArgumentOutOfRangeError("commitWireBudgetUtf8Bytes", commitWireBudgetUtf8Bytes,
                                      "The commit wire budget must lie between 1 and 4096 bytes.");
    }
}

void AuthorityCommandProcessor::RegisterHandler(std::shared_ptr<IAuthorityCommandHandler> handler) {
    if (!handler) {
        throw ArgumentNullError("handler");
    }
    // Checked before the handler is asked for its id, so after the freeze even a duplicate is
    // reported as frozen.
    if (_registrationsFrozen) {
        throw InvalidOperationError("Command handler registrations are frozen.");
    }
    // The id is read once and becomes the map key; lookups use this value and do not ask the
    // handler again.
    const auto typeId = handler->CommandTypeId();
    if (typeId == 0) {
        throw ArgumentError("Command type id zero is reserved.", "handler");
    }
    // One handler per type id: a second registration is an error and does not replace the first.
    if (_handlers.contains(typeId)) {
        throw InvalidOperationError("Command type id " + std::to_string(typeId) + " is already registered.");
    }
    _handlers.emplace(typeId, std::move(handler));
}

// Checks run from fault to envelope to space, so a malformed command is reported as such even when
// the queue is full. A command refused here is not cached and uses up no sequence number; the
// caller learns the cause from the output argument alone.
bool AuthorityCommandProcessor::TryEnqueue(const AuthorityCommandIngress& ingress,
                                           AuthorityCommandRejection& rejection) {
    rejection = AuthorityCommandRejection::None;
    if (_isFaulted) {
        rejection = AuthorityCommandRejection::AuthorityFaulted;
        return false;
    }
    const auto& command = ingress.Command;
    // Every answer repeats the client instance id, so it must be a bounded wire id.
    if (Text::IsNullOrWhiteSpace(ingress.TrustedSenderPlayerId) || Text::IsNullOrWhiteSpace(command.ClientInstanceId) ||
        !Protocol::EphemeralBatchProtocol::IsValidEntityId(command.ClientInstanceId) || command.CommandSequence == 0 ||
        command.CommandTypeId == 0 || command.CommandSchemaVersion == 0) {
        rejection = AuthorityCommandRejection::InvalidEnvelope;
        return false;
    }
    const auto payloadBytes = static_cast<std::int64_t>(command.Payload.size());
    // The payload is compared with the space left, in 64 bits, so a huge size cannot wrap. With a
    // limit of 524288 and 524000 bytes queued, 288 bytes fit and 289 do not. An empty payload
    // costs no bytes but still takes a place.
    if (QueuedCommandCount() >= _limits.MaxQueuedCommands() ||
        payloadBytes > static_cast<std::int64_t>(_limits.MaxQueuedUtf8Bytes()) - _queuedBytes) {
        rejection = AuthorityCommandRejection::QueueFull;
        return false;
    }
    // The size is stored with the command so that exactly this amount is given back when it is
    // taken. It fits 32 bits because the check above bounds it by a 32-bit limit.
    _pending.push_back(QueuedCommand{ingress, static_cast<std::int32_t>(payloadBytes)});
    _queuedBytes += static_cast<std::int32_t>(payloadBytes);
    return true;
}

void AuthorityCommandProcessor::SealInbox() {
    if (_pending.empty()) {
        return;
    }
    // A stable sort keeps commands with equal ReceiveOrder in the order they were enqueued. Only
    // this batch is sorted: if 4 and 9 are already sealed, a 7 sealed now runs after the 9.
    std::stable_sort(_pending.begin(), _pending.end(), [](const QueuedCommand& a, const QueuedCommand& b) {
        return a.Ingress.ReceiveOrder < b.Ingress.ReceiveOrder;
    });
    for (auto& command : _pending) {
        _sealed.push_back(std::move(command));
    }
    // The byte count stays as it is, because sealed commands still count as queued.
    _pending.clear();
}

std::int32_t AuthorityCommandProcessor::ProcessSealed(std::int64_t serverTick, bool processClientCommands) {
    // Tested before the fault flag, so a negative tick raises an error even on a faulted
    // processor.
    if (serverTick < 0) {
        throw ArgumentOutOfRangeError("serverTick", serverTick, "The server tick cannot be negative.");
    }
    if (_isFaulted) {
        return 0;
    }
    // Handlers, augmenters and commit actions run inside a pass; a nested call from one of them
    // would take commands while another is half done.
    if (_processing) {
        throw InvalidOperationError("Authority processing cannot be reentered.");
    }
    ProcessingScope scope(_processing);

    std::int32_t handled = 0;
    // System plans have no limit per tick: the loop goes on until the queue is empty, a plan
    // faults the processor or the outboxes lack room.
    while (!_systemPlans.empty() && !_isFaulted && HasPublicationCapacity()) {
        // The plan leaves the queue and its bytes are released before it runs, so a plan that
        // fails is not tried again.
        QueuedSystemPlan plan = std::move(_systemPlans.front());
        _systemPlans.pop_front();
        _systemPlanBytes -= plan.PayloadUtf8Bytes;
        ExecuteSystemPlan(plan, serverTick);
        ++handled;
    }

    // A requested capture holds client commands back in their queue, while the system plans above
    // have still been run.
    if (!processClientCommands || _persistenceCaptureRequested) {
        return handled;
    }
    // The number of places is fixed before the loop, so commands sealed during the pass wait for a
    // later one.
    const auto places = std::min<std::size_t>(static_cast<std::size_t>(_limits.MaxCommandsPerTick()), _sealed.size());
    std::unordered_map<std::string, std::int32_t> perSender;
    for (std::size_t taken = 0; taken < places; ++taken) {
        // Tested again before each command, since the one before may have faulted the processor,
        // queued a system plan, filled an outbox or requested a capture. Commands not taken stay
        // sealed in order.
        if (_sealed.empty() || _isFaulted || !_systemPlans.empty() || !HasPublicationCapacity() ||
            _persistenceCaptureRequested) {
            break;
        }
        const QueuedCommand command = std::move(_sealed.front());
        _sealed.pop_front();
        _queuedBytes -= command.PayloadUtf8Bytes;
        // Counted per player over all its client instances, and afresh in each pass. Commands
        // refused later, such as repeats, count as well.
        auto& count = perSender[command.Ingress.TrustedSenderPlayerId];
        // With a limit of 16, a player's 17th command in a pass is still taken and uses one of the
        // pass's places, but is marked for refusal. Leaving it queued would block the commands of
        // others behind it.
        const bool rateLimited = count >= _limits.MaxCommandsPerPlayerPerTick();
        if (!rateLimited) {
            ++count;
        }
        ProcessClientCommand(command, serverTick, rateLimited);
        ++handled;
    }
    return handled;
}

// Queues one result on every path that returns, which is what the capacity test before each
// command relies on. The order of the checks decides what is remembered: readiness comes before
// the window, so a command that is not ready uses up no sequence, while later refusals do and are
// cached.
void AuthorityCommandProcessor::ProcessClientCommand(const QueuedCommand& queued, std::int64_t serverTick,
                                                     bool rateLimited) {
    const auto& ingress = queued.Ingress;
    const auto& command = ingress.Command;
    const AuthorityCommandKey key{ingress.TrustedSenderPlayerId, command.ClientInstanceId, command.CommandSequence};

    if (!_peers.IsReady(key.TrustedSenderPlayerId, key.ClientInstanceId)) {
        // Sent, not cached: a repeat meets this check again before the cache, and once the stream is Ready its
        // window decides. Cached, it would keep records for client instances that are not Ready (a departed
        // player's queued commands, any instance id a peer names) and replace the answer of a command already run.
        QueueResult(key.TrustedSenderPlayerId,
                    RejectedResult(key, AuthorityCommandRejection::PlayerNotReady, Reasons::PlayerNotReady));
        return;
    }
    // A local copy, because ForgetStreams receives views of these strings while it erases map
    // entries.
    const ClientStreamKey stream{key.TrustedSenderPlayerId, key.ClientInstanceId};
    auto [entry, created] = _sequenceWindows.try_emplace(stream);
    if (created) {
        // The player is Ready under this instance alone: the streams of its earlier instances are dead.
        ForgetStreams(stream.PlayerId, stream.ClientInstanceId);
    }
    // The reference survives the erasing above: removing entries from an unordered_map invalidates
    // only the removed ones, and this stream is the one kept.
    auto& window = entry->second;
    // Observing also marks the sequence as used, so a command rate limited below is not run when
    // repeated; it gets its cached RateLimited answer again.
    if (window.Observe(key.CommandSequence) != CommandSequenceObservation::Accepted) {
        const auto cached = _cachedResults.find(key);
        if (cached != _cachedResults.end()) {
            // The answer is repeated as first given, including its revisions: a command that
            // produced revision 8 still reports 8 after the authority has reached 12.
            QueueResult(key.TrustedSenderPlayerId, cached->second);
        } else {
            AnswerRejected(key, AuthorityCommandRejection::InvalidEnvelope, Reasons::OutsideReplayWindow);
        }
        return;
    }
    if (rateLimited) {
        AnswerRejected(key, AuthorityCommandRejection::RateLimited, Reasons::RateLimited);
        return;
    }
    const auto handler = _handlers.find(command.CommandTypeId);
    if (handler == _handlers.end()) {
        AnswerRejected(key, AuthorityCommandRejection::UnknownCommandType, Reasons::UnknownCommandType);
        return;
    }
    if (handler->second->SchemaVersion() != command.CommandSchemaVersion) {
        AnswerRejected(key, AuthorityCommandRejection::UnsupportedSchema, Reasons::UnsupportedSchema);
        return;
    }

    const AuthorityCommandContext context{key, command.AppliedRevision, _revision, serverTick,
                                          ingress.ReceivedAtSeconds};
    // Optional because a plan has no default state; it can only come from a factory.
    std::optional<AuthorityCommandPlan> plan;
    try {
        plan = handler->second->Plan(context, command.Payload);
        // Only accepted plans are augmented. The augmenter may return a refusal, which is why
        // acceptance is tested again below.
        if (plan->Accepted() && _planAugmenter) {
            plan = _planAugmenter(std::move(*plan));
        }
    } catch (...) {
        // Planning changes no state by contract, so an error here refuses one command and does not
        // fault the processor.
        AnswerRejected(key, AuthorityCommandRejection::HandlerFailure, StableHandlerFailureReason);
        return;
    }
    if (!plan->Accepted()) {
        AnswerRejected(key, plan->Rejection(), plan->Detail());
        return;
    }

    Protocol::CommitMessage commit;
    // Must be tested before TakeEvents, which leaves the plan's event list empty.
    if (!plan->Events().empty()) {  // a plan without events makes no commit
        commit.CauseClientInstanceId = key.ClientInstanceId;
        commit.CauseCommandSequence = key.CommandSequence;
    }
    // Prepared and measured before the action runs, because a commit found too large afterwards
    // could not be undone.
    auto preparation = PrepareCommit(serverTick, plan->TakeEvents(), commit);
    if (!preparation.Succeeded()) {
        AnswerRejected(key, preparation.Rejection, preparation.Reason);
        return;
    }
    try {
        // Runs for plans without events too; this is where a preparation does its work.
        plan->Commit()();
    } catch (const AuthorityStalePlanError&) {
        // Raised before anything changed: a refusal like any other, at the unchanged revision.
        AnswerRejected(key, AuthorityCommandRejection::Conflict, StableStalePlanReason);
        return;
    } catch (...) {
        // The action may have stopped halfway, so the state can no longer be relied on. The fault
        // is recorded first, so it stands even if queueing the answer raises an error.
        Fault(std::current_exception());
        AnswerRejected(key, AuthorityCommandRejection::AuthorityFaulted, Reasons::CommitFailed);
        return;
    }
    // Stays the current revision when nothing is published.
    std::int64_t resultingRevision = _revision;
    if (preparation.Publishes) {
        try {
            // Read before the commit is moved away, and recorded as the last client revision only
            // once publishing has succeeded.
            const auto revision = commit.Revision;
            PublishCommit(std::move(commit), std::move(preparation.Payload), preparation.PayloadUtf8Bytes);
            _lastClientCommandCommitRevision = revision;
            resultingRevision = revision;
        } catch (...) {
            // The action has already changed the state but its commit did not go out, so peers
            // could no longer follow the authority.
            Fault(std::current_exception());
            AnswerRejected(key, AuthorityCommandRejection::AuthorityFaulted, Reasons::PublicationFailed);
            return;
        }
    }

    Protocol::CommandResultMessage result;
    result.ClientInstanceId = key.ClientInstanceId;
    result.CommandSequence = key.CommandSequence;
    result.Status = Protocol::CommandResultStatus::Accepted;
    result.ResultingRevision = resultingRevision;
    result.CurrentRevision = _revision;
    result.ReasonCode = 0;
    result.Reason = plan->Detail();
    CacheAndSend(key, std::move(result));
}

// Caches the refusal, so a repeat gets the same answer. A player who is not ready is answered
// through RejectedResult and QueueResult instead, which leaves the cache alone.
void AuthorityCommandProcessor::AnswerRejected(const AuthorityCommandKey& key, AuthorityCommandRejection rejection,
                                               std::string_view reason) {
    CacheAndSend(key, RejectedResult(key, rejection, reason));
}

Protocol::CommandResultMessage AuthorityCommandProcessor::RejectedResult(const AuthorityCommandKey& key,
                                                                         AuthorityCommandRejection rejection,
                                                                         std::string_view reason) const {
    Protocol::CommandResultMessage result;
    result.ClientInstanceId = key.ClientInstanceId;
    result.CommandSequence = key.CommandSequence;
    result.Status = Protocol::CommandResultStatus::Rejected;
    // A refusal spends no revision, so both fields carry the current one.
    result.ResultingRevision = _revision;
    result.CurrentRevision = _revision;
    result.ReasonCode = static_cast<std::uint16_t>(rejection);
    result.Reason = std::string(reason);
    return result;
}

void AuthorityCommandProcessor::CacheAndSend(const AuthorityCommandKey& key, Protocol::CommandResultMessage result) {
    // Cut before caching, so the stored and the sent answers agree. 128 UTF-16 units take at most
    // 384 bytes of UTF-8 before escaping, which helps keep a result within its 2048 bytes.
    if (Text::Utf16Length(result.Reason) > MaxResultReasonCharacters) {
        result.Reason = std::string(Text::TruncateUtf16(result.Reason, MaxResultReasonCharacters));
    }
    auto& order = _cachedResultOrder[ClientStreamKey{key.TrustedSenderPlayerId, key.ClientInstanceId}];
    const auto [cached, inserted] = _cachedResults.insert_or_assign(key, result);
    // A replaced answer keeps its old place. Listing a key twice would let the first entry evict
    // an answer that the second still names.
    if (inserted) {
        order.push_back(key);
    }
    // Drops the oldest answers of this stream only: with a limit of 128, the 129th pushes out the
    // first.
    while (order.size() > static_cast<std::size_t>(_limits.CachedResultsPerClient())) {
        _cachedResults.erase(order.front());
        order.pop_front();
    }
    QueueResult(key.TrustedSenderPlayerId, std::move(result));
}

void AuthorityCommandProcessor::QueueResult(const std::string& playerId, Protocol::CommandResultMessage result) {
    const auto bytes = static_cast<std::int64_t>(_codec->EncodePayload(result).size());
    // ProcessSealed checks for room before it takes a command, so reaching this limit means the
    // reservation was broken. It is raised as an error instead of losing the answer silently.
    if (bytes > MaxResultUtf8Bytes || PublishedResultCount() >= _limits.MaxPublishedResults() ||
        static_cast<std::int64_t>(_limits.MaxPublishedUtf8Bytes()) - _publishedResultBytes < bytes) {
        throw InvalidOperationError("Command result exceeded its reserved publication capacity.");
    }
    _resultOutbox.push_back(
        PublishedResult{AuthorityCommandResultDispatch{playerId, std::move(result)}, static_cast<std::int32_t>(bytes)});
    _publishedResultBytes += static_cast<std::int32_t>(bytes);
}

// Nothing here clears the flag again. Enqueueing is then refused and passes return 0, but results
// and commits already in the outboxes can still be drained.
void AuthorityCommandProcessor::Fault(std::exception_ptr error) noexcept {
    _isFaulted = true;
    _fatalException = std::move(error);
}

bool AuthorityCommandProcessor::TryDequeueResult(AuthorityCommandResultDispatch& dispatch) {
    if (_resultOutbox.empty()) {
        dispatch = {};
        return false;
    }
    dispatch = std::move(_resultOutbox.front().Dispatch);
    // Only the dispatch was moved out; the entry's size is still valid and must be read before the
    // entry is removed.
    _publishedResultBytes -= _resultOutbox.front().Utf8Bytes;
    _resultOutbox.pop_front();
    return true;
}

bool AuthorityCommandProcessor::TryDequeueCommit(Protocol::CommitMessage& commit) {
    std::string payload;
    return TryDequeueCommit(commit, payload);
}

bool AuthorityCommandProcessor::TryDequeueCommit(Protocol::CommitMessage& commit, std::string& payload) {
    if (_commitOutbox.empty()) {
        commit = {};
        payload.clear();
        return false;
    }
    commit = std::move(_commitOutbox.front().Commit);
    payload = std::move(_commitOutbox.front().Payload);
    _publishedCommitBytes -= _commitOutbox.front().Utf8Bytes;
    _commitOutbox.pop_front();
    return true;
}

// Commands of the player already in the queue are not removed; they keep their places and bytes
// until a pass takes them.
void AuthorityCommandProcessor::RemovePlayer(std::string_view trustedPlayerId) {
    if (trustedPlayerId.empty()) {
        return;
    }
    ForgetStreams(trustedPlayerId, std::nullopt);
    _peers.Remove(trustedPlayerId);
}

void AuthorityCommandProcessor::ForgetStreams(std::string_view playerId, std::optional<std::string_view> kept) {
    const auto forgotten = [&](const ClientStreamKey& stream) {
        // An empty optional compares unequal to every string, so without a kept instance all
        // streams of the player match.
        return stream.PlayerId == playerId && stream.ClientInstanceId != kept;
    };
    std::erase_if(_sequenceWindows, [&](const auto& entry) { return forgotten(entry.first); });
    // Answers are stored per command, so the stream's order list is the way to find them; they
    // must go before the list does.
    std::erase_if(_cachedResultOrder, [&](const auto& entry) {
        if (!forgotten(entry.first)) {
            return false;
        }
        for (const auto& key : entry.second) {
            _cachedResults.erase(key);
        }
        return true;
    });
}

// Counts streams found in either map once: two windows and three order lists, two of them for the
// same streams, make three.
std::int32_t AuthorityCommandProcessor::ClientStreamCount() const noexcept {
    auto count = _sequenceWindows.size();
    for (const auto& [stream, order] : _cachedResultOrder) {
        count += _sequenceWindows.contains(stream) ? 0 : 1;
    }
    return static_cast<std::int32_t>(count);
}

std::int32_t AuthorityCommandProcessor::QueuedCommandCount() const noexcept {
    return static_cast<std::int32_t>(_pending.size() + _sealed.size());
}

// Commits and results are each measured against the full byte budget, not against a shared one.
// "More than the maximum less one" means at least the maximum: with a budget of 4194304, results
// may hold up to 4192256 bytes and still leave room for 2048.
bool AuthorityCommandProcessor::HasPublicationCapacity() const noexcept {
    const std::int32_t budget = _limits.MaxPublishedUtf8Bytes();
    return PublishedCommitCount() < _limits.MaxPublishedCommits() &&
           budget - _publishedCommitBytes > Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes - 1 &&
           PublishedResultCount() < _limits.MaxPublishedResults() &&
           budget - _publishedResultBytes > MaxResultUtf8Bytes - 1;
}

// The floors of 64 plans and 4194304 bytes also apply to the configured limits: a processor set up
// for 63 system plans answers false even when idle.
bool AuthorityCommandProcessor::CanAdvanceSystemSimulation() const noexcept {
    constexpr std::int32_t MinimumSystemPlans = 64;
    constexpr std::int32_t MinimumFreeSystemPlanBytes = 4194304;
    return !_isFaulted && _systemPlans.empty() && HasPublicationCapacity() &&
           _limits.MaxSystemPlans() >= MinimumSystemPlans &&
           _limits.MaxSystemPlanUtf8Bytes() - _systemPlanBytes >= MinimumFreeSystemPlanBytes;
}

// Zero or negative needs are answered false. The floors above still apply, so a request for 10
// plans also needs a limit of 64, while one for 100 needs a limit of at least 100.
bool AuthorityCommandProcessor::HasSystemSimulationCapacity(std::int32_t requiredPlans,
                                                            std::int32_t requiredUtf8Bytes) const noexcept {
    return requiredPlans > 0 && requiredUtf8Bytes > 0 && CanAdvanceSystemSimulation() &&
           _limits.MaxSystemPlans() >= requiredPlans &&
           _limits.MaxSystemPlanUtf8Bytes() - _systemPlanBytes >= requiredUtf8Bytes;
}

// The outboxes are not looked at: commits and results may still be waiting to be drained.
bool AuthorityCommandProcessor::IsAtCheckpointBoundary() const noexcept {
    return !_isFaulted && !_processing && QueuedCommandCount() == 0 && _systemPlans.empty();
}

// Queued client commands are tolerated once a capture is requested, because ProcessSealed then
// stops taking them; without that, steady traffic could put the boundary off without end.
bool AuthorityCommandProcessor::IsAtPersistenceBoundary() const noexcept {
    return !_isFaulted && !_processing && _systemPlans.empty() &&
           (_persistenceCaptureRequested || QueuedCommandCount() == 0);
}

}  // namespace Quorvane::Pellowick::Server::Commands
