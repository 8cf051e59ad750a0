/*
 * Keeps the most recent commits as an unbroken chain of revisions, so a reader that has fallen
 * behind can be given what it missed. Append checks a commit, copies it into storage left by an
 * evicted entry, and drops the oldest entries while a bound on count, estimated bytes or reserved
 * storage is exceeded. Two running totals must change together with the entries, or eviction goes
 * wrong. TryReadAfter copies commits out, or reports that the chain no longer reaches back far
 * enough. Nothing here takes a lock.
 */
#include "core/server/replication/authority_event_journal.hpp"

#include <limits>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Replication {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentOutOfRangeError;
using Foundation::InvalidOperationError;

// Flat charges, so commits with empty payloads still count towards the byte bound.
constexpr std::int64_t CommitOverheadBytes = 64;
constexpr std::int64_t EventOverheadBytes = 12;
// Storage reused for a new commit keeps its capacity only while that is at most twice what the commit needs (plus
// this much): otherwise every entry would in time hold the largest commit that ever passed through it, and a full
// journal would keep growing towards its number of entries times the largest commit.
constexpr std::size_t KeptSlackBytes = 256;

// For a text of 100 bytes and a slack of 256, up to 456 bytes of capacity are kept. The standard
// lets shrink_to_fit do nothing, which is why held bytes are measured from the real capacity
// afterwards.
template <class Container>
void ReleaseSlack(Container& container, std::size_t slack) {
    if (container.capacity() > 2 * container.size() + slack) {
        container.shrink_to_fit();
    }
}

// Passing this check is what allows CopyCommitInto to dereference every event without testing it.
void CheckEvents(const Protocol::CommitMessage& source) {
    if (source.Events.empty()) {
        throw ArgumentError("A commit must contain at least one event.", "source");
    }
    for (const auto& event : source.Events) {
        if (!event || event->TypeId == 0 || event->SchemaVersion == 0) {
            throw ArgumentError("Commit events must be non-null and have non-zero type and schema ids.", "source");
        }
    }
}

// A copy of a commit CheckEvents passed, null payloads written as empty text, written over `copy` (an entry
// trimmed before), whose texts and event list keep their capacity up to twice what this commit needs.
void CopyCommitInto(const Protocol::CommitMessage& source, Protocol::CommitMessage& copy) {
    copy.PreviousRevision = source.PreviousRevision;
    copy.Revision = source.Revision;
    copy.ServerTick = source.ServerTick;
    copy.CauseClientInstanceId = source.CauseClientInstanceId;
    ReleaseSlack(copy.CauseClientInstanceId, KeptSlackBytes);
    copy.CauseCommandSequence = source.CauseCommandSequence;
    // Records that survive the resize keep their payload buffers for reuse; surplus ones are
    // destroyed and new ones start out null.
    copy.Events.resize(source.Events.size());
    // The slack counts events here, not bytes: a commit with 2 events may keep room for 8.
    ReleaseSlack(copy.Events, 4);
    for (std::size_t i = 0; i < source.Events.size(); ++i) {
        const auto& event = *source.Events[i];
        auto& record = copy.Events[i];
        if (!record) {
            record.emplace();
        }
        record->TypeId = event.TypeId;
        record->SchemaVersion = event.SchemaVersion;
        if (!record->Payload) {
            record->Payload.emplace();
        }
        if (event.Payload) {
            record->Payload->assign(*event.Payload);
        } else {
            record->Payload->clear();
        }
        // A cleared payload has size 0, so it keeps at most 256 bytes of its old buffer.
        ReleaseSlack(*record->Payload, KeptSlackBytes);
    }
}

// What a commit's texts and event list reserve.
std::int64_t HeldBytesOf(const Protocol::CommitMessage& commit) noexcept {
    // Capacity is counted instead of size, since unused room is memory too. sizeof does not
    // evaluate its operand, so an empty event list is fine here.
    auto bytes = static_cast<std::int64_t>(commit.CauseClientInstanceId.capacity() +
                                           commit.Events.capacity() * sizeof(commit.Events[0]));
    for (const auto& event : commit.Events) {
        bytes += event && event->Payload ? static_cast<std::int64_t>(event->Payload->capacity()) : 0;
    }
    return bytes;
}

}  // namespace

AuthorityEventJournal::AuthorityEventJournal(std::int32_t maxCommits, std::int32_t maxUtf8Bytes,
                                             std::int64_t maxHeldBytes)
    : _maxCommits(maxCommits), _maxUtf8Bytes(maxUtf8Bytes), _maxHeldBytes(maxHeldBytes) {
    if (maxCommits < 1) {
        throw ArgumentOutOfRangeError("maxCommits", maxCommits, "The journal must hold at least one commit.");
    }
    if (maxUtf8Bytes < 1) {
        throw ArgumentOutOfRangeError("maxUtf8Bytes", maxUtf8Bytes, "The journal byte bound must be positive.");
    }
    if (maxHeldBytes < 1) {
        throw ArgumentOutOfRangeError("maxHeldBytes", maxHeldBytes, "The journal storage bound must be positive.");
    }
}

// 0 means an empty journal and cannot be confused with a stored commit, whose revision is at least
// 1.
std::int64_t AuthorityEventJournal::OldestRevision() const noexcept {
    return _entries.empty() ? 0 : _entries.front().Commit.Revision;
}

std::int64_t AuthorityEventJournal::LatestRevision() const noexcept {
    return _entries.empty() ? 0 : _entries.back().Commit.Revision;
}

// Also counts the spare entry, which _heldBytes leaves out, so the result can exceed the storage
// bound while the journal itself is within it. It walks every entry.
std::int64_t AuthorityEventJournal::HeldCapacityBytes() const noexcept {
    std::int64_t bytes = HeldBytesOf(_spare.Commit);
    for (const auto& entry : _entries) {
        bytes += HeldBytesOf(entry.Commit);
    }
    return bytes;
}

// Two events with payloads of 10 and 0 bytes give 64 + (10 + 12) + (0 + 12) = 98.
std::int64_t AuthorityEventJournal::EstimateUtf8Bytes(const Protocol::CommitMessage& commit) noexcept {
    std::int64_t bytes = CommitOverheadBytes;
    for (const auto& event : commit.Events) {
        const auto payload = event && event->Payload ? static_cast<std::int64_t>(event->Payload->size()) : 0;
        bytes += payload + EventOverheadBytes;
    }
    return bytes;
}

std::int32_t AuthorityEventJournal::CheckForAppend(const Protocol::CommitMessage& commit) const {
    // The test for the largest value must stand before the addition, which would otherwise
    // overflow.
    if (commit.PreviousRevision < 0 || commit.PreviousRevision == std::numeric_limits<std::int64_t>::max() ||
        commit.Revision < 1 || commit.Revision != commit.PreviousRevision + 1) {
        throw ArgumentError("A commit must advance exactly one non-negative revision.", "commit");
    }
    if (commit.ServerTick < 0) {
        throw ArgumentError("A commit server tick cannot be negative.", "commit");
    }
    // An empty journal accepts any starting point, such as 41 to 42; after that the next commit
    // must start from 42.
    if (!_entries.empty() && commit.PreviousRevision != _entries.back().Commit.Revision) {
        throw InvalidOperationError("Journal commits must be appended contiguously.");
    }
    CheckEvents(commit);
    // A null payload counts as the empty text its copy holds.
    const auto bytes = EstimateUtf8Bytes(commit);
    if (bytes > _maxUtf8Bytes) {
        throw InvalidOperationError("A single commit exceeds the entire journal byte budget.");
    }
    // The cast cannot lose anything, because the value is at most _maxUtf8Bytes, itself a 32-bit
    // number.
    return static_cast<std::int32_t>(bytes);
}

// Throws just what Append would throw for the same commit, without changing the journal.
void AuthorityEventJournal::ValidateCanAppend(const Protocol::CommitMessage& commit) const {
    (void)CheckForAppend(commit);
}

void AuthorityEventJournal::Append(const Protocol::CommitMessage& commit) {
    // Checking comes first, so a refused commit leaves entries, totals and spare as they were.
    const std::int32_t estimate = CheckForAppend(commit);
    Entry entry = std::move(_spare);
    CopyCommitInto(commit, entry.Commit);
    entry.Utf8Bytes = estimate;
    entry.HeldBytes = HeldBytesOf(entry.Commit);
    _heldBytes += entry.HeldBytes;
    _entries.push_back(std::move(entry));
    _utf8Bytes += estimate;
    // The newest commit always stays: the count bound is at least 1 and the check above limits a
    // single commit's bytes. Reserved storage has no such check, so that bound needs its own test
    // for more than one entry. With room for 2, appending 7 to 5 and 6 drops 5.
    while (static_cast<std::int64_t>(_entries.size()) > _maxCommits || _utf8Bytes > _maxUtf8Bytes ||
           (_heldBytes > _maxHeldBytes && _entries.size() > 1)) {
        _utf8Bytes -= _entries.front().Utf8Bytes;
        _heldBytes -= _entries.front().HeldBytes;
        // If several entries are dropped, each replaces the spare before it, so only the last
        // one's storage is kept.
        _spare = std::move(_entries.front());
        _entries.pop_front();
    }
}

bool AuthorityEventJournal::TryReadAfter(std::int64_t appliedRevision,
                                         std::vector<Protocol::CommitMessage>& commits) const {
    commits.clear();
    if (appliedRevision < 0) {
        throw ArgumentOutOfRangeError("appliedRevision", appliedRevision, "An applied revision cannot be negative.");
    }
    // With nothing stored the answer is true and no commits, whatever the revision asked for.
    if (_entries.empty()) {
        return true;
    }
    // Holding 5 to 7, the oldest entry starts from 4. A reader at 4 gets all three, one at 6 gets
    // 7, and one at 7 gets an empty list with true. A reader at 3 gets false, because revision 4
    // is gone.
    if (appliedRevision < _entries.front().Commit.PreviousRevision) {
        return false;
    }
    for (const auto& entry : _entries) {
        if (entry.Commit.Revision > appliedRevision) {
            commits.push_back(entry.Commit);
        }
    }
    return true;
}

void AuthorityEventJournal::Clear() noexcept {
    _entries.clear();
    // Dropping the spare as well releases the last reused buffers. The next Append may then start
    // from any revision.
    _spare = {};
    _utf8Bytes = 0;
    _heldBytes = 0;
}

}  // namespace Quorvane::Pellowick::Server::Replication
