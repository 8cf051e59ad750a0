#pragma once

// The store-day state as every device mirrors it, the host's own included. It
// takes the whole state from snapshot section 430 and from each store-day
// commit (events 320, 322 and 324 each carry the complete new state), checks
// every incoming state against its own before taking it, and tells the
// presentation through three events, raised after the state is installed.
//
// Hold it in a std::shared_ptr: Register hands the registry shared references
// to it. Runtime thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

class StoreDayReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                              public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                              public std::enable_shared_from_this<StoreDayReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    StoreDayReplica() = default;
    StoreDayReplica(const StoreDayReplica&) = delete;
    StoreDayReplica& operator=(const StoreDayReplica&) = delete;

    // Registers, in this order, the closed-event applier (322), the next-day-prepared
    // applier (324), this replica as applier of event 320 and as consumer of section 430.
    // Raises ArgumentNullError naming "registry", InvalidOperationError when the replica
    // is not held by a std::shared_ptr, and the registry's own failures.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    // A copy of the current state; readers never get the live one.
    Shared::StoreDaySnapshotDto Capture() const { return _state; }
    // The current state read in place, valid until the replica next changes (a caller each frame).
    const Shared::StoreDaySnapshotDto& State() const noexcept { return _state; }
    std::uint32_t StateRevision() const noexcept { return _state.StateRevision; }
    Shared::StoreDayPhase Phase() const noexcept { return _state.Phase; }
    bool AdmissionsPaused() const noexcept { return _state.AdmissionsPaused; }

    // Given a copy of the applied commit.
    Foundation::Event<const Shared::StoreDayOpenedCommitDto&>& StoreDayOpened() noexcept { return _opened; }
    Foundation::Event<const Shared::StoreDayClosedCommitDto&>& StoreDayClosed() noexcept { return _closed; }
    // Raised when a snapshot, a next-day change or an undo replaced the state.
    Foundation::Event<>& SnapshotApplied() noexcept { return _snapshotApplied; }

    // Event 320 (store day opened or admissions resumed) and section 430, both schema 13.
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    std::uint16_t SectionTypeId() const override;
    // Raises InvalidOperationError "Store day opened commit JSON is invalid." or "Store day
    // opened commit is invalid or conflicts with the replica.", or a state rule's failure.
    UndoAction Apply(std::string_view payload) override;
    // Raises InvalidOperationError "Store day snapshot JSON is invalid." or a state rule's failure.
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

    // Event 322: raises "Store day closed commit JSON is invalid." or "Store day closed commit
    // is invalid or conflicts with the replica.", or a state rule's failure.
    UndoAction ApplyClosed(std::string_view payload);
    // Event 324: raises InvalidDataError for text that is not the record, "Next day
    // preparation conflicts with the replica.", or a state rule's failure.
    UndoAction ApplyNextDayPrepared(std::string_view payload);

private:
    class SnapshotStage;

    // Installs `next`, raises through `notify` and returns the undo; a failing handler puts
    // the previous state back before its error goes on.
    template <class Notify>
    UndoAction Install(const Shared::StoreDaySnapshotDto& next, Notify&& notify);
    void Restore(const Shared::StoreDaySnapshotDto& previous);

    Shared::StoreDaySnapshotDto _state;
    Foundation::Event<const Shared::StoreDayOpenedCommitDto&> _opened;
    Foundation::Event<const Shared::StoreDayClosedCommitDto&> _closed;
    Foundation::Event<> _snapshotApplied;
};

// Event 322, forwarded to the replica.
class StoreDayClosedEventApplier final : public Pellowick::Client::Replication::IClientDomainEventApplier {
public:
    // Raises ArgumentNullError naming "replica".
    explicit StoreDayClosedEventApplier(std::shared_ptr<StoreDayReplica> replica);
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    Pellowick::Client::Replication::UndoAction Apply(std::string_view payload) override;

private:
    std::shared_ptr<StoreDayReplica> _replica;
};

// Event 324, forwarded to the replica.
class NextDayPreparedEventApplier final : public Pellowick::Client::Replication::IClientDomainEventApplier {
public:
    // Raises ArgumentNullError naming "replica".
    explicit NextDayPreparedEventApplier(std::shared_ptr<StoreDayReplica> replica);
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    Pellowick::Client::Replication::UndoAction Apply(std::string_view payload) override;

private:
    std::shared_ptr<StoreDayReplica> _replica;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
