/*
 * Cuts a snapshot into a Begin, Base64 chunks and an End, and puts such a transfer back together
 * on the receiving side. Fragment optionally compresses, then slices and hashes the bytes that
 * will be sent. The assembler holds one transfer at a time: Begin opens it, AddChunk fills slots
 * in any order, and End joins, verifies and unpacks them. SnapshotTransferLimits bounds both
 * sides, so a receiver with tighter limits than the sender can refuse a transfer. Bad arguments to
 * the fragmenter throw, while bad records from a peer come back as Rejected results.
 */
#include "core/protocol/snapshot_transfer.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/codec/base64.hpp"
#include "core/protocol/codec/gzip.hpp"
#include "core/protocol/codec/sha256.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

// The first size at which compression is tried: 512 bytes go out as they are, 513 may be packed.
constexpr std::size_t CompressionMinimumBytes = 513;
// A gzip member has a 10-byte header and an 8-byte trailer, so shorter data cannot be gzip.
constexpr std::int32_t MinimumGzipBytes = 18;

char LowerHex(char c) noexcept { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares hexadecimal digests so that a peer may write A to F in either case. The size test must
// come first, because std::equal reads as many characters from b as a has.
bool EqualsIgnoringHexCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerHex(x) == LowerHex(y); });
}

}  // namespace

SnapshotTransferLimits::SnapshotTransferLimits(std::int32_t maxSnapshotBytes, std::int32_t maxChunkCount,
                                               std::int32_t maxRawChunkBytes, std::int64_t assemblyTimeoutMilliseconds)
    : _maxSnapshotBytes(maxSnapshotBytes),
      _maxChunkCount(maxChunkCount),
      _maxRawChunkBytes(maxRawChunkBytes),
      _assemblyTimeoutMilliseconds(assemblyTimeoutMilliseconds) {
    using Foundation::ArgumentOutOfRangeError;
    if (maxSnapshotBytes < 1) {
        throw ArgumentOutOfRangeError("maxSnapshotBytes", maxSnapshotBytes,
                                      "The snapshot byte limit must be positive.");
    }
    if (maxChunkCount < 1) {
        throw ArgumentOutOfRangeError("maxChunkCount", maxChunkCount, "The chunk count limit must be positive.");
    }
    // Lowering only the snapshot limit below the default chunk size of 900 fails here, so both
    // have to be lowered together.
    if (maxRawChunkBytes < 1 || maxRawChunkBytes > maxSnapshotBytes) {
        throw ArgumentOutOfRangeError("maxRawChunkBytes", maxRawChunkBytes,
                                      "The chunk size must be positive and within the snapshot byte limit.");
    }
    if (assemblyTimeoutMilliseconds <= 0) {
        throw ArgumentOutOfRangeError("assemblyTimeoutMilliseconds", assemblyTimeoutMilliseconds,
                                      "The assembly time-out must be positive.");
    }
    // Guarantees that any snapshot within the byte limit can be cut into the allowed number of
    // chunks. With the defaults, 8192 times 900 is 7372800, which covers 4194304. The product is
    // taken in 64 bits because two 32-bit limits can overflow 32 bits.
    if (static_cast<std::int64_t>(maxSnapshotBytes) >
        static_cast<std::int64_t>(maxChunkCount) * static_cast<std::int64_t>(maxRawChunkBytes)) {
        throw Foundation::ArgumentError(
            "Snapshot byte limit must fit inside the configured chunk count and chunk size.", "maxSnapshotBytes");
    }
}

SnapshotFragmentationResult SnapshotFragmenter::Fragment(std::string_view snapshotId, Codec::ByteView snapshotBytes,
                                                         std::int64_t revision, std::int64_t serverTick,
                                                         std::uint16_t snapshotSchemaVersion,
                                                         std::string_view assetCatalogHash, bool compress) const {
    using Foundation::ArgumentOutOfRangeError;
    if (Foundation::Text::IsNullOrWhiteSpace(snapshotId)) {
        throw Foundation::ArgumentError("A snapshot id is required.", "snapshotId");
    }
    // The limit applies to the size before compression, so a snapshot that would pack small enough
    // is still refused. It also keeps the later casts of sizes to 32 bits exact.
    if (snapshotBytes.size() > static_cast<std::size_t>(_limits.MaxSnapshotBytes())) {
        throw ArgumentOutOfRangeError("snapshotBytes", static_cast<std::uint64_t>(snapshotBytes.size()),
                                      "Snapshot exceeds " + std::to_string(_limits.MaxSnapshotBytes()) + " bytes.");
    }
    if (revision < 0) {
        throw ArgumentOutOfRangeError("revision", revision, "A snapshot revision must not be negative.");
    }
    if (serverTick < 0) {
        throw ArgumentOutOfRangeError("serverTick", serverTick, "A snapshot server tick must not be negative.");
    }
    if (snapshotSchemaVersion == 0) {
        throw ArgumentOutOfRangeError("snapshotSchemaVersion", snapshotSchemaVersion,
                                      "A snapshot schema version must not be 0.");
    }

    Codec::Bytes sent(snapshotBytes.begin(), snapshotBytes.end());
    bool compressed = false;
    if (compress && snapshotBytes.size() >= CompressionMinimumBytes) {
        auto packed = Codec::GzipCompress(snapshotBytes);
        // Packed data is kept only when strictly smaller. The assembler refuses a compressed Begin
        // whose uncompressed size is not greater than its sent size.
        if (packed.size() < sent.size()) {
            sent = std::move(packed);
            compressed = true;
        }
    }
    const auto chunkSize = static_cast<std::size_t>(_limits.MaxRawChunkBytes());
    // Rounds up: 2000 bytes with chunks of 900 give 2899 / 900 = 3. Empty input would give 0, but
    // the assembler needs at least one chunk, so it is raised to 1.
    const std::size_t count = std::max<std::size_t>(1, (sent.size() + chunkSize - 1) / chunkSize);
    if (count > static_cast<std::size_t>(_limits.MaxChunkCount())) {
        throw Foundation::InvalidOperationError("Snapshot requires too many chunks.");
    }

    std::vector<SnapshotChunkMessage> chunks;
    chunks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // For 2000 bytes the slices are 900, 900 and 200, the last starting at 1800. For empty
        // input both offset and length are 0, giving one chunk with empty text.
        const std::size_t offset = std::min(i * chunkSize, sent.size());
        const std::size_t length = std::min(chunkSize, sent.size() - offset);
        SnapshotChunkMessage chunk;
        chunk.SnapshotId = std::string(snapshotId);
        chunk.ChunkIndex = static_cast<std::int32_t>(i);
        chunk.ChunkCount = static_cast<std::int32_t>(count);
        chunk.RawByteCount = static_cast<std::int32_t>(length);
        chunk.Base64Data = Codec::Base64Encode(Codec::ByteView(sent).subspan(offset, length));
        chunks.push_back(std::move(chunk));
    }

    SnapshotBeginMessage begin;
    begin.SnapshotId = std::string(snapshotId);
    begin.Revision = revision;
    begin.ServerTick = serverTick;
    begin.SnapshotSchemaVersion = snapshotSchemaVersion;
    begin.AssetCatalogHash = std::string(assetCatalogHash);
    begin.ChunkCount = static_cast<std::int32_t>(count);
    begin.TotalBytes = static_cast<std::int32_t>(sent.size());
    begin.Compressed = compressed;
    begin.UncompressedBytes = static_cast<std::int32_t>(snapshotBytes.size());
    // Hashes the bytes as sent, because the assembler verifies them before it unpacks anything.
    begin.Sha256 = ComputeSha256(sent);

    SnapshotEndMessage end;
    end.SnapshotId = std::string(snapshotId);
    end.Revision = revision;
    return SnapshotFragmentationResult(std::move(begin), std::move(chunks), std::move(end));
}

std::string SnapshotFragmenter::ComputeSha256(Codec::ByteView bytes) { return Codec::Sha256Hex(bytes); }

// Checks the Begin by itself against the limits. Whether the bytes fit the declared number of
// chunks is tested separately in Begin.
bool SnapshotAssembler::IsValidBegin(const SnapshotBeginMessage& begin) const noexcept {
    const std::int32_t maxBytes = _limits.MaxSnapshotBytes();
    if (Foundation::Text::IsNullOrWhiteSpace(begin.SnapshotId) || begin.Revision < 0 || begin.ServerTick < 0 ||
        begin.SnapshotSchemaVersion == 0 || begin.TotalBytes < 0 || begin.TotalBytes > maxBytes ||
        begin.UncompressedBytes < 0 || begin.UncompressedBytes > maxBytes) {
        return false;
    }
    // A compressed transfer must really have shrunk, so 600 bytes sent for 600 uncompressed is
    // refused. Without compression the uncompressed size may be left at 0 or must equal
    // TotalBytes.
    if (begin.Compressed) {
        if (begin.TotalBytes < MinimumGzipBytes || begin.UncompressedBytes <= begin.TotalBytes) {
            return false;
        }
    } else if (begin.UncompressedBytes != 0 && begin.UncompressedBytes != begin.TotalBytes) {
        return false;
    }
    return begin.ChunkCount >= 1 && begin.ChunkCount <= _limits.MaxChunkCount() && Codec::IsSha256Hex(begin.Sha256);
}

SnapshotAssemblyResult SnapshotAssembler::Begin(const SnapshotBeginMessage& begin, std::int64_t nowMilliseconds) {
    // Runs before the checks, so even a refused Begin drops the transfer that was in progress.
    Reset();
    if (!IsValidBegin(begin)) {
        return SnapshotAssemblyResult::Rejected("Invalid snapshot begin metadata.");
    }
    // Two chunks of at most 900 bytes hold 1800, so a Begin declaring 2000 bytes in two chunks
    // could never complete.
    if (static_cast<std::int64_t>(begin.ChunkCount) * _limits.MaxRawChunkBytes() < begin.TotalBytes) {
        return SnapshotAssemblyResult::Rejected("Snapshot byte count exceeds its chunk capacity.");
    }
    _begin = begin;
    // One empty slot per chunk lets chunks arrive in any order and shows which have come.
    // IsValidBegin has already bounded the count.
    _chunks.assign(static_cast<std::size_t>(begin.ChunkCount), std::nullopt);
    // The time-out runs from here for the whole transfer, and arriving chunks do not extend it.
    _startedAt = nowMilliseconds;
    return SnapshotAssemblyResult::Accepted();
}

SnapshotAssemblyResult SnapshotAssembler::CheckTimeout(std::int64_t nowMilliseconds) {
    // Without an active transfer there is nothing to expire, so the result is Accepted. Callers
    // therefore still have to test _begin themselves.
    if (_begin) {
        // Unsigned difference: exact for any two readings once now >= start.
        const bool expired = nowMilliseconds < _startedAt ||
                             static_cast<std::uint64_t>(nowMilliseconds) - static_cast<std::uint64_t>(_startedAt) >
                                 static_cast<std::uint64_t>(_limits.AssemblyTimeoutMilliseconds());
        if (expired) {
            Reset();
            return SnapshotAssemblyResult::TimedOut();
        }
    }
    return SnapshotAssemblyResult::Accepted();
}

// A rejected chunk leaves the transfer and its counters unchanged, so a correct copy can still
// follow. Only a time-out ends the transfer here.
SnapshotAssemblyResult SnapshotAssembler::AddChunk(const SnapshotChunkMessage& chunk, std::int64_t nowMilliseconds) {
    if (auto timeout = CheckTimeout(nowMilliseconds); timeout.Status() == SnapshotAssemblyStatus::TimedOut) {
        return timeout;
    }
    const auto maxChunkBytes = _limits.MaxRawChunkBytes();
    // Bounds the text before it is decoded: with 900-byte chunks, more than 1200 characters are
    // refused without decoding.
    const auto maxCharacters = Codec::Base64EncodedLength(static_cast<std::size_t>(maxChunkBytes));
    // The test of _begin must stay first, since the later ones read through it.
    if (!_begin || chunk.SnapshotId != _begin->SnapshotId || chunk.ChunkCount != _begin->ChunkCount ||
        chunk.ChunkIndex < 0 || chunk.ChunkIndex >= _begin->ChunkCount || chunk.RawByteCount < 0 ||
        chunk.RawByteCount > maxChunkBytes || !chunk.Base64Data || chunk.Base64Data->size() > maxCharacters) {
        return SnapshotAssemblyResult::Rejected("Invalid snapshot chunk metadata.");
    }
    auto bytes = Codec::TryBase64Decode(*chunk.Base64Data);
    if (!bytes) {
        return SnapshotAssemblyResult::Rejected("Snapshot chunk is not valid Base64.");
    }
    if (bytes->size() != static_cast<std::size_t>(chunk.RawByteCount)) {
        return SnapshotAssemblyResult::Rejected("Snapshot chunk byte count does not match.");
    }
    auto& slot = _chunks[static_cast<std::size_t>(chunk.ChunkIndex)];
    // A repeat returns before the counters change, so each index counts once. The same bytes again
    // are harmless, but different bytes for a filled slot are refused and the first copy stays.
    if (slot) {
        return Codec::ConstantTimeEquals(*slot, *bytes)
                   ? SnapshotAssemblyResult::Duplicate()
                   : SnapshotAssemblyResult::Rejected("Conflicting duplicate snapshot chunk.");
    }
    // Worked out before the move below, which takes the contents of bytes.
    const auto after = _receivedBytes + static_cast<std::int64_t>(bytes->size());
    if (after > _begin->TotalBytes || after > _limits.MaxSnapshotBytes()) {
        return SnapshotAssemblyResult::Rejected("Snapshot chunks exceed the declared byte count.");
    }
    slot = std::move(*bytes);
    _receivedChunks += 1;
    _receivedBytes = after;
    return SnapshotAssemblyResult::Accepted();
}

SnapshotAssemblyResult SnapshotAssembler::End(const SnapshotEndMessage& end, std::int64_t nowMilliseconds) {
    if (auto timeout = CheckTimeout(nowMilliseconds); timeout.Status() == SnapshotAssemblyStatus::TimedOut) {
        return timeout;
    }
    // Refusals up to and including the incomplete case keep the transfer open, so missing chunks
    // can still arrive and End can be sent again.
    if (!_begin || end.SnapshotId != _begin->SnapshotId || end.Revision != _begin->Revision) {
        return SnapshotAssemblyResult::Rejected("Snapshot end does not match the active transfer.");
    }
    // Each filled slot counted once, so reaching ChunkCount means that every slot holds a value.
    // The join below dereferences them without a test on that ground.
    if (_receivedChunks < _begin->ChunkCount || _receivedBytes < _begin->TotalBytes) {
        return SnapshotAssemblyResult::Rejected("Snapshot is incomplete.");
    }
    Codec::Bytes joined;
    joined.reserve(static_cast<std::size_t>(_receivedBytes));
    for (const auto& chunk : _chunks) {
        joined.insert(joined.end(), chunk->begin(), chunk->end());
    }
    const SnapshotBeginMessage begin = std::move(*_begin);
    // From here the transfer is over whatever the outcome, and a failed hash or unpacking needs a
    // new Begin. The Begin is moved out first because Reset clears it.
    Reset();
    if (!EqualsIgnoringHexCase(SnapshotFragmenter::ComputeSha256(joined), begin.Sha256)) {
        return SnapshotAssemblyResult::Rejected("Snapshot SHA-256 does not match.");
    }
    if (!begin.Compressed) {
        return SnapshotAssemblyResult::Completed(std::move(joined));
    }
    const auto expected = static_cast<std::size_t>(begin.UncompressedBytes);
    // The expected size was held within MaxSnapshotBytes by IsValidBegin. The unpacked length must
    // match it exactly, so shorter output is refused too.
    auto document = Codec::TryGunzip(joined, expected);
    if (!document || document->size() != expected) {
        return SnapshotAssemblyResult::Rejected("Invalid compressed snapshot or decompressed byte count.");
    }
    return SnapshotAssemblyResult::Completed(std::move(*document));
}

// Clears all transfer state together, since the counters and slots have meaning only for the held
// Begin. The limits stay, so the assembler can be used again.
void SnapshotAssembler::Reset() noexcept {
    _begin.reset();
    _chunks.clear();
    _receivedChunks = 0;
    _receivedBytes = 0;
    _startedAt = 0;
}

const std::string& SnapshotAssembler::ActiveSnapshotId() const noexcept {
    // Gives the inactive case something lasting to refer to. The id of an active transfer lives in
    // _begin, so copy it if it is needed after a Begin, End, Reset or time-out.
    static const std::string empty;
    return _begin ? _begin->SnapshotId : empty;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
