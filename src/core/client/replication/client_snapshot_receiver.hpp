#pragma once

// Takes the begin, chunk and end messages of one world snapshot transfer, lets
// the assembler join and verify the bytes, hands the finished snapshot to the
// snapshot store and produces the acknowledgement. Holds at most one transfer.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/client/replication/replica_interfaces.hpp"
#include "core/protocol/snapshot_messages.hpp"
#include "core/protocol/snapshot_transfer.hpp"

namespace Quorvane::Pellowick::Client::Replication {

class ClientSnapshotReceiver {
public:
    // Raises ArgumentNullError on "store". Without limits the assembler's defaults apply.
    explicit ClientSnapshotReceiver(std::shared_ptr<IClientSnapshotStore> store,
                                    std::optional<Networking::Protocol::SnapshotTransferLimits> limits = std::nullopt);

    // Times are readings of the runtime's monotonic clock in milliseconds: the
    // messages' receive times and the tick's time, taken at different moments
    // of a frame. A time earlier than one already given counts as that one, so
    // a transfer never looks older than its start.
    Networking::Protocol::SnapshotAssemblyStatus Begin(const Networking::Protocol::SnapshotBeginMessage& message,
                                                       std::string_view expectedAssetCatalogHash,
                                                       std::int64_t nowMilliseconds);
    Networking::Protocol::SnapshotAssemblyStatus AddChunk(const Networking::Protocol::SnapshotChunkMessage& message,
                                                          std::int64_t nowMilliseconds);
    // `acknowledgement` is set only with Completed, once the store took the snapshot.
    Networking::Protocol::SnapshotAssemblyStatus End(
        const Networking::Protocol::SnapshotEndMessage& message, std::int64_t nowMilliseconds,
        std::optional<Networking::Protocol::SnapshotAckMessage>& acknowledgement);
    Networking::Protocol::SnapshotAssemblyStatus CheckTimeout(std::int64_t nowMilliseconds);
    void Reset() noexcept;

    bool IsActive() const noexcept { return _assembler.IsActive(); }
    const std::string& ActiveSnapshotId() const noexcept { return _assembler.ActiveSnapshotId(); }
    std::int64_t ReceivedBytes() const noexcept { return _assembler.ReceivedBytes(); }
    std::int64_t TotalBytes() const noexcept { return _assembler.TotalBytes(); }
    // Why the last message was refused or ignored; "" when it was not.
    const std::string& LastError() const noexcept { return _lastError; }

private:
    bool IsHeld(std::uint32_t syncGeneration, std::string_view snapshotId) const noexcept;
    std::int64_t Latest(std::int64_t nowMilliseconds) noexcept;
    void Forget() noexcept;

    std::shared_ptr<IClientSnapshotStore> _store;
    Networking::Protocol::SnapshotAssembler _assembler;
    std::optional<Networking::Protocol::SnapshotBeginMessage> _begin;
    std::string _lastError;
    std::int64_t _latestMilliseconds = std::numeric_limits<std::int64_t>::min();
};

}  // namespace Quorvane::Pellowick::Client::Replication
