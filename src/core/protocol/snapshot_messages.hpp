/*
 * Declares the plain data records for a world snapshot and for sending it in pieces, with the
 * functions that give their wire mappings. A transfer is one Begin, its chunks and an End, tied
 * together by SnapshotId, and the Ack carries the revision that was applied. The records check
 * nothing themselves, so default values need not be acceptable to the assembler. Their equality
 * operators compare every member.
 */
#pragma once

// The world snapshot document and the four records of its transfer.

#include "core/protocol/mapping/record_map_fwd.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Networking::Protocol {

// This is the default version of a new WorldSnapshotDocument. SnapshotBeginMessage starts at 0
// instead, which the assembler refuses, so a sender has to set it.
struct WorldSnapshotSchema {
    static constexpr std::uint16_t CurrentVersion = 1;
};

struct WorldSnapshotSection {
    std::uint16_t TypeId = 0;         // "tid"
    std::uint16_t SchemaVersion = 0;  // "sv"
    std::string Payload;              // "p"

    friend bool operator==(const WorldSnapshotSection&, const WorldSnapshotSection&) = default;
};

struct WorldSnapshotDocument {
    std::uint16_t SnapshotSchemaVersion = WorldSnapshotSchema::CurrentVersion;  // "sv"
    std::string SessionId;                                                      // "sid"
    std::uint32_t AuthorityEpoch = 0;                                           // "e"
    std::int64_t Revision = 0;                                                  // "r"
    std::int64_t ServerTick = 0;                                                // "st"
    std::string AssetCatalogVersion;                                            // "acv"
    std::string AssetCatalogHash;                                               // "ach"
    // An entry can be empty, so test each one before reading it. The vector type does not enforce
    // the order.
    std::vector<std::optional<WorldSnapshotSection>> Sections;                  // "sec", rising type id

    friend bool operator==(const WorldSnapshotDocument&, const WorldSnapshotDocument&) = default;
};

struct SnapshotBeginMessage {
    // The assembler matches records by SnapshotId and does not read this number.
    std::uint32_t SyncGeneration = 0;         // "g"
    std::string SnapshotId;                   // "id"
    std::int64_t Revision = 0;                // "r"
    std::int64_t ServerTick = 0;              // "st"
    std::uint16_t SnapshotSchemaVersion = 0;  // "sv"
    std::string AssetCatalogHash;             // "ach"
    std::int32_t ChunkCount = 0;              // "cc"
    // Size of the bytes as sent, summed over all chunks before Base64. It equals the snapshot's
    // size only when nothing was compressed.
    std::int32_t TotalBytes = 0;              // "bytes"
    bool Compressed = false;                  // "z"
    // For an uncompressed transfer the assembler accepts either 0 or the same value as TotalBytes.
    // For a compressed one it must be greater than TotalBytes.
    std::int32_t UncompressedBytes = 0;       // "raw"
    // Covers the joined bytes as sent, so for a compressed transfer it is the hash of the gzip
    // data and not of the document.
    std::string Sha256;                       // "sha"

    friend bool operator==(const SnapshotBeginMessage&, const SnapshotBeginMessage&) = default;
};

struct SnapshotChunkMessage {
    std::uint32_t SyncGeneration = 0;  // "g"
    std::string SnapshotId;            // "id"
    std::int32_t ChunkIndex = 0;       // "i"
    // Repeats the Begin's count, and the assembler refuses a chunk whose count differs.
    std::int32_t ChunkCount = 0;       // "cc"
    // Size after decoding, not the length of the text: 900 bytes become 1200 Base64 characters.
    std::int32_t RawByteCount = 0;     // "bytes"
    // "d"; null only when a peer sent null (an empty chunk is the empty text).
    std::optional<std::string> Base64Data = std::string();

    friend bool operator==(const SnapshotChunkMessage&, const SnapshotChunkMessage&) = default;
};

struct SnapshotEndMessage {
    std::uint32_t SyncGeneration = 0;  // "g"
    std::string SnapshotId;            // "id"
    std::int64_t Revision = 0;         // "r"

    friend bool operator==(const SnapshotEndMessage&, const SnapshotEndMessage&) = default;
};

struct SnapshotAckMessage {
    std::uint32_t SyncGeneration = 0;  // "g"
    std::string SnapshotId;            // "id"
    std::int64_t AppliedRevision = 0;  // "r"

    friend bool operator==(const SnapshotAckMessage&, const SnapshotAckMessage&) = default;
};

// These overloads sit in the records' own namespace, so an unqualified call with a Tag of a record
// finds them by argument-dependent lookup.
const Mapping::RecordMap<WorldSnapshotSection>& WireMapping(Mapping::Tag<WorldSnapshotSection>);
const Mapping::RecordMap<WorldSnapshotDocument>& WireMapping(Mapping::Tag<WorldSnapshotDocument>);
const Mapping::RecordMap<SnapshotBeginMessage>& WireMapping(Mapping::Tag<SnapshotBeginMessage>);
const Mapping::RecordMap<SnapshotChunkMessage>& WireMapping(Mapping::Tag<SnapshotChunkMessage>);
const Mapping::RecordMap<SnapshotEndMessage>& WireMapping(Mapping::Tag<SnapshotEndMessage>);
const Mapping::RecordMap<SnapshotAckMessage>& WireMapping(Mapping::Tag<SnapshotAckMessage>);

}  // namespace Quorvane::Pellowick::Networking::Protocol
