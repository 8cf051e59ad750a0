#pragma once

// The records the session router keeps per peer, per transfer and per
// delivery. Records that tag reliable deliveries are held by shared pointer:
// the record's address is the outbox tag, and a completion acts only while its
// record is still the current one.

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/protocol/command_messages.hpp"
#include "core/protocol/commit_fragments.hpp"
#include "core/protocol/snapshot_transfer.hpp"
#include "core/runtime/multiplayer/reliable_wire_outbox.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer::RouterRecords {

// A tag with nothing but its identity (heartbeats, commands, progress reports).
struct DeliveryTag {};

// The tag of one GameplayStart delivery.
struct GameplayStartSendState {
    std::string TargetPlayerId;
};

// One snapshot transfer to one peer; the tag of every delivery of the transfer.
struct ServerSnapshotSendState {
    std::string TargetPlayerId;
    std::optional<Protocol::SnapshotFragmentationResult> Transfer;
    bool BeginScheduled = false;
    bool BeginSucceeded = false;
    std::int32_t NextChunkIndex = 0;
    std::int32_t CompletedChunkCount = 0;
    bool EndScheduled = false;
};

// One catch-up from the journal; the tag of the authority Ready delivery.
struct ServerCatchUpSendState {
    std::string TargetPlayerId;
    std::vector<Protocol::CommitMessage> Commits;
    std::int64_t TargetRevision = 0;
    std::int32_t NextCommitIndex = 0;
    std::int32_t CompletedCommitCount = 0;
    bool ReadyScheduled = false;
};

// One commit queued for one peer; the tag of the deliveries that carry it alone.
struct CommitSendState {
    std::string Target;
    Protocol::CommitMessage Commit;  // an independent copy, decoded again from the payload
    std::optional<std::vector<Protocol::CommitFragmentMessage>> Parts;  // none for a small commit
    std::int32_t PayloadBytes = 0;
    std::uint32_t Generation = 0;
    double StartedAt = 0.0;
    // Invoked once, with Succeeded, when the commit is confirmed.
    std::function<void(ReliableDeliveryResult)> Completion;
    std::int32_t NextPart = 0;
    std::int32_t Completed = 0;
    std::int32_t ReceiptRetries = 0;
    bool SingleScheduled = false;
    bool ReceiptReceived = false;
    double LastSentAt = 0.0;
    // Cleared when the state leaves its peer's queue.
    bool Queued = true;
};

// The one small commit batch in flight: the states of every targeted peer.
struct SmallCommitBatchSend {
    std::vector<std::shared_ptr<CommitSendState>> Members;
};

// The receipts one receiver gave for one handshake of one sender.
struct ReceivedControls {
    std::string Handshake;
    std::uint64_t EvictedThrough = 0;  // the highest message id dropped from the history
    std::map<std::uint64_t, Protocol::ControlReceiptMessage> Receipts;
};

// One synchronisation being watched.
struct ControlProgress {
    double StartedAt = 0.0;
    double LastProgressAt = 0.0;
    std::int64_t AppliedRevision = 0;
};

// One player's platform response time.
struct ResponseReport {
    std::uint64_t Nonce = 0;
    std::int32_t Milliseconds = 0;
    double SampleAt = -std::numeric_limits<double>::infinity();
};

// One received playback message waiting for the Presentation phase.
template <class M>
struct PendingPlayback {
    M Message;
    double ReceivedAt = 0.0;
    std::int32_t Utf8Bytes = 0;  // of the envelope payload
};

// One playback relay (sounds or visual effects): the host's admission window
// and the client's presentation queue and remembered event ids.
template <class M>
struct PlaybackRelayState {
    std::deque<PendingPlayback<M>> Queue;
    std::int64_t QueuedBytes = 0;
    std::deque<std::string> EventOrder;  // oldest first
    std::set<std::string> EventIds;
    double WindowStartedAt = 0.0;
    std::int32_t Admissions = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Multiplayer::RouterRecords
