/*
 * Ties the command, commit and ephemeral records to short wire keys, checks the consistency of
 * commit batches, and reads ephemeral batches while moving texts out of the parsed document. Each
 * WireMapping overload is picked by its Tag argument and returns one shared table of member and
 * key pairs. ReadTakingTexts wraps the mapped read of a batch and repeats some of those keys as
 * literals. ValidateCommitBatch works on the finished record, whose lists may still hold null
 * entries.
 */
#include "core/protocol/command_messages.hpp"

#include "core/json/value.hpp"
#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "core/protocol/mapping/record_map.hpp"

#include <array>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Protocol {

using Mapping::RecordMap;
using Mapping::Tag;

// Walks the commits in order and checks each commit's events before moving on to the next commit.
// A bad event in the first commit is therefore reported as InvalidEvent even when the second
// commit breaks the chain. SyncGeneration is not looked at.
CommitBatchValidationError ValidateCommitBatch(const CommitBatchMessage& batch) noexcept {
    if (batch.Commits.empty() || batch.Commits.size() > CommitBatchMessage::MaximumCommits) {
        return CommitBatchValidationError::InvalidLength;
    }
    const CommitMessage* previous = nullptr;
    for (const auto& commit : batch.Commits) {
        // The order of these tests matters: the null test guards every dereference, and the test
        // for a revision below 1 keeps the subtraction from overflowing at the lowest 64-bit
        // value. With a previous commit at revision 8, the next must carry PreviousRevision 8 and
        // Revision 9; the first commit may start at any revision from 1 up.
        if (!commit || commit->Revision < 1 || commit->PreviousRevision != commit->Revision - 1 ||
            (previous && commit->PreviousRevision != previous->Revision) || commit->Events.empty()) {
            return CommitBatchValidationError::InvalidCommit;
        }
        for (const auto& event : commit->Events) {
            // A payload that is empty text passes; only a null one is refused.
            if (!event || event->TypeId == 0 || event->SchemaVersion == 0 || !event->Payload) {
                return CommitBatchValidationError::InvalidEvent;
            }
        }
        // Points into the batch's own vector, which is const here and so cannot reallocate during
        // the walk.
        previous = &*commit;
    }
    return CommitBatchValidationError::None;
}

// The table is a function-local static, built once on the first call, so the returned reference
// stays good for later callers. The mappings below follow the same pattern.
const RecordMap<CommandMessage>& WireMapping(Tag<CommandMessage>) {
    static const auto map = RecordMap<CommandMessage>()
                                .Add<&CommandMessage::ClientInstanceId>("ci")
                                .Add<&CommandMessage::CommandSequence>("seq")
                                .Add<&CommandMessage::AppliedRevision>("r")
                                .Add<&CommandMessage::CommandTypeId>("ct")
                                .Add<&CommandMessage::CommandSchemaVersion>("csv")
                                .Add<&CommandMessage::Payload>("p");
    return map;
}

// Keys are unique within one record only: "c" is the reason code here but the commit list in
// CommitBatchMessage, so a key has no meaning without its record type.
const RecordMap<CommandResultMessage>& WireMapping(Tag<CommandResultMessage>) {
    static const auto map = RecordMap<CommandResultMessage>()
                                .Add<&CommandResultMessage::ClientInstanceId>("ci")
                                .Add<&CommandResultMessage::CommandSequence>("seq")
                                .Add<&CommandResultMessage::Status>("s")
                                .Add<&CommandResultMessage::ResultingRevision>("rr")
                                .Add<&CommandResultMessage::CurrentRevision>("cr")
                                .Add<&CommandResultMessage::ReasonCode>("c")
                                .Add<&CommandResultMessage::Reason>("m");
    return map;
}

// Payload is an optional string, which keeps a null from a peer distinct from empty text until
// ValidateCommitBatch sees it.
const RecordMap<DomainEventRecord>& WireMapping(Tag<DomainEventRecord>) {
    static const auto map = RecordMap<DomainEventRecord>()
                                .Add<&DomainEventRecord::TypeId>("tid")
                                .Add<&DomainEventRecord::SchemaVersion>("sv")
                                .Add<&DomainEventRecord::Payload>("p");
    return map;
}

// "ci" and "seq" name the command that caused the commit, under the same keys that CommandMessage
// uses for its sender and sequence.
const RecordMap<CommitMessage>& WireMapping(Tag<CommitMessage>) {
    static const auto map = RecordMap<CommitMessage>()
                                .Add<&CommitMessage::PreviousRevision>("pr")
                                .Add<&CommitMessage::Revision>("r")
                                .Add<&CommitMessage::ServerTick>("st")
                                .Add<&CommitMessage::CauseClientInstanceId>("ci")
                                .Add<&CommitMessage::CauseCommandSequence>("seq")
                                .Add<&CommitMessage::Events>("ev");
    return map;
}

const RecordMap<CommitBatchMessage>& WireMapping(Tag<CommitBatchMessage>) {
    static const auto map =
        RecordMap<CommitBatchMessage>().Add<&CommitBatchMessage::SyncGeneration>("g").Add<&CommitBatchMessage::Commits>(
            "c");
    return map;
}

const RecordMap<CommitProgressMessage>& WireMapping(Tag<CommitProgressMessage>) {
    static const auto map = RecordMap<CommitProgressMessage>()
                                .Add<&CommitProgressMessage::SyncGeneration>("g")
                                .Add<&CommitProgressMessage::AppliedRevision>("r");
    return map;
}

const RecordMap<CommitReceiptMessage>& WireMapping(Tag<CommitReceiptMessage>) {
    static const auto map = RecordMap<CommitReceiptMessage>()
                                .Add<&CommitReceiptMessage::SyncGeneration>("g")
                                .Add<&CommitReceiptMessage::Revision>("r")
                                .Add<&CommitReceiptMessage::Sha256>("h");
    return map;
}

const RecordMap<ControlReceiptMessage>& WireMapping(Tag<ControlReceiptMessage>) {
    static const auto map = RecordMap<ControlReceiptMessage>()
                                .Add<&ControlReceiptMessage::MessageId>("mid")
                                .Add<&ControlReceiptMessage::Kind>("k")
                                .Add<&ControlReceiptMessage::HandshakeId>("h")
                                .Add<&ControlReceiptMessage::SyncGeneration>("g");
    return map;
}

// ReadTakingTexts looks up "id" and "p" by literal name, so a change to either key here has to be
// made there as well.
const RecordMap<EphemeralMessage>& WireMapping(Tag<EphemeralMessage>) {
    static const auto map = RecordMap<EphemeralMessage>()
                                .Add<&EphemeralMessage::EntityId>("id")
                                .Add<&EphemeralMessage::Sequence>("seq")
                                .Add<&EphemeralMessage::StateTypeId>("tid")
                                .Add<&EphemeralMessage::StateSchemaVersion>("sv")
                                .Add<&EphemeralMessage::Payload>("p");
    return map;
}

// The "i" key is also spelled out in ReadTakingTexts, which finds the item array by it before this
// mapping runs.
const RecordMap<EphemeralBatchMessage>& WireMapping(Tag<EphemeralBatchMessage>) {
    static const auto map = RecordMap<EphemeralBatchMessage>()
                                .Add<&EphemeralBatchMessage::BatchSequence>("b")
                                .Add<&EphemeralBatchMessage::TimestampMilliseconds>("ts")
                                .Add<&EphemeralBatchMessage::Items>("i");
    return map;
}

// Runs in three steps: swap texts out of the document, map the document, swap the texts into the
// mapped items. Items are matched by position, so slot 3 of the side array belongs to element 3 of
// both the JSON array and batch.Items.
bool ReadTakingTexts(Json::Value& document, EphemeralBatchMessage& batch, std::string& error) {
    // The texts go aside before the mapping reads the document, which then reads them as the empty strings they
    // leave behind (their kinds unchanged), and are put in place after it.
    struct Texts {
        std::string Id;
        std::string Payload;
        bool HasId = false;
        bool HasPayload = false;
    };
    // One slot for each item up to the protocol's maximum. Items past that are left untouched in
    // the document and get their texts through the mapping, so a longer list still reads
    // completely.
    std::array<Texts, EphemeralBatchProtocol::MaximumItems> aside{};
    const auto takeAside = [](Json::Value& item, std::string_view name, std::string& into) {
        for (auto& member : item.Members()) {
            if (member.Name == name) {
                // A member of another kind, such as a number or null, gives no string to take. It
                // stays as it was for the mapping to judge, and the false result stops the later
                // step from overwriting what the mapping produced.
                std::string* text = member.Value.MutableString();
                if (text != nullptr) {
                    into.swap(*text);
                }
                return text != nullptr;
            }
        }
        return false;
    };
    for (auto& member : document.Members()) {
        // Anything other than an array under "i" is also left for the mapping to deal with.
        if (member.Name != "i" || !member.Value.IsArray()) {
            continue;
        }
        auto& items = member.Value.Items();
        for (std::size_t i = 0; i < items.size() && i < aside.size(); ++i) {
            if (items[i].IsObject()) {
                aside[i].HasId = takeAside(items[i], "id", aside[i].Id);
                aside[i].HasPayload = takeAside(items[i], "p", aside[i].Payload);
            }
        }
    }
    // On failure the texts are not put back, so the document keeps its emptied strings and should
    // not be read again.
    if (!Mapping::FromJsonValue(document, batch, error)) {
        return false;
    }
    for (std::size_t i = 0; i < batch.Items.size() && i < aside.size(); ++i) {
        // A null list entry has no record to receive texts.
        if (!batch.Items[i]) {
            continue;
        }
        // The flag, not the text's length, decides the swap: it records that a string was really
        // taken from this item.
        if (aside[i].HasId) {
            batch.Items[i]->EntityId.swap(aside[i].Id);
        }
        if (aside[i].HasPayload) {
            batch.Items[i]->Payload.swap(aside[i].Payload);
        }
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
