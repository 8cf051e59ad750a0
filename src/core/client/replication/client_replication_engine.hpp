#pragma once

// Keeps a replica in step with the authority's commits: applies them strictly in
// revision order, one transaction per commit, buffers a bounded number that
// arrive beyond a gap, and tracks the synchronisation state. It never talks to
// the network; what happened is its answer, and the client turns NeedsResync
// and Faulted into resynchronisation requests.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/client/replication/replica_interfaces.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/protocol/revision_gap_tracker.hpp"
#include "core/protocol/session_messages.hpp"

namespace Quorvane::Pellowick::Client::Replication {

enum class ClientSyncState : std::int32_t {
    Disconnected = 0,
    Handshaking = 1,
    ReceivingSnapshot = 2,
    CatchingUp = 3,
    Ready = 4,
    NeedsResync = 5,
    Faulted = 6,
};

std::string ToString(ClientSyncState state);

enum class CommitReceiveStatus : std::int32_t {
    Applied = 1,
    BufferedGap = 2,
    DuplicateIgnored = 3,
    RejectedSender = 4,
    NeedsResync = 5,
    Faulted = 6,
};

class ClientReplicationLimits {
public:
    static constexpr std::int32_t DefaultMaxBufferedGapCommits = 256;
    static constexpr std::int32_t DefaultMaxBufferedGapUtf8Bytes = 524288;

    // Raises ArgumentOutOfRangeError on "maxBufferedGapCommits" or "maxBufferedGapUtf8Bytes" below 1.
    explicit ClientReplicationLimits(std::int32_t maxBufferedGapCommits = DefaultMaxBufferedGapCommits,
                                     std::int32_t maxBufferedGapUtf8Bytes = DefaultMaxBufferedGapUtf8Bytes);

    std::int32_t MaxBufferedGapCommits() const noexcept { return _maxBufferedGapCommits; }
    std::int32_t MaxBufferedGapUtf8Bytes() const noexcept { return _maxBufferedGapUtf8Bytes; }

private:
    std::int32_t _maxBufferedGapCommits;
    std::int32_t _maxBufferedGapUtf8Bytes;
};

class ClientReplicationEngine {
public:
    // A commit waiting beyond a gap, with its size estimate.
    struct BufferedCommit {
        Networking::Protocol::CommitMessage Commit;
        std::int64_t Utf8Bytes = 0;
    };

    // Raises ArgumentNullError on "transactions".
    explicit ClientReplicationEngine(std::shared_ptr<IClientReplicaTransactionFactory> transactions,
                                     std::optional<ClientReplicationLimits> limits = std::nullopt);

    const ClientReplicationLimits& Limits() const noexcept { return _limits; }
    const std::string& AuthorityPlayerId() const noexcept { return _authorityPlayerId; }
    const std::string& SessionId() const noexcept { return _sessionId; }
    std::uint32_t AuthorityEpoch() const noexcept { return _authorityEpoch; }
    std::int64_t AppliedRevision() const noexcept { return _tracker.AppliedRevision(); }
    ClientSyncState State() const noexcept { return _state; }
    // The error that made the engine Faulted; null otherwise.
    const std::exception_ptr& LastFault() const noexcept { return _lastFault; }
    std::int32_t BufferedGapCount() const noexcept { return static_cast<std::int32_t>(_gaps.size()); }
    std::int32_t BufferedGapUtf8Bytes() const noexcept { return _gapBytes; }

    // Unbinds, restarts at revision 0 and forgets any fault: Handshaking.
    void BeginHandshake();
    // Raises ArgumentError on "authorityPlayerId" or "sessionId" for blank ids and
    // ArgumentOutOfRangeError on "startingRevision" when negative.
    void BindAuthority(std::string authorityPlayerId, std::string sessionId, std::uint32_t authorityEpoch,
                       std::int64_t startingRevision, bool ready);

    // Never raises for what a peer sent: a commit that cannot be applied is
    // reported as Faulted, one that cannot be placed as NeedsResync.
    CommitReceiveStatus ReceiveCommit(std::string_view trustedSenderPlayerId,
                                      const Networking::Protocol::CommitMessage& commit);

    // Raises InvalidOperationError while no authority is bound.
    void BeginSnapshotRound();
    // Raises ArgumentOutOfRangeError on "revision" when negative.
    void MarkSnapshotApplied(std::int64_t revision);
    // Raises InvalidOperationError unless ReceivingSnapshot or CatchingUp.
    void MarkReady();

    // Enters NeedsResync and describes it; SyncGeneration is left 0 for the sender
    // to fill in. Raises ArgumentOutOfRangeError on "reason" for Unknown.
    Networking::Protocol::ResyncMessage CreateResyncRequest(Networking::Protocol::ResyncReason reason);
    void EnterResync();
    // Unbinds; the applied revision and the last fault are kept.
    void Disconnect();

private:
    bool TryApply(const Networking::Protocol::CommitMessage& commit);
    CommitReceiveStatus BufferGap(const Networking::Protocol::CommitMessage& commit);
    void DrainGaps();
    void ClearGaps() noexcept;
    void SetNeedsResync() noexcept;

    std::shared_ptr<IClientReplicaTransactionFactory> _transactions;
    ClientReplicationLimits _limits;
    std::map<std::int64_t, BufferedCommit> _gaps;
    Networking::Protocol::RevisionGapTracker _tracker;
    std::int32_t _gapBytes = 0;  // never above the byte limit
    std::string _authorityPlayerId;
    std::string _sessionId;
    std::uint32_t _authorityEpoch = 0;
    ClientSyncState _state = ClientSyncState::Disconnected;
    std::exception_ptr _lastFault;
};

}  // namespace Quorvane::Pellowick::Client::Replication
