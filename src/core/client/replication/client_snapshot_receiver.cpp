/*
 * Runs a snapshot transfer as a small state machine around two pieces of state that must change
 * together: the assembler, which gathers the bytes, and the kept begin message, which tells
 * whether a later message belongs to the transfer. Begin sets both, AddChunk feeds the assembler,
 * and End takes the result, clears both and only then calls the store. A refused chunk, a time-out
 * or a Reset also drops the transfer. Ignored messages return before they reach the assembler or
 * the clock, so they change only the last error text.
 */
#include "core/client/replication/client_snapshot_receiver.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Client::Replication {

using Networking::Protocol::SnapshotAckMessage;
using Networking::Protocol::SnapshotAssemblyStatus;
using Networking::Protocol::SnapshotBeginMessage;
using Networking::Protocol::SnapshotChunkMessage;
using Networking::Protocol::SnapshotEndMessage;
using Networking::Protocol::SnapshotTransferLimits;

ClientSnapshotReceiver::ClientSnapshotReceiver(std::shared_ptr<IClientSnapshotStore> store,
                                               std::optional<SnapshotTransferLimits> limits)
    : _store(std::move(store)), _assembler(limits.value_or(SnapshotTransferLimits())) {
    // The member is tested because the parameter has already been moved from and is null here in
    // either case.
    if (!_store) {
        throw Foundation::ArgumentNullError("store");
    }
}

// Both values must match, since a different snapshot can carry the same generation. With no begin
// message kept, nothing matches.
bool ClientSnapshotReceiver::IsHeld(std::uint32_t syncGeneration, std::string_view snapshotId) const noexcept {
    return _begin && _begin->SnapshotId == snapshotId && _begin->SyncGeneration == syncGeneration;
}

// The stored maximum never goes back: a reading of 1000 after 1001 yields 1001. Neither Forget nor
// Reset lowers it.
std::int64_t ClientSnapshotReceiver::Latest(std::int64_t nowMilliseconds) noexcept {
    _latestMilliseconds = std::max(_latestMilliseconds, nowMilliseconds);
    return _latestMilliseconds;
}

// Leaves the last error alone, so callers can set the reason before or after dropping the
// transfer.
void ClientSnapshotReceiver::Forget() noexcept {
    _assembler.Reset();
    _begin.reset();
}

SnapshotAssemblyStatus ClientSnapshotReceiver::Begin(const SnapshotBeginMessage& message,
                                                     std::string_view expectedAssetCatalogHash,
                                                     std::int64_t nowMilliseconds) {
    // An equal generation counts as stale too: with 2 held, a begin for 2 is ignored and one for 3
    // goes on. The check applies only while a transfer is held.
    if (_begin && _begin->SyncGeneration >= message.SyncGeneration) {
        _lastError = "Ignored a begin marker from a stale snapshot transfer.";
        return SnapshotAssemblyStatus::Duplicate;
    }
    // This comes after the stale check, so a mismatch in an old begin cannot drop the held
    // transfer, while one in a newer begin does.
    if (message.AssetCatalogHash != expectedAssetCatalogHash) {
        _lastError = "Snapshot asset catalog hash does not match this client.";
        Forget();
        return SnapshotAssemblyStatus::Rejected;
    }
    auto result = _assembler.Begin(message, Latest(nowMilliseconds));
    _lastError = result.Error();
    if (result.IsSuccess()) {
        _begin = message;
    } else {
        _begin.reset();
    }
    return result.Status();
}

SnapshotAssemblyStatus ClientSnapshotReceiver::AddChunk(const SnapshotChunkMessage& message,
                                                        std::int64_t nowMilliseconds) {
    if (!IsHeld(message.SyncGeneration, message.SnapshotId)) {
        _lastError = "Ignored a chunk from a stale snapshot transfer.";
        return SnapshotAssemblyStatus::Duplicate;
    }
    auto result = _assembler.AddChunk(message, Latest(nowMilliseconds));
    _lastError = result.Error();
    if (!result.IsSuccess()) {
        Forget();
    }
    return result.Status();
}

SnapshotAssemblyStatus ClientSnapshotReceiver::End(const SnapshotEndMessage& message, std::int64_t nowMilliseconds,
                                                   std::optional<SnapshotAckMessage>& acknowledgement) {
    acknowledgement.reset();
    if (!IsHeld(message.SyncGeneration, message.SnapshotId)) {
        _lastError = "Ignored an end marker from a stale snapshot transfer.";
        return SnapshotAssemblyStatus::Duplicate;
    }
    auto result = _assembler.End(message, Latest(nowMilliseconds));
    _lastError = result.Error();
    // Taken out before Forget empties the optional, because the store call and the acknowledgement
    // still need its fields.
    const SnapshotBeginMessage begin = std::move(*_begin);
    // The transfer ends here whatever the answer; nothing of it is kept.
    Forget();
    if (result.Status() != SnapshotAssemblyStatus::Completed) {
        return result.Status();
    }
    // An exception from the store becomes a Rejected status with its text as the last error, and
    // the acknowledgement stays empty.
    try {
        _store->ReplaceFromSnapshot(result.SnapshotBytes(), begin.Revision, begin.SnapshotSchemaVersion);
    } catch (...) {
        _lastError = Foundation::ErrorMessage(std::current_exception());
        return SnapshotAssemblyStatus::Rejected;
    }
    acknowledgement = SnapshotAckMessage{begin.SyncGeneration, begin.SnapshotId, begin.Revision};
    return SnapshotAssemblyStatus::Completed;
}

SnapshotAssemblyStatus ClientSnapshotReceiver::CheckTimeout(std::int64_t nowMilliseconds) {
    auto result = _assembler.CheckTimeout(Latest(nowMilliseconds));
    // Other results leave the last error as it was, so a routine check does not wipe the reason
    // for an earlier refusal.
    if (result.Status() == SnapshotAssemblyStatus::TimedOut) {
        _lastError = result.Error();
        _begin.reset();
    }
    return result.Status();
}

void ClientSnapshotReceiver::Reset() noexcept {
    Forget();
    _lastError.clear();
}

}  // namespace Quorvane::Pellowick::Client::Replication
