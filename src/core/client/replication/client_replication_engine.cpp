/*
 * Sorts incoming commits by sender, by sync state and then by what the revision tracker says about
 * them. The next commit goes through TryApply, after which DrainGaps applies buffered successors;
 * a commit beyond a gap goes to BufferGap; anything else that is not a duplicate ends in
 * NeedsResync. The tracker's applied revision, the gap map with its byte count, and the state are
 * shared by these steps. Commits are accepted only after BindAuthority, and a snapshot round runs
 * BeginSnapshotRound, MarkSnapshotApplied, MarkReady.
 */
#include "core/client/replication/client_replication_engine.hpp"

#include <limits>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Client::Replication {

using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::ArgumentOutOfRangeError;
using Foundation::InvalidOperationError;
using Networking::Protocol::CommitMessage;
using Networking::Protocol::ResyncMessage;
using Networking::Protocol::ResyncReason;
using Networking::Protocol::RevisionObservation;

namespace {

// The maximum int64 is excluded so that a starting or snapshot revision has a successor that After
// can name without saturating.
constexpr const char* kRevisionRange = "A revision must be between 0 and 9223372036854775806.";

// Gives the cost charged against the byte limit: 64 per commit, 12 per event, plus payload bytes.
// One event with the payload "r=12" costs 64 + 12 + 4 = 80. BufferGap calls this before it tests
// for malformed events, so a missing event must be tolerated here.
std::int64_t EstimateUtf8Bytes(const CommitMessage& commit) noexcept {
    std::int64_t bytes = 64;
    for (const auto& event : commit.Events) {
        bytes += 12;
        if (event && event->Payload) {
            bytes += static_cast<std::int64_t>(event->Payload->size());
        }
    }
    return bytes;
}

// A commit that can never be applied: a missing event or one without a type id.
// The revision after `applied`; saturates instead of overflowing on what a peer sent.
std::int64_t After(std::int64_t applied) noexcept {
    return applied == std::numeric_limits<std::int64_t>::max() ? applied : applied + 1;
}

bool IsMalformed(const CommitMessage& commit) noexcept {
    for (const auto& event : commit.Events) {
        if (!event || event->TypeId == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string ToString(ClientSyncState state) {
    switch (state) {
        case ClientSyncState::Disconnected:
            return "Disconnected";
        case ClientSyncState::Handshaking:
            return "Handshaking";
        case ClientSyncState::ReceivingSnapshot:
            return "ReceivingSnapshot";
        case ClientSyncState::CatchingUp:
            return "CatchingUp";
        case ClientSyncState::Ready:
            return "Ready";
        case ClientSyncState::NeedsResync:
            return "NeedsResync";
        case ClientSyncState::Faulted:
            return "Faulted";
    }
    // Reached only by a value outside the enum, which is printed as its number.
    return std::to_string(static_cast<std::int32_t>(state));
}

ClientReplicationLimits::ClientReplicationLimits(std::int32_t maxBufferedGapCommits,
                                                 std::int32_t maxBufferedGapUtf8Bytes)
    : _maxBufferedGapCommits(maxBufferedGapCommits), _maxBufferedGapUtf8Bytes(maxBufferedGapUtf8Bytes) {
    if (maxBufferedGapCommits < 1) {
        throw ArgumentOutOfRangeError("maxBufferedGapCommits", maxBufferedGapCommits,
                                      "At least one buffered commit is required.");
    }
    if (maxBufferedGapUtf8Bytes < 1) {
        throw ArgumentOutOfRangeError("maxBufferedGapUtf8Bytes", maxBufferedGapUtf8Bytes,
                                      "At least one buffered byte is required.");
    }
}

ClientReplicationEngine::ClientReplicationEngine(std::shared_ptr<IClientReplicaTransactionFactory> transactions,
                                                 std::optional<ClientReplicationLimits> limits)
    : _transactions(std::move(transactions)), _limits(limits.value_or(ClientReplicationLimits())) {
    // Tests the member, because the parameter has already been moved from.
    if (!_transactions) {
        throw ArgumentNullError("transactions");
    }
}

void ClientReplicationEngine::BeginHandshake() {
    _authorityPlayerId.clear();
    _sessionId.clear();
    _authorityEpoch = 0;
    ClearGaps();
    _tracker.Reset(0);
    _lastFault = nullptr;
    _state = ClientSyncState::Handshaking;
}

void ClientReplicationEngine::BindAuthority(std::string authorityPlayerId, std::string sessionId,
                                            std::uint32_t authorityEpoch, std::int64_t startingRevision, bool ready) {
    if (Foundation::Text::IsNullOrWhiteSpace(authorityPlayerId)) {
        throw ArgumentError("An authority player id is required.", "authorityPlayerId");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(sessionId)) {
        throw ArgumentError("A session id is required.", "sessionId");
    }
    if (startingRevision < 0 || startingRevision == std::numeric_limits<std::int64_t>::max()) {
        throw ArgumentOutOfRangeError("startingRevision", startingRevision, kRevisionRange);
    }
    // The checks above come before the first write, so a refused call leaves the previous binding,
    // revision, buffer and state as they were.
    _tracker.Reset(startingRevision);
    _authorityPlayerId = std::move(authorityPlayerId);
    _sessionId = std::move(sessionId);
    _authorityEpoch = authorityEpoch;
    ClearGaps();
    _lastFault = nullptr;
    _state = ready ? ClientSyncState::Ready : ClientSyncState::ReceivingSnapshot;
}

CommitReceiveStatus ClientReplicationEngine::ReceiveCommit(std::string_view trustedSenderPlayerId,
                                                           const CommitMessage& commit) {
    // An unbound engine has no authority to trust, not even an empty sender id.
    if (_authorityPlayerId.empty() || trustedSenderPlayerId != _authorityPlayerId) {
        return CommitReceiveStatus::RejectedSender;
    }
    if (_state == ClientSyncState::NeedsResync) {
        return CommitReceiveStatus::NeedsResync;
    }
    if (_state == ClientSyncState::Faulted) {
        return CommitReceiveStatus::Faulted;
    }
    // Reached in any bound state other than NeedsResync and Faulted, so commits are also applied
    // while a snapshot is awaited or being caught up with.
    switch (_tracker.Observe(commit.PreviousRevision, commit.Revision).Observation()) {
        case RevisionObservation::Next:
            // Malformed events are not screened on this path; whatever the transaction throws for
            // them becomes Faulted inside TryApply.
            if (!TryApply(commit)) {
                return CommitReceiveStatus::Faulted;
            }
            DrainGaps();
            // DrainGaps returns nothing, so the state tells whether a buffered successor failed.
            // If the drain ended in NeedsResync instead, the answer is still Applied, because this
            // commit was; the caller sees the rest through State().
            return _state == ClientSyncState::Faulted ? CommitReceiveStatus::Faulted : CommitReceiveStatus::Applied;
        case RevisionObservation::DuplicateOrOld:
            return CommitReceiveStatus::DuplicateIgnored;
        case RevisionObservation::Gap:
            return BufferGap(commit);
        default:
            SetNeedsResync();
            return CommitReceiveStatus::NeedsResync;
    }
}

bool ClientReplicationEngine::TryApply(const CommitMessage& commit) {
    try {
        // The revision is marked only after the events were applied. If this throws, the tracker
        // still names the previous revision as the applied one.
        _transactions->ApplyCommitEvents(commit.Events);
        _tracker.MarkApplied(commit.Revision);
        return true;
    } catch (...) {
        _lastFault = std::current_exception();
        _state = ClientSyncState::Faulted;
        ClearGaps();
        return false;
    }
}

CommitReceiveStatus ClientReplicationEngine::BufferGap(const CommitMessage& commit) {
    // The first commit buffered for a revision wins; a later one with the same revision is dropped
    // without comparing contents.
    if (_gaps.contains(commit.Revision)) {
        return CommitReceiveStatus::DuplicateIgnored;
    }
    const std::int64_t estimate = EstimateUtf8Bytes(commit);
    // The remaining room is computed in 64 bits and compared with the estimate, rather than adding
    // the estimate to the count, so a huge estimate cannot overflow. With 524288 allowed and
    // 524288 used, even an empty commit at 64 is refused.
    if (IsMalformed(commit) || static_cast<std::int32_t>(_gaps.size()) >= _limits.MaxBufferedGapCommits() ||
        estimate > static_cast<std::int64_t>(_limits.MaxBufferedGapUtf8Bytes()) - _gapBytes) {
        SetNeedsResync();
        return CommitReceiveStatus::NeedsResync;
    }
    BufferedCommit buffered{commit, estimate};
    // Works on the buffered copy, not on the caller's commit. Dereferencing each event relies on
    // IsMalformed having refused missing ones above.
    for (auto& event : buffered.Commit.Events) {
        if (!event->Payload) {
            event->Payload = std::string();
        }
    }
    _gaps.emplace(commit.Revision, std::move(buffered));
    // The cast fits, since the estimate was just shown to be within what is left of an int32
    // limit.
    _gapBytes += static_cast<std::int32_t>(estimate);
    return CommitReceiveStatus::BufferedGap;
}

void ClientReplicationEngine::DrainGaps() {
    while (true) {
        // The map is keyed by revision, so only the direct successor is looked up. With 11 applied
        // and 12 and 14 waiting, 12 is applied and the search for 13 ends the loop, leaving 14
        // buffered.
        const auto next = _gaps.find(After(_tracker.AppliedRevision()));
        if (next == _gaps.end()) {
            return;
        }
        // Being filed under the right revision is not enough: the buffered commit must also name
        // the applied revision as its predecessor.
        const auto observation = _tracker.Observe(next->second.Commit.PreviousRevision, next->second.Commit.Revision);
        if (observation.Observation() != RevisionObservation::Next) {
            SetNeedsResync();
            return;
        }
        // The commit is taken out of the map and its bytes given back before it is applied. A
        // failing TryApply clears the map and zeroes the count, which would destroy an entry still
        // in use and make a later subtraction go negative.
        BufferedCommit buffered = std::move(next->second);
        _gaps.erase(next);
        _gapBytes -= static_cast<std::int32_t>(buffered.Utf8Bytes);
        if (!TryApply(buffered.Commit)) {
            return;
        }
    }
}

void ClientReplicationEngine::BeginSnapshotRound() {
    if (_authorityPlayerId.empty() || _sessionId.empty()) {
        throw InvalidOperationError("Bind an authority before beginning a snapshot round.");
    }
    // The tracker is left alone, so commits that arrive before the snapshot are still measured
    // against the last applied revision.
    ClearGaps();
    _lastFault = nullptr;
    _state = ClientSyncState::ReceivingSnapshot;
}

void ClientReplicationEngine::MarkSnapshotApplied(std::int64_t revision) {
    if (revision < 0 || revision == std::numeric_limits<std::int64_t>::max()) {
        throw ArgumentOutOfRangeError("revision", revision, kRevisionRange);
    }
    _tracker.Reset(revision);
    // Buffered commits are dropped, even those newer than the snapshot; they have to arrive again.
    ClearGaps();
    _lastFault = nullptr;
    _state = ClientSyncState::CatchingUp;
}

void ClientReplicationEngine::MarkReady() {
    if (_state != ClientSyncState::ReceivingSnapshot && _state != ClientSyncState::CatchingUp) {
        throw InvalidOperationError("Cannot become ready from " + ToString(_state) + ".");
    }
    _state = ClientSyncState::Ready;
}

ResyncMessage ClientReplicationEngine::CreateResyncRequest(ResyncReason reason) {
    if (reason == ResyncReason::Unknown) {
        throw ArgumentOutOfRangeError("reason", reason, "A resynchronisation needs a reason.");
    }
    // The reason is checked first, so a refused call changes no state. The tracker keeps its
    // revision here, which the message reports: 41 applied gives 42 expected.
    SetNeedsResync();
    ResyncMessage message;
    message.Reason = reason;
    message.AppliedRevision = _tracker.AppliedRevision();
    message.ExpectedRevision = After(_tracker.AppliedRevision());
    return message;
}

void ClientReplicationEngine::EnterResync() { SetNeedsResync(); }

void ClientReplicationEngine::Disconnect() {
    _authorityPlayerId.clear();
    _sessionId.clear();
    _authorityEpoch = 0;
    ClearGaps();
    _state = ClientSyncState::Disconnected;
}

void ClientReplicationEngine::ClearGaps() noexcept {
    _gaps.clear();
    _gapBytes = 0;
}

void ClientReplicationEngine::SetNeedsResync() noexcept {
    ClearGaps();
    _state = ClientSyncState::NeedsResync;
}

}  // namespace Quorvane::Pellowick::Client::Replication
