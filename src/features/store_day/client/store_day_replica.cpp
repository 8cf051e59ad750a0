/*
 * Turns store-day payloads into changes of one held state. A commit is decoded, compared with the
 * current state, run through the state rules and then handed to Install, which swaps the state,
 * raises the event and returns an undo. A snapshot takes a shorter path: Stage decodes and
 * validates it, and the stage it returns writes the state later, on Commit. Anything thrown before
 * the swap leaves the state untouched. Two small applier classes forward the closed and next-day
 * events to the replica, which applies the opened event itself.
 */
#include "features/store_day/client/store_day_replica.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/store_day/shared/store_day_json.hpp"
#include "features/store_day/client/store_day_state_rules.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

using Shared::StoreDayClosedCommitDto;
using Shared::StoreDayDecodeStatus;
using Shared::StoreDayOpenedCommitDto;
using Shared::StoreDayPhase;
using Shared::StoreDaySnapshotDto;
using Shared::StoreDayWireContract;
using UndoAction = StoreDayReplica::UndoAction;

namespace {

// Decodes `payload` as T; a JSON null leaves `record` empty. Text that is not the record
// raises InvalidOperationError `message` carrying the decoder's detail, or, without a
// message, that InvalidDataError itself.
template <class T>
std::optional<T> Decode(std::string_view payload, const char* message) {
    std::optional<T> record;
    std::string detail;
    if (Shared::TryDecodeStoreDayJson(payload, record, &detail) == StoreDayDecodeStatus::Invalid) {
        auto cause = Foundation::InvalidDataError(detail);
        if (!message) {
            throw cause;
        }
        throw Foundation::InvalidOperationError(message, std::make_exception_ptr(cause));
    }
    return record;
}

// The empty record is ruled out first, so callers may dereference the commit once this has
// returned true. Works for any commit record with RequestId and ActorPlayerId.
template <class T>
bool HasValidIdentity(const std::optional<T>& record) {
    return record && StoreDayWireContract::IsValidRequestId(record->RequestId) &&
           !Foundation::Text::IsNullOrWhiteSpace(record->ActorPlayerId);
}

// Widened to 64 bits so that the sum can't wrap: after revision 4294967295 the expected value is
// 4294967296, which no 32-bit revision equals, so a revision of 0 is refused there.
bool IsNextRevision(const StoreDaySnapshotDto& current, const StoreDaySnapshotDto& next) {
    return std::uint64_t{next.StateRevision} == std::uint64_t{current.StateRevision} + 1;
}

}  // namespace

// A validated snapshot waiting to be written. It refers to the replica without owning it, so the
// replica must outlive the stage.
class StoreDayReplica::SnapshotStage final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    SnapshotStage(StoreDayReplica& replica, StoreDaySnapshotDto next) : _replica(replica), _next(std::move(next)) {}

    void Commit() override {
        // Taken at commit, not at staging, so a rollback returns to whatever the replica held just
        // before this write.
        _previous = _replica._state;
        _replica._state = _next;
        // Set before the event is raised: if a handler throws, Rollback still finds a committed
        // stage and can put the old state back.
        _committed = true;
        _replica._snapshotApplied.Raise();
    }
    void Rollback() override {
        // Clearing the flag while reading it makes a second Rollback do nothing, as does a
        // Rollback without a Commit.
        const bool committed = std::exchange(_committed, false);
        if (committed && _previous) {
            _replica._state = *_previous;
            _replica._snapshotApplied.Raise();
        }
    }
    // Nothing to release, and a committed state stays in place.
    void Dispose() override {}

private:
    StoreDayReplica& _replica;
    StoreDaySnapshotDto _next;
    std::optional<StoreDaySnapshotDto> _previous;
    bool _committed = false;
};

void StoreDayReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    // weak_from_this is empty unless a shared_ptr owns the object, so lock gives null for a
    // replica on the stack. All four registrations below share this one reference.
    auto self = weak_from_this().lock();
    if (!self) {
        throw Foundation::InvalidOperationError("The store day replica must be held by a shared pointer.");
    }
    registry->RegisterEventApplier(std::make_shared<StoreDayClosedEventApplier>(self));
    registry->RegisterEventApplier(std::make_shared<NextDayPreparedEventApplier>(self));
    registry->RegisterEventApplier(self);
    registry->RegisterSnapshotConsumer(self);
}

// An applier reports a single event type, so the other two events come in through the forwarding
// classes at the end.
std::uint16_t StoreDayReplica::EventTypeId() const { return StoreDayWireContract::StoreDayOpenedEventTypeId; }
std::uint16_t StoreDayReplica::SchemaVersion() const { return StoreDayWireContract::SchemaVersion; }
std::uint16_t StoreDayReplica::SectionTypeId() const { return StoreDayWireContract::SnapshotSectionTypeId; }

// The snapshot isn't compared with the current state: any day or revision passes, even an older
// one, as long as the state rules hold.
std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> StoreDayReplica::Stage(std::string_view payload) {
    auto state = Decode<StoreDaySnapshotDto>(payload, "Store day snapshot JSON is invalid.");
    if (!state) {
        throw Foundation::InvalidOperationError("Store day snapshot is invalid.");
    }
    ValidateStoreDayState(*state);
    return std::make_unique<SnapshotStage>(*this, std::move(*state));
}

UndoAction StoreDayReplica::Apply(std::string_view payload) {
    const auto commit = Decode<StoreDayOpenedCommitDto>(payload, "Store day opened commit JSON is invalid.");
    const auto& current = _state;
    bool consistent = HasValidIdentity(commit);
    if (consistent) {
        const auto& next = commit->State;
        // Day 0 is the state before the first day, so max(1, 0) makes day 1 the one that opens;
        // from a prepared day 5, day 5 itself must open. The clock has to start at 0.
        const bool opens = current.Phase == StoreDayPhase::Preparation &&
                           next.DayNumber == std::max(1, current.DayNumber) && next.ElapsedMilliseconds == 0;
        // Resuming keeps the day and may not turn the clock back; an equal time is accepted.
        const bool resumes = current.Phase == StoreDayPhase::Open && current.AdmissionsPaused &&
                             next.DayNumber == current.DayNumber &&
                             next.ElapsedMilliseconds >= current.ElapsedMilliseconds;
        consistent = next.Phase == StoreDayPhase::Open && !next.AdmissionsPaused && IsNextRevision(current, next) &&
                     (opens || resumes);
    }
    if (!consistent) {
        throw Foundation::InvalidOperationError("Store day opened commit is invalid or conflicts with the replica.");
    }
    // Runs after the transition check, so a commit that breaks both is reported as a conflict.
    ValidateStoreDayState(commit->State);
    return Install(commit->State, [&] { _opened.Raise(StoreDayOpenedCommitDto(*commit)); });
}

UndoAction StoreDayReplica::ApplyClosed(std::string_view payload) {
    const auto commit = Decode<StoreDayClosedCommitDto>(payload, "Store day closed commit JSON is invalid.");
    const auto& current = _state;
    bool consistent = HasValidIdentity(commit);
    if (consistent) {
        const auto& next = commit->State;
        // Pausing admissions also arrives as a closed commit, with the phase still Open. A commit
        // that leaves the flag as it was is not a pause.
        const bool pauses = next.Phase == StoreDayPhase::Open && next.AdmissionsPaused && !current.AdmissionsPaused;
        const bool target = next.Phase == StoreDayPhase::Closing || next.Phase == StoreDayPhase::Completed || pauses;
        // From Open every target is reachable. From Closing the day may complete, or stay Closing
        // if DevelopmentEndRequested turns from false to true. Completed and Preparation lead
        // nowhere here.
        const bool from = current.Phase == StoreDayPhase::Open ||
                          (current.Phase == StoreDayPhase::Closing && next.Phase == StoreDayPhase::Completed) ||
                          (current.Phase == StoreDayPhase::Closing && next.Phase == StoreDayPhase::Closing &&
                           next.DevelopmentEndRequested && !current.DevelopmentEndRequested);
        consistent = target && IsNextRevision(current, next) && next.DayNumber == current.DayNumber && from;
    }
    if (!consistent) {
        throw Foundation::InvalidOperationError("Store day closed commit is invalid or conflicts with the replica.");
    }
    ValidateStoreDayState(commit->State);
    return Install(commit->State, [&] { _closed.Raise(StoreDayClosedCommitDto(*commit)); });
}

UndoAction StoreDayReplica::ApplyNextDayPrepared(std::string_view payload) {
    const auto commit = Decode<StoreDayOpenedCommitDto>(payload, nullptr);
    const auto& current = _state;
    // The upper bound on the day keeps the DayNumber + 1 below from overflowing a signed integer.
    bool consistent = HasValidIdentity(commit) && current.Phase == StoreDayPhase::Completed &&
                      current.DayNumber < std::numeric_limits<std::int32_t>::max();
    if (consistent) {
        const auto& next = commit->State;
        // Two changes share this event: a vote change stays in Completed on the same day, while a
        // new day moves to Preparation, from day 4 to day 5 for example.
        const bool voteChange = next.Phase == StoreDayPhase::Completed && next.DayNumber == current.DayNumber;
        const bool nextDay = next.Phase == StoreDayPhase::Preparation && next.DayNumber == current.DayNumber + 1;
        consistent = (voteChange || nextDay) && IsNextRevision(current, next);
    }
    if (!consistent) {
        throw Foundation::InvalidOperationError("Next day preparation conflicts with the replica.");
    }
    ValidateStoreDayState(commit->State);
    return Install(commit->State, [this] { _snapshotApplied.Raise(); });
}

template <class Notify>
UndoAction StoreDayReplica::Install(const StoreDaySnapshotDto& next, Notify&& notify) {
    // A full copy, since the undo needs the old state after _state has been overwritten. The new
    // state goes in before notify runs, so handlers that read the replica see it.
    auto previous = _state;
    _state = next;
    try {
        notify();
    } catch (...) {
        // The caller gets no undo when a handler throws, so the state has to be put back here.
        _state = previous;
        throw;
    }
    // The undo restores the whole state, not a difference, so several undos must run newest first:
    // after revisions 7, 8 and 9, the last one gives 8 and the one before it 7. It holds a plain
    // pointer to the replica, which must still exist when it runs.
    return [this, previous = std::move(previous)] { Restore(previous); };
}

// Listeners hear of an undo through the snapshot event, whichever commit is being undone.
void StoreDayReplica::Restore(const StoreDaySnapshotDto& previous) {
    _state = previous;
    _snapshotApplied.Raise();
}

StoreDayClosedEventApplier::StoreDayClosedEventApplier(std::shared_ptr<StoreDayReplica> replica)
    : _replica(std::move(replica)) {
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
}
std::uint16_t StoreDayClosedEventApplier::EventTypeId() const {
    return StoreDayWireContract::StoreDayClosedEventTypeId;
}
std::uint16_t StoreDayClosedEventApplier::SchemaVersion() const { return StoreDayWireContract::SchemaVersion; }
UndoAction StoreDayClosedEventApplier::Apply(std::string_view payload) { return _replica->ApplyClosed(payload); }

NextDayPreparedEventApplier::NextDayPreparedEventApplier(std::shared_ptr<StoreDayReplica> replica)
    : _replica(std::move(replica)) {
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
}
std::uint16_t NextDayPreparedEventApplier::EventTypeId() const {
    return StoreDayWireContract::NextDayPreparedEventTypeId;
}
std::uint16_t NextDayPreparedEventApplier::SchemaVersion() const { return StoreDayWireContract::SchemaVersion; }
UndoAction NextDayPreparedEventApplier::Apply(std::string_view payload) {
    return _replica->ApplyNextDayPrepared(payload);
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
