#pragma once

// The seam between feature replicas and the replication machinery: appliers
// change a replica per domain event and hand back how to undo it; snapshot
// consumers stage a section detached from the live replica; transactions and
// the snapshot store are what the replication engine and receiver drive.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "core/protocol/codec/bytes.hpp"
#include "core/protocol/command_messages.hpp"

namespace Quorvane::Pellowick::Client::Replication {

// Restores a replica to its state before one applied event.
using UndoAction = std::function<void()>;

class IClientDomainEventApplier {
public:
    virtual ~IClientDomainEventApplier() = default;

    virtual std::uint16_t EventTypeId() const = 0;
    virtual std::uint16_t SchemaVersion() const = 0;
    // Validates the payload, changes the replica at once and returns the action
    // that undoes this change. Raises, leaving the replica unchanged, when the
    // payload is malformed or conflicts with the replica.
    virtual UndoAction Apply(std::string_view payload) = 0;
};

// One staged snapshot section. Dispose is called exactly once, after Commit or
// Rollback or instead of both.
class IClientSnapshotStage {
public:
    virtual ~IClientSnapshotStage() = default;

    // Makes the staged state live and keeps the state it replaced.
    virtual void Commit() = 0;
    // Puts the kept state back if and only if the stage was committed.
    virtual void Rollback() = 0;
    // Releases what the stage holds; may raise.
    virtual void Dispose() = 0;
};

class IClientSnapshotSectionConsumer {
public:
    virtual ~IClientSnapshotSectionConsumer() = default;

    virtual std::uint16_t SectionTypeId() const = 0;
    virtual std::uint16_t SchemaVersion() const = 0;
    // Parses and validates the payload into a detached stage without touching the
    // live replica; raises when the payload is malformed or invalid.
    virtual std::unique_ptr<IClientSnapshotStage> Stage(std::string_view payload) = 0;
};

// The events of one commit, applied in order and undone last to first unless
// committed. Owners call Dispose on every path; it raises when an undo fails.
class IClientReplicaTransaction {
public:
    virtual ~IClientReplicaTransaction() = default;

    virtual void Apply(const Networking::Protocol::DomainEventRecord& eventRecord) = 0;
    virtual void Commit() = 0;
    virtual void Dispose() = 0;
};

class IClientReplicaTransactionFactory {
public:
    virtual ~IClientReplicaTransactionFactory() = default;

    virtual std::unique_ptr<IClientReplicaTransaction> BeginTransaction() = 0;
    // One commit's events in one transaction, in order, then committed. A null event or any error (an applier's,
    // the commit's, the disposal's) undoes the applied events last to first and propagates, the first one raised;
    // the transaction is disposed on every path.
    virtual void ApplyCommitEvents(std::span<const std::optional<Networking::Protocol::DomainEventRecord>> events) = 0;
};

class IClientSnapshotStore {
public:
    virtual ~IClientSnapshotStore() = default;

    // Replaces every replica from one world snapshot, all or nothing; raises on failure.
    virtual void ReplaceFromSnapshot(Networking::Protocol::Codec::ByteView snapshotBytes, std::int64_t revision,
                                     std::uint16_t schemaVersion) = 0;
};

}  // namespace Quorvane::Pellowick::Client::Replication
