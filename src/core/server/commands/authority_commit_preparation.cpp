// Commit preparation and publication, and the system plans of the command processor.

#include <limits>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/commit_fragments.hpp"
#include "core/server/commands/authority_command_processor.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Server::Commands {
namespace {

using Foundation::ArgumentError;
using Foundation::InvalidOperationError;
namespace Text = Foundation::Text;

// Turns a plan's domain events into one revisioned commit, for system plans queued by the server
// itself. PrepareCommit builds and measures the commit without moving _revision, then the plan's
// own commit action runs, and PublishCommit appends to the journal, advances _revision and fills
// the outbox. That order lets a refused or stale plan leave the revision as it was.
// EnqueueSystemPlan charges an estimated size against the queue's limits. ExecuteSystemPlan faults
// the processor on failure, except for a stale plan, which is counted and dropped.
constexpr std::string_view EnrichmentFailedReason = "An admitted authority transaction could not be enriched.";
constexpr std::int64_t SystemPlanOverheadBytes = 256;
// In decimal text these maxima take 10, 20 and 10 digits, the most their types can need, so a size
// measured with them is not exceeded by a smaller real value.
constexpr auto ProbeEpoch = std::numeric_limits<std::uint32_t>::max();
constexpr auto ProbeMessageId = std::numeric_limits<std::uint64_t>::max();
constexpr auto ProbeSyncGeneration = std::numeric_limits<std::uint32_t>::max();

// UTF-8 size of the event list as one JSON array of event records, each written into one reused buffer.
std::int64_t EventListUtf8Bytes(const Protocol::IWireCodec& codec,
                                const std::vector<Protocol::DomainEventRecord>& events) {
    // Keeps its capacity between calls; one buffer per thread means no lock is needed.
    thread_local std::string record;
    // Two brackets plus a comma between neighbours: three events give 2 + 2 = 4. The empty case is
    // split off because 0 - 1 would make the total 1 instead of 2.
    std::int64_t bytes = 2 + (events.empty() ? 0 : static_cast<std::int64_t>(events.size()) - 1);
    for (const auto& event : events) {
        codec.EncodePayloadInto(event, record);
        bytes += static_cast<std::int64_t>(record.size());
    }
    // Swapping with a temporary frees the memory, which clear() need not do, so one huge record
    // does not stay allocated for the life of the thread.
    if (record.capacity() > Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes) {
        std::string().swap(record);
    }
    return bytes;
}

}  // namespace

// Turns any exception from encoding, measuring or the journal check into an InvalidCommit refusal,
// so callers test only the result. Sizes measured before the exception stay in the preparation.
// The events come by value because their payloads are moved out.
AuthorityCommandProcessor::CommitPreparation AuthorityCommandProcessor::PrepareCommit(
    std::int64_t serverTick, std::vector<Protocol::DomainEventRecord> events, Protocol::CommitMessage& commit) const {
    CommitPreparation preparation;
    try {
        PrepareCommitUnguarded(serverTick, events, commit, preparation);
    } catch (...) {
        preparation.Rejection = AuthorityCommandRejection::InvalidCommit;
        preparation.Reason = StableInvalidCommitReason;
        preparation.Publishes = false;
    }
    return preparation;
}

void AuthorityCommandProcessor::PrepareCommitUnguarded(std::int64_t serverTick,
                                                       std::vector<Protocol::DomainEventRecord>& events,
                                                       Protocol::CommitMessage& commit,
                                                       CommitPreparation& preparation) const {
    const auto refuse = [&](AuthorityCommandRejection rejection, std::string_view reason) {
        preparation.Rejection = rejection;
        preparation.Reason = reason;
        preparation.Publishes = false;
    };
    // No events means nothing to encode and no revision to use up; the preparation keeps its
    // initial values.
    if (events.empty()) {
        return;
    }
    if (events.size() > static_cast<std::size_t>(_limits.MaxEventsPerCommit())) {
        return refuse(AuthorityCommandRejection::InvalidCommit, StableInvalidCommitReason);
    }
    commit.Events.clear();
    commit.Events.reserve(events.size());
    // Payloads are moved out one by one, so after a refusal at a later event the list can't be
    // used again.
    for (auto& event : events) {
        if (event.TypeId == 0 || event.SchemaVersion == 0) {
            return refuse(AuthorityCommandRejection::InvalidCommit, StableInvalidCommitReason);
        }
        // A null payload is written as empty text.
        commit.Events.emplace_back(Protocol::DomainEventRecord{
            event.TypeId, event.SchemaVersion, event.Payload ? std::move(*event.Payload) : std::string()});
    }
    // Adding 1 to the largest signed value would be undefined behaviour.
    if (_revision == std::numeric_limits<std::int64_t>::max()) {
        return refuse(AuthorityCommandRejection::InvalidCommit, StableInvalidCommitReason);
    }
    // Set before encoding, because the payload carries these fields. With _revision 41 the commit
    // goes from 41 to 42, while _revision itself moves only in PublishCommit.
    commit.PreviousRevision = _revision;
    commit.Revision = _revision + 1;
    commit.ServerTick = serverTick;

    std::string payload = _codec->EncodePayload(commit);
    const auto payloadBytes = _codec->GetUtf8ByteCount(payload);
    preparation.PayloadUtf8Bytes = payloadBytes;
    if (payloadBytes > Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes) {
        return refuse(AuthorityCommandRejection::CommitPayloadLimitExceeded,
                      AuthorityCommandRejectionReasons::CommitPayloadLimitExceeded);
    }

    // Measured with the largest session id, epoch and message id any real envelope can carry. The plain text
    // bounds the sent one (compressed only when shorter), so only a payload whose plain envelope passes the
    // budget is encoded, to learn its real size.
    const auto probe = [&](std::string probePayload) {
        return Protocol::WireEnvelope(_wireBudgetProbe, ProbeEpoch, ProbeMessageId, Protocol::WireMessageKind::Commit,
                                      Protocol::ProtocolTypeIds::Commit, 1, Protocol::WireFlags::None,
                                      std::move(probePayload));
    };
    // A negative value means not measured yet; later calls reuse the result. The quoted empty
    // payload is subtracted because the sum below adds the quoted size of the real one, and its
    // quotes would otherwise count twice.
    if (_probeEnvelopeBytes < 0) {
        _probeEnvelopeBytes = _codec->GetUtf8ByteCount(_codec->Encode(probe({}))) - _codec->GetQuotedUtf8ByteCount("");
    }
    // The quoted size is used, not payloadBytes, because the payload sits inside the envelope as a
    // string. The sum is 64-bit and is narrowed only once it is known to fit the budget.
    const std::int64_t plainBytes = _probeEnvelopeBytes + _codec->GetQuotedUtf8ByteCount(payload);
    preparation.WireUtf8Bytes = plainBytes <= _commitWireBudget
                                    ? static_cast<std::int32_t>(plainBytes)
                                    : _codec->GetUtf8ByteCount(_codec->Encode(probe(payload)));
    // Too large for one envelope is not yet a refusal: the fragmenter is run to learn whether the
    // payload can be split, and its fragments are thrown away. Only ArgumentError means it can't;
    // any other exception reaches PrepareCommit and becomes InvalidCommit.
    if (preparation.WireUtf8Bytes > _commitWireBudget) {
        try {
            (void)Protocol::CommitFragmenter::Create(payload, commit.Revision, ProbeSyncGeneration, *_codec,
                                                     _commitWireBudget, true);
        } catch (const ArgumentError&) {
            return refuse(AuthorityCommandRejection::CommitWireBudgetExceeded, StableCommitTooLargeReason);
        }
    }
    // Asked before the plan's action runs, so an objection from the journal comes while nothing
    // has changed yet.
    _journal.ValidateCanAppend(commit);
    preparation.Publishes = true;
    preparation.Payload = std::move(payload);
}

// The journal goes first: if Append raises, the revision and the outbox are still untouched. The
// byte count must be the one PrepareCommit measured for this payload, since it is added to the
// total without measuring again.
void AuthorityCommandProcessor::PublishCommit(Protocol::CommitMessage commit, std::string payload,
                                              std::int32_t payloadUtf8Bytes) {
    _journal.Append(commit);
    // Has to be read before the commit is moved into the outbox.
    _revision = commit.Revision;
    _commitOutbox.push_back(PublishedCommit{std::move(commit), std::move(payload), payloadUtf8Bytes});
    _publishedCommitBytes += payloadUtf8Bytes;
}

// Every check comes before the first change, so a raised error leaves the queue, the byte total
// and the sequence as they were.
void AuthorityCommandProcessor::EnqueueSystemPlan(std::string_view stableCauseId, AuthorityCommandPlan plan) {
    if (Text::IsNullOrWhiteSpace(stableCauseId)) {
        throw ArgumentError("A stable authority cause ID is required.", "stableCauseId");
    }
    if (Text::Utf16Length(stableCauseId) > MaxStableCauseIdCharacters) {
        throw ArgumentError("Authority cause IDs must be bounded.", "stableCauseId");
    }
    if (!plan.Accepted() || plan.Events().empty()) {
        throw ArgumentError("A system plan must be an accepted state-changing plan.", "plan");
    }
    if (_isFaulted) {
        throw InvalidOperationError("The authority command processor is faulted.");
    }
    // Sequence 0 is never given out: the unsigned counter reaches it by wrapping after its largest
    // value, and from then on every call raises.
    if (_nextSystemSequence == 0) {
        throw InvalidOperationError("Authority system transaction sequence is exhausted.");
    }
    // One event of 100 bytes with a 20-byte cause id is charged 2 + 100 + 20 + 256 = 378.
    const std::int64_t estimate = EventListUtf8Bytes(*_codec, plan.Events()) +
                                  static_cast<std::int64_t>(stableCauseId.size()) + SystemPlanOverheadBytes;
    // With a limit of 1000 and 700 already held, 300 remain and a plan of 378 is refused.
    if (QueuedSystemPlanCount() >= _limits.MaxSystemPlans() ||
        static_cast<std::int64_t>(_limits.MaxSystemPlanUtf8Bytes()) - _systemPlanBytes < estimate) {
        throw InvalidOperationError("System plan admission requires reserved queue capacity.");
    }
    // Only Accept makes a plan with events, so the plan's detail is empty, as the queue has always kept it.
    _systemPlans.push_back(QueuedSystemPlan{static_cast<std::int32_t>(estimate), std::string(stableCauseId),
                                            _nextSystemSequence, std::move(plan)});
    _systemPlanBytes += static_cast<std::int32_t>(estimate);
    ++_nextSystemSequence;
}

// Uses up the queued entry: its cause and plan are moved out, and only Sequence is still read
// later. The steps are enrich, prepare, act, publish.
void AuthorityCommandProcessor::ExecuteSystemPlan(QueuedSystemPlan& queued, std::int64_t serverTick) {
    // The cause id moves into the commit, which keeps it until it is published; `cause` names it from here on.
    Protocol::CommitMessage commit;
    commit.CauseClientInstanceId = std::move(queued.StableCauseId);
    commit.CauseCommandSequence = queued.Sequence;
    const std::string& cause = commit.CauseClientInstanceId;
    AuthorityCommandPlan* plan = &queued.Plan;
    std::optional<AuthorityCommandPlan> augmented;
    if (_planAugmenter) {
        try {
            augmented = _planAugmenter(std::move(queued.Plan));
        } catch (...) {
            Fault(std::current_exception());
            return;
        }
        // The plan was already admitted, so there is no caller left to reject it to; a refusal
        // here is fatal.
        if (!augmented->Accepted()) {
            Fault(std::make_exception_ptr(InvalidOperationError(std::string(EnrichmentFailedReason))));
            return;
        }
        plan = &*augmented;
    }

    // Counted first, because TakeEvents hands the list over and the failure text below still needs
    // the number.
    const std::size_t eventCount = plan->Events().size();
    auto preparation = PrepareCommit(serverTick, plan->TakeEvents(), commit);
    if (!preparation.Succeeded()) {
        Fault(std::make_exception_ptr(InvalidOperationError(
            "Authority system transaction preflight failed (" + ToString(preparation.Rejection) +
            "): " + std::string(preparation.Reason) + " cause=" + cause +
            "; tick=" + std::to_string(serverTick) + "; revision=" + std::to_string(_revision) + "; events=" +
            std::to_string(eventCount) + "; wireBytes=" + std::to_string(preparation.WireUtf8Bytes) +
            "; budget=" + std::to_string(_commitWireBudget) + ".")));
        return;
    }
    try {
        plan->Commit()();
    } catch (const AuthorityStalePlanError& error) {
        // The prepared commit is discarded with its revision unused: if it was 42, the next plan
        // prepares 42 again.
        DropStaleSystemPlan(cause, queued.Sequence, serverTick, error.what());
        return;
    } catch (...) {
        Fault(std::current_exception());
        return;
    }
    // An augmenter may return a plan without events; its action has then run, but there is no
    // commit to publish.
    if (preparation.Publishes) {
        try {
            // `cause` refers into this commit, so it must not be read after the move.
            PublishCommit(std::move(commit), std::move(preparation.Payload), preparation.PayloadUtf8Bytes);
        } catch (...) {
            Fault(std::current_exception());
        }
    }
}

void AuthorityCommandProcessor::DropStaleSystemPlan(std::string_view stableCauseId, std::uint64_t sequence,
                                                    std::int64_t serverTick, const char* message) noexcept {
    // Counted before the try, so the drop is recorded even if building or raising the notice
    // fails. An exception leaving this noexcept method would end the process.
    ++_droppedStaleSystemPlans;
    try {
        _staleSystemPlan.Raise(
            AuthorityStaleSystemPlan{std::string(stableCauseId), sequence, serverTick, _revision, message});
    } catch (...) {
        // A log must not change what the authority does.
    }
}

}  // namespace Quorvane::Pellowick::Server::Commands
