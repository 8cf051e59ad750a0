#pragma once

// World snapshots travel as a SnapshotBegin, Base64 chunks and a SnapshotEnd,
// the bytes optionally gzip-compressed and covered by one SHA-256. The
// fragmenter cuts a snapshot; the assembler checks and joins one transfer.

#include "core/protocol/codec/bytes.hpp"
#include "core/protocol/snapshot_messages.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Networking::Protocol {

class SnapshotTransferLimits {
public:
    static constexpr std::int32_t DefaultMaxSnapshotBytes = 4194304;
    static constexpr std::int32_t DefaultMaxChunkCount = 8192;
    static constexpr std::int32_t DefaultMaxRawChunkBytes = 900;
    static constexpr std::int64_t DefaultAssemblyTimeoutMilliseconds = 600000;

    // Raises ArgumentOutOfRangeError naming the first bad value, and ArgumentError
    // when the byte limit does not fit chunk count times chunk size.
    explicit SnapshotTransferLimits(std::int32_t maxSnapshotBytes = DefaultMaxSnapshotBytes,
                                    std::int32_t maxChunkCount = DefaultMaxChunkCount,
                                    std::int32_t maxRawChunkBytes = DefaultMaxRawChunkBytes,
                                    std::int64_t assemblyTimeoutMilliseconds = DefaultAssemblyTimeoutMilliseconds);

    std::int32_t MaxSnapshotBytes() const noexcept { return _maxSnapshotBytes; }
    std::int32_t MaxChunkCount() const noexcept { return _maxChunkCount; }
    std::int32_t MaxRawChunkBytes() const noexcept { return _maxRawChunkBytes; }
    std::int64_t AssemblyTimeoutMilliseconds() const noexcept { return _assemblyTimeoutMilliseconds; }

private:
    std::int32_t _maxSnapshotBytes;
    std::int32_t _maxChunkCount;
    std::int32_t _maxRawChunkBytes;
    std::int64_t _assemblyTimeoutMilliseconds;
};

class SnapshotFragmentationResult {
public:
    SnapshotFragmentationResult(SnapshotBeginMessage begin, std::vector<SnapshotChunkMessage> chunks,
                                SnapshotEndMessage end)
        : _begin(std::move(begin)), _chunks(std::move(chunks)), _end(std::move(end)) {}

    const SnapshotBeginMessage& Begin() const noexcept { return _begin; }
    const std::vector<SnapshotChunkMessage>& Chunks() const noexcept { return _chunks; }  // index order
    const SnapshotEndMessage& End() const noexcept { return _end; }

private:
    SnapshotBeginMessage _begin;
    std::vector<SnapshotChunkMessage> _chunks;
    SnapshotEndMessage _end;
};

class SnapshotFragmenter {
public:
    explicit SnapshotFragmenter(SnapshotTransferLimits limits = SnapshotTransferLimits()) : _limits(limits) {}

    const SnapshotTransferLimits& Limits() const noexcept { return _limits; }

    // Sync generations are left 0 for the caller to stamp. Raises ArgumentError
    // for a blank id, ArgumentOutOfRangeError for oversized bytes, a negative
    // revision or tick or schema 0, and InvalidOperationError when the bytes need
    // more chunks than the limits allow.
    SnapshotFragmentationResult Fragment(std::string_view snapshotId, Codec::ByteView snapshotBytes,
                                         std::int64_t revision, std::int64_t serverTick,
                                         std::uint16_t snapshotSchemaVersion, std::string_view assetCatalogHash,
                                         bool compress = true) const;

    // SHA-256 as 64 lower-case hexadecimal digits.
    static std::string ComputeSha256(Codec::ByteView bytes);

private:
    SnapshotTransferLimits _limits;
};

enum class SnapshotAssemblyStatus : std::int32_t {
    Accepted = 1,
    Duplicate = 2,
    Completed = 3,
    Rejected = 4,
    TimedOut = 5,
};

class SnapshotAssemblyResult {
public:
    static SnapshotAssemblyResult Accepted() { return SnapshotAssemblyResult(SnapshotAssemblyStatus::Accepted, {}); }
    static SnapshotAssemblyResult Duplicate() { return SnapshotAssemblyResult(SnapshotAssemblyStatus::Duplicate, {}); }
    static SnapshotAssemblyResult Completed(Codec::Bytes bytes) {
        return SnapshotAssemblyResult(SnapshotAssemblyStatus::Completed, {}, std::move(bytes));
    }
    static SnapshotAssemblyResult Rejected(std::string error) {
        return SnapshotAssemblyResult(SnapshotAssemblyStatus::Rejected, std::move(error));
    }
    static SnapshotAssemblyResult TimedOut() {
        return SnapshotAssemblyResult(SnapshotAssemblyStatus::TimedOut, "Snapshot assembly timed out.");
    }

    SnapshotAssemblyStatus Status() const noexcept { return _status; }
    const std::string& Error() const noexcept { return _error; }
    // The document bytes; only with Completed.
    const Codec::Bytes& SnapshotBytes() const noexcept { return _bytes; }
    Codec::Bytes TakeSnapshotBytes() noexcept { return std::move(_bytes); }
    bool IsSuccess() const noexcept {
        return _status == SnapshotAssemblyStatus::Accepted || _status == SnapshotAssemblyStatus::Duplicate ||
               _status == SnapshotAssemblyStatus::Completed;
    }

private:
    SnapshotAssemblyResult(SnapshotAssemblyStatus status, std::string error, Codec::Bytes bytes = {})
        : _status(status), _error(std::move(error)), _bytes(std::move(bytes)) {}

    SnapshotAssemblyStatus _status;
    std::string _error;
    Codec::Bytes _bytes;
};

class SnapshotAssembler {
public:
    explicit SnapshotAssembler(SnapshotTransferLimits limits = SnapshotTransferLimits()) : _limits(limits) {}

    // Forgets any transfer in progress, then checks and holds the Begin.
    SnapshotAssemblyResult Begin(const SnapshotBeginMessage& begin, std::int64_t nowMilliseconds);
    SnapshotAssemblyResult AddChunk(const SnapshotChunkMessage& chunk, std::int64_t nowMilliseconds);
    SnapshotAssemblyResult End(const SnapshotEndMessage& end, std::int64_t nowMilliseconds);
    // TimedOut (and the transfer forgotten) when now is before the start or more
    // than the time-out after it; otherwise Accepted.
    SnapshotAssemblyResult CheckTimeout(std::int64_t nowMilliseconds);
    void Reset() noexcept;

    const SnapshotTransferLimits& Limits() const noexcept { return _limits; }
    bool IsActive() const noexcept { return _begin.has_value(); }
    const std::string& ActiveSnapshotId() const noexcept;
    std::int64_t ReceivedBytes() const noexcept { return _receivedBytes; }
    std::int64_t TotalBytes() const noexcept { return _begin ? _begin->TotalBytes : 0; }

private:
    bool IsValidBegin(const SnapshotBeginMessage& begin) const noexcept;

    SnapshotTransferLimits _limits;
    std::optional<SnapshotBeginMessage> _begin;
    std::vector<std::optional<Codec::Bytes>> _chunks;
    std::int32_t _receivedChunks = 0;
    std::int64_t _receivedBytes = 0;
    std::int64_t _startedAt = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Protocol
