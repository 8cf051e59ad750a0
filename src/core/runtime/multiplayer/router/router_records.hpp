#pragma once

// The records the session router keeps per peer, per transfer and per
// delivery. Records that tag reliable deliveries are held by shared pointer:
// the record's address is the outbox tag, and a completion acts only while its
// record is still the current one.

#include <array>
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
#include "core/protocol/wire_envelope.hpp"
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

// One commit as the host queues it: encoded once and shared by the states of every peer it is queued for.
struct EncodedCommit {
    Protocol::CommitMessage Commit;  // the commit itself, which its payload reads back as
    std::string Payload;             // the commit's own JSON text
    std::int32_t PayloadBytes = 0;   // UTF-8 bytes of the payload
    std::int64_t QuotedBytes = 0;    // bytes of the payload written as a JSON string, quotes and escapes included
};

// A commit the host lately handed its own client over the loopback: the packet it was written as (its text
// shared, not copied), and what that text decodes to (the envelope, its payload left empty, and the commit), so
// the host's client takes the commit from here instead of decoding again the text it was just written from. Any
// other text is decoded. Emptied once the client has taken it.
struct LocalCommitEcho {
    Transport::OutboundWirePacket Packet;
    Protocol::WireEnvelope Envelope;
    std::shared_ptr<const EncodedCommit> Encoded;
};

// The parts of commit batch sizes that do not depend on the commits: the plain envelope text of each commit kind
// with an empty payload and the largest message id, for one session and epoch, and the batch payload's opening
// (`{"g":<generation>,"c":[`) for one generation.
struct CommitWireSizing {
    std::string SessionId;
    std::uint32_t AuthorityEpoch = 0;
    std::int64_t CommitEnvelopeBytes = -1;  // -1 until measured; without the empty payload's two quotes
    std::int64_t BatchEnvelopeBytes = -1;
    std::optional<std::uint32_t> Generation;
    std::string BatchOpening;
    std::int64_t BatchOpeningQuotedBytes = 0;  // the opening's bytes inside a JSON string, quotes excluded
};

// The part of an ephemeral batch's wire size that does not depend on its items: the plain envelope text of a batch
// with no items, for one session and epoch and one width (decimal digits) of the batch sequence and of the message
// id it travels under; a few widths are kept (the client's and the host's sequences differ). Each item adds its own
// JSON text as a JSON string (quotes excluded), and a comma after the first. `ItemText` is the buffer the items are
// written into to be measured.
struct EphemeralWireSizing {
    struct EmptyBatch {
        std::size_t SequenceDigits = 0;  // 0: not measured
        std::size_t MessageIdDigits = 0;
        std::int64_t Bytes = 0;
    };
    std::string SessionId;
    std::uint32_t AuthorityEpoch = 0;
    std::array<EmptyBatch, 4> EmptyBatches{};
    std::size_t NextEmptyBatch = 0;  // the slot a new width takes
    std::string ItemText;
};

// One commit queued for one peer; the tag of the deliveries that carry it alone.
struct CommitSendState {
    std::string Target;
    std::shared_ptr<const EncodedCommit> Encoded;
    std::optional<std::vector<Protocol::CommitFragmentMessage>> Parts;  // none for a small commit
    std::int32_t PayloadBytes = 0;
    // Small only once compressed: its plain envelope passes the wire budget, so it travels alone.
    bool FitsOnlyCompressed = false;
    std::uint32_t Generation = 0;
    double StartedAt = 0.0;
    // Invoked once, with Succeeded, when the commit is confirmed.
    std::function<void(ReliableDeliveryResult)> Completion;
    std::int32_t NextPart = 0;
    std::int32_t Completed = 0;
    std::int32_t ReceiptRetries = 0;
    bool SingleScheduled = false;
    bool ReceiptReceived = false;
    // The host's own client: its loopback delivery was reported sent while an earlier commit still led the queue.
    bool Delivered = false;
    double LastSentAt = 0.0;
    // Cleared when the state leaves its peer's queue.
    bool Queued = true;

    const Protocol::CommitMessage& Commit() const noexcept { return Encoded->Commit; }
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
