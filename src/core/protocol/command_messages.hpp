#pragma once

// Records of commands, their results, commits of domain events (alone or in
// batches), commit acknowledgements and ephemeral sample batches.
//
// Lists of records hold std::optional elements because a peer can send null
// entries; the validators below refuse them.

#include "core/protocol/mapping/record_map_fwd.hpp"
#include "core/protocol/wire_protocol.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Json {
class Value;
}  // namespace Quorvane::Pellowick::Json

namespace Quorvane::Pellowick::Networking::Protocol {

struct CommandMessage {
    std::string ClientInstanceId;            // "ci"
    std::uint64_t CommandSequence = 0;       // "seq"
    std::int64_t AppliedRevision = 0;        // "r"
    std::uint16_t CommandTypeId = 0;         // "ct"
    std::uint16_t CommandSchemaVersion = 0;  // "csv"
    std::string Payload;                     // "p"

    friend bool operator==(const CommandMessage&, const CommandMessage&) = default;
};

enum class CommandResultStatus : std::uint8_t {
    Accepted = 1,
    Rejected = 2,
    Duplicate = 3,
};

struct CommandResultMessage {
    std::string ClientInstanceId;        // "ci"
    std::uint64_t CommandSequence = 0;   // "seq"
    CommandResultStatus Status{};        // "s"
    std::int64_t ResultingRevision = 0;  // "rr"
    std::int64_t CurrentRevision = 0;    // "cr"
    std::uint16_t ReasonCode = 0;        // "c"
    std::string Reason;                  // "m"

    friend bool operator==(const CommandResultMessage&, const CommandResultMessage&) = default;
};

struct DomainEventRecord {
    std::uint16_t TypeId = 0;                            // "tid"
    std::uint16_t SchemaVersion = 0;                     // "sv"
    std::optional<std::string> Payload = std::string();  // "p"; null only when a peer sent null

    friend bool operator==(const DomainEventRecord&, const DomainEventRecord&) = default;
};

struct CommitMessage {
    std::int64_t PreviousRevision = 0;                     // "pr"
    std::int64_t Revision = 0;                             // "r"
    std::int64_t ServerTick = 0;                           // "st"
    std::string CauseClientInstanceId;                     // "ci"
    std::uint64_t CauseCommandSequence = 0;                // "seq"
    std::vector<std::optional<DomainEventRecord>> Events;  // "ev"

    friend bool operator==(const CommitMessage&, const CommitMessage&) = default;
};

struct CommitBatchMessage {
    static constexpr std::size_t MaximumCommits = 32;

    std::uint32_t SyncGeneration = 0;                   // "g"
    std::vector<std::optional<CommitMessage>> Commits;  // "c"

    friend bool operator==(const CommitBatchMessage&, const CommitBatchMessage&) = default;
};

struct CommitProgressMessage {
    std::uint32_t SyncGeneration = 0;  // "g"
    std::int64_t AppliedRevision = 0;  // "r"

    friend bool operator==(const CommitProgressMessage&, const CommitProgressMessage&) = default;
};

struct CommitReceiptMessage {
    std::uint32_t SyncGeneration = 0;  // "g"
    std::int64_t Revision = 0;         // "r"
    std::string Sha256;                // "h"

    friend bool operator==(const CommitReceiptMessage&, const CommitReceiptMessage&) = default;
};

struct ControlReceiptMessage {
    std::uint64_t MessageId = 0;                      // "mid"
    WireMessageKind Kind = WireMessageKind::Unknown;  // "k"
    std::string HandshakeId;                          // "h"
    std::uint32_t SyncGeneration = 0;                 // "g"

    friend bool operator==(const ControlReceiptMessage&, const ControlReceiptMessage&) = default;
};

struct EphemeralMessage {
    std::string EntityId;                  // "id"
    std::uint64_t Sequence = 0;            // "seq"
    std::uint16_t StateTypeId = 0;         // "tid"
    std::uint16_t StateSchemaVersion = 0;  // "sv"
    std::string Payload;                   // "p"

    friend bool operator==(const EphemeralMessage&, const EphemeralMessage&) = default;
};

struct EphemeralBatchMessage {
    std::uint64_t BatchSequence = 0;                     // "b"
    std::int64_t TimestampMilliseconds = 0;              // "ts"
    std::vector<std::optional<EphemeralMessage>> Items;  // "i"

    friend bool operator==(const EphemeralBatchMessage&, const EphemeralBatchMessage&) = default;
};

enum class CommitBatchValidationError : std::uint8_t {
    None = 0,
    InvalidLength,  // not 1 to 32 commits
    InvalidCommit,  // a missing commit, a revision below 1 or not one above its previous revision, a break in
                    // the chain, or a commit without events
    InvalidEvent,   // a missing event, type id 0, schema version 0 or a null payload
};

// The batch's own consistency, first failure wins.
CommitBatchValidationError ValidateCommitBatch(const CommitBatchMessage& batch) noexcept;

const Mapping::RecordMap<CommandMessage>& WireMapping(Mapping::Tag<CommandMessage>);
const Mapping::RecordMap<CommandResultMessage>& WireMapping(Mapping::Tag<CommandResultMessage>);
const Mapping::RecordMap<DomainEventRecord>& WireMapping(Mapping::Tag<DomainEventRecord>);
const Mapping::RecordMap<CommitMessage>& WireMapping(Mapping::Tag<CommitMessage>);
const Mapping::RecordMap<CommitBatchMessage>& WireMapping(Mapping::Tag<CommitBatchMessage>);
const Mapping::RecordMap<CommitProgressMessage>& WireMapping(Mapping::Tag<CommitProgressMessage>);
const Mapping::RecordMap<CommitReceiptMessage>& WireMapping(Mapping::Tag<CommitReceiptMessage>);
const Mapping::RecordMap<ControlReceiptMessage>& WireMapping(Mapping::Tag<ControlReceiptMessage>);
const Mapping::RecordMap<EphemeralMessage>& WireMapping(Mapping::Tag<EphemeralMessage>);
const Mapping::RecordMap<EphemeralBatchMessage>& WireMapping(Mapping::Tag<EphemeralBatchMessage>);
// Reads a batch as its mapping does, from a parsed document that is the caller's own: the ids and payloads of the
// first items are taken over from the document (left empty there) instead of copied.
bool ReadTakingTexts(Json::Value& document, EphemeralBatchMessage& batch, std::string& error);

}  // namespace Quorvane::Pellowick::Networking::Protocol
