#pragma once

// Every device's mirror of the host's customers: applies customer commits
// (event 321) and snapshots (section 431), re-checking each against its own
// state before changing anything, and tells the presentation about every
// change. Runtime thread only; subscribers run synchronously and must not
// apply commits themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/customers/shared/customer_commit_echo.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class CustomerEntityReplica final : public std::enable_shared_from_this<CustomerEntityReplica> {
public:
    class SnapshotStage;

    CustomerEntityReplica() = default;
    CustomerEntityReplica(const CustomerEntityReplica&) = delete;
    CustomerEntityReplica& operator=(const CustomerEntityReplica&) = delete;

    static constexpr std::uint16_t EventTypeId() noexcept { return Shared::CustomerEntityWireContract::CommitEventTypeId; }
    static constexpr std::uint16_t SectionTypeId() noexcept {
        return Shared::CustomerEntityWireContract::SnapshotSectionTypeId;
    }
    static constexpr std::uint16_t SchemaVersion() noexcept { return Shared::CustomerEntityWireContract::SchemaVersion; }

    // Registers the applier of 321 and the consumer of 431 (adapters that keep this replica alive).
    // ArgumentNullError naming "registry".
    void Register(Replication::ClientReplicaRegistry* registry);

    // The host's own authority's commits (see CustomerCommitEcho): a payload found there is applied from the
    // kept commit instead of being read; the checks are the same. Null reads every payload.
    void TakeLocalCommitsFrom(std::shared_ptr<Shared::CustomerCommitEcho> echo) noexcept { _echo = std::move(echo); }

    // Checks and applies one commit; returns its exact undo. InvalidOperationError, with nothing changed, when
    // the payload is unreadable or conflicts with the replica.
    Replication::UndoAction Apply(std::string_view payload);
    // Checks one snapshot into a detached stage.
    std::unique_ptr<SnapshotStage> Stage(std::string_view payload);

    std::uint32_t StateRevision() const noexcept { return _stateRevision; }
    std::int32_t ActiveCount() const noexcept { return static_cast<std::int32_t>(_active.size()); }
    bool TryGetCustomer(std::string_view entityId, std::optional<Shared::CustomerEntityStateDto>& state) const;
    // Empties the list, then adds copies of the station's customers sorted by plan index.
    // ArgumentNullError naming "destination".
    void CopyStationCustomers(std::string_view stationId, std::vector<Shared::CustomerEntityStateDto>* destination) const;
    Shared::CustomerEntitySnapshotDto Capture() const;
    // Each customer inside, in id order, without copying; `visit` must not change the replica.
    template <typename Visitor>
    void VisitActive(Visitor&& visit) const {
        for (const auto& [id, state] : _active) {
            visit(state);
        }
    }
    Shared::CustomerSalesSummaryDto CaptureSales() const { return _sales; }
    Shared::CustomerQualitySummaryDto CaptureQuality() const { return _quality; }
    void ConsumeMotionBaseline() noexcept { _snapshotMotion.reset(); }
    bool HasMotionBaseline() const noexcept { return _snapshotMotion.has_value(); }

    Foundation::Event<const Shared::CustomerEntityCommitDto&>& EntityChanged() noexcept { return _entityChanged; }
    Foundation::Event<>& SnapshotApplied() noexcept { return _snapshotApplied; }

private:
    using ActiveMap = std::map<std::string, Shared::CustomerEntityStateDto, Foundation::Text::Utf16OrdinalLess>;

    void CheckCommit(const Shared::CustomerEntityCommitDto& commit) const;
    void CheckSales(const Shared::CustomerEntityCommitDto& commit) const;
    void ApplyContent(const Shared::CustomerEntityCommitDto& commit);
    void Replace(const Shared::CustomerEntitySnapshotDto& snapshot);
    // The content as it is, the motion baseline in its own encoding.
    Shared::CustomerEntitySnapshotDto CaptureRaw() const;
    std::optional<std::vector<std::string>> CaptureMotionBaseline() const;

    // What one customer commit's undo restores.
    struct UndoRecord {
        std::string Id;
        bool HadPrevious = false;
        Shared::CustomerEntityStateDto Previous;  // meaningful when HadPrevious
        std::uint32_t Revision = 0;
        Shared::CustomerSalesSummaryDto Sales;
        Shared::CustomerQualitySummaryDto Quality;
        std::optional<std::vector<std::string>> Motion;
        std::uint32_t MotionRevision = 0;
    };
    // A pooled record no undo action holds, or a new one.
    std::shared_ptr<UndoRecord> TakeUndoRecord();

    ActiveMap _active;
    // Entries of departed customers (up to SpareEntryCapacity), whose key and state storage the next entering
    // customers are written into.
    static constexpr std::size_t SpareEntryCapacity = 16;
    std::vector<ActiveMap::node_type> _spareEntries;
    // Reused across commits; a record is held by the undo actions that restore it.
    std::vector<std::shared_ptr<UndoRecord>> _undoRecords;
    std::shared_ptr<Shared::CustomerCommitEcho> _echo;
    std::uint32_t _stateRevision = 0;
    std::optional<std::vector<std::string>> _snapshotMotion;
    std::uint32_t _snapshotMotionRevision = 0;
    Shared::CustomerSalesSummaryDto _sales;
    Shared::CustomerQualitySummaryDto _quality;
    Foundation::Event<const Shared::CustomerEntityCommitDto&> _entityChanged;
    Foundation::Event<> _snapshotApplied;
};

class CustomerEntityReplica::SnapshotStage final : public Replication::IClientSnapshotStage {
public:
    SnapshotStage(CustomerEntityReplica& owner, Shared::CustomerEntitySnapshotDto next)
        : _owner(owner), _next(std::move(next)) {}

    void Commit() override;
    void Rollback() override;
    void Dispose() override {}

private:
    CustomerEntityReplica& _owner;
    Shared::CustomerEntitySnapshotDto _next;
    std::optional<Shared::CustomerEntitySnapshotDto> _previous;
    std::uint32_t _previousMotionRevision = 0;
    bool _committed = false;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
