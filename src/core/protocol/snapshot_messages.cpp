/*
 * Binds each snapshot record's members to the short keys that name them on the wire. Each overload
 * builds its map once, on the first call, and then returns a reference to that same static object.
 * The key strings are the contract with the peer, so a member can be renamed freely but a changed
 * key alters the format. Keys have meaning only within their own record, and several are reused
 * for different members.
 */
#include "core/protocol/snapshot_messages.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Networking::Protocol {

using Mapping::RecordMap;
using Mapping::Tag;

// The unnamed Tag argument carries no data and only selects the overload. The map is a
// function-local static, so the returned reference stays valid after the call and first use from
// several threads builds it once.
const RecordMap<WorldSnapshotSection>& WireMapping(Tag<WorldSnapshotSection>) {
    static const auto map = RecordMap<WorldSnapshotSection>()
                                .Add<&WorldSnapshotSection::TypeId>("tid")
                                .Add<&WorldSnapshotSection::SchemaVersion>("sv")
                                .Add<&WorldSnapshotSection::Payload>("p");
    return map;
}

// Here "sv" is the version of the whole document, while inside an entry of "sec" the same key is
// the version of that one section.
const RecordMap<WorldSnapshotDocument>& WireMapping(Tag<WorldSnapshotDocument>) {
    static const auto map = RecordMap<WorldSnapshotDocument>()
                                .Add<&WorldSnapshotDocument::SnapshotSchemaVersion>("sv")
                                .Add<&WorldSnapshotDocument::SessionId>("sid")
                                .Add<&WorldSnapshotDocument::AuthorityEpoch>("e")
                                .Add<&WorldSnapshotDocument::Revision>("r")
                                .Add<&WorldSnapshotDocument::ServerTick>("st")
                                .Add<&WorldSnapshotDocument::AssetCatalogVersion>("acv")
                                .Add<&WorldSnapshotDocument::AssetCatalogHash>("ach")
                                .Add<&WorldSnapshotDocument::Sections>("sec");
    return map;
}

// Two sizes travel here: "bytes" counts what is sent in the chunks, after any compression, and
// "raw" counts the snapshot before compression. Swapping them would make the assembler refuse
// compressed transfers.
const RecordMap<SnapshotBeginMessage>& WireMapping(Tag<SnapshotBeginMessage>) {
    static const auto map = RecordMap<SnapshotBeginMessage>()
                                .Add<&SnapshotBeginMessage::SyncGeneration>("g")
                                .Add<&SnapshotBeginMessage::SnapshotId>("id")
                                .Add<&SnapshotBeginMessage::Revision>("r")
                                .Add<&SnapshotBeginMessage::ServerTick>("st")
                                .Add<&SnapshotBeginMessage::SnapshotSchemaVersion>("sv")
                                .Add<&SnapshotBeginMessage::AssetCatalogHash>("ach")
                                .Add<&SnapshotBeginMessage::ChunkCount>("cc")
                                .Add<&SnapshotBeginMessage::TotalBytes>("bytes")
                                .Add<&SnapshotBeginMessage::Compressed>("z")
                                .Add<&SnapshotBeginMessage::UncompressedBytes>("raw")
                                .Add<&SnapshotBeginMessage::Sha256>("sha");
    return map;
}

// In this record "bytes" is the decoded size of this one chunk, not the transfer's total as in the
// Begin record.
const RecordMap<SnapshotChunkMessage>& WireMapping(Tag<SnapshotChunkMessage>) {
    static const auto map = RecordMap<SnapshotChunkMessage>()
                                .Add<&SnapshotChunkMessage::SyncGeneration>("g")
                                .Add<&SnapshotChunkMessage::SnapshotId>("id")
                                .Add<&SnapshotChunkMessage::ChunkIndex>("i")
                                .Add<&SnapshotChunkMessage::ChunkCount>("cc")
                                .Add<&SnapshotChunkMessage::RawByteCount>("bytes")
                                .Add<&SnapshotChunkMessage::Base64Data>("d");
    return map;
}

// The assembler compares "id" and "r" with the Begin it holds, so both records must carry the same
// values.
const RecordMap<SnapshotEndMessage>& WireMapping(Tag<SnapshotEndMessage>) {
    static const auto map = RecordMap<SnapshotEndMessage>()
                                .Add<&SnapshotEndMessage::SyncGeneration>("g")
                                .Add<&SnapshotEndMessage::SnapshotId>("id")
                                .Add<&SnapshotEndMessage::Revision>("r");
    return map;
}

// The key "r" is bound to AppliedRevision here, although the member's name differs from the
// Revision of the other records.
const RecordMap<SnapshotAckMessage>& WireMapping(Tag<SnapshotAckMessage>) {
    static const auto map = RecordMap<SnapshotAckMessage>()
                                .Add<&SnapshotAckMessage::SyncGeneration>("g")
                                .Add<&SnapshotAckMessage::SnapshotId>("id")
                                .Add<&SnapshotAckMessage::AppliedRevision>("r");
    return map;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
