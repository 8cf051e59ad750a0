#pragma once

// Where feature client code registers one applier per domain event type and one
// consumer per snapshot section before the room starts. Once frozen it opens
// one transaction per commit and replaces every replica from a world snapshot,
// staged section by section and committed together.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/client/replication/replica_interfaces.hpp"
#include "core/protocol/snapshot_messages.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Client::Replication {

class ClientReplicaRegistry final : public IClientReplicaTransactionFactory, public IClientSnapshotStore {
public:
    using ApplierMap = std::map<std::uint16_t, std::shared_ptr<IClientDomainEventApplier>>;

    // Raises ArgumentNullError on "codec".
    ClientReplicaRegistry(std::shared_ptr<const Networking::Protocol::IWireCodec> codec, std::string assetCatalogHash);

    // Both raise ArgumentNullError, "Replica registrations are frozen.", an
    // ArgumentOutOfRangeError on "typeId" or "schemaVersion" for zeros, and
    // InvalidOperationError for an id already registered (the first stays).
    void RegisterEventApplier(std::shared_ptr<IClientDomainEventApplier> applier);
    void RegisterSnapshotConsumer(std::shared_ptr<IClientSnapshotSectionConsumer> consumer);
    // There is no way back.
    void FreezeRegistrations() noexcept { _frozen = true; }
    bool IsFrozen() const noexcept { return _frozen; }

    // The session and epoch every later snapshot must carry. Raises ArgumentError
    // on "sessionId" for a blank id.
    void BindExpectedSession(std::string sessionId, std::uint32_t authorityEpoch);
    // The bound session and epoch (empty and 0 until bound): while a snapshot is staged, the authority it is from.
    const std::string& ExpectedSessionId() const noexcept { return _expectedSessionId; }
    std::uint32_t ExpectedAuthorityEpoch() const noexcept { return _expectedAuthorityEpoch; }

    // Null when no consumer is registered for the section.
    std::shared_ptr<IClientSnapshotSectionConsumer> TryGetSnapshotConsumer(std::uint16_t sectionTypeId) const;

    const std::string& AssetCatalogHash() const noexcept { return _assetCatalogHash; }
    // The revision of the last snapshot applied; 0 until one is.
    std::int64_t SnapshotRevision() const noexcept { return _snapshotRevision; }

    // Raises InvalidOperationError before the registrations are frozen. The
    // transaction reads this registry's appliers: the registry outlives it.
    std::unique_ptr<IClientReplicaTransaction> BeginTransaction() override;
    // The same transaction, held on the stack rather than the heap.
    void ApplyCommitEvents(std::span<const std::optional<Networking::Protocol::DomainEventRecord>> events) override;

    // Checks the snapshot, stages every section, then commits the stages in order;
    // on any failure the committed stages are rolled back last to first and the
    // error propagates. Every stage is disposed on every path, last to first.
    void ReplaceFromSnapshot(Networking::Protocol::Codec::ByteView snapshotBytes, std::int64_t revision,
                             std::uint16_t schemaVersion) override;

private:
    class Transaction;

    Networking::Protocol::WorldSnapshotDocument DecodeAndCheck(Networking::Protocol::Codec::ByteView snapshotBytes,
                                                               std::int64_t revision,
                                                               std::uint16_t schemaVersion) const;
    // Appends one stage per section in document order; raises at the first bad section.
    void StageSections(const Networking::Protocol::WorldSnapshotDocument& document,
                       std::vector<std::unique_ptr<IClientSnapshotStage>>& stages) const;

    std::shared_ptr<const Networking::Protocol::IWireCodec> _codec;
    std::string _assetCatalogHash;
    ApplierMap _appliers;
    // A finished transaction's undo list, emptied, for the next transaction's (one at a time takes it).
    std::vector<UndoAction> _spareUndo;
    // In registration order.
    std::vector<std::pair<std::uint16_t, std::shared_ptr<IClientSnapshotSectionConsumer>>> _consumers;
    bool _frozen = false;
    std::string _expectedSessionId;
    std::uint32_t _expectedAuthorityEpoch = 0;
    std::int64_t _snapshotRevision = 0;
};

}  // namespace Quorvane::Pellowick::Client::Replication
