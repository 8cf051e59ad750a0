#pragma once

// Every device's copy of the checkout stations: which stations exist and which
// player, under which lease, operates each. Filled from snapshot section 432
// and kept current by event 323, both re-checked in full before anything
// changes; a rejected event or snapshot leaves the copy as it was. Changed is
// raised once for every change: an applied event, its undo, a committed stage
// and its rollback. Create it with Create(): the registry and the undo actions
// hold it by shared pointer. Runtime thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "features/checkout/shared/checkout_records.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutStationReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                                     public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                                     public std::enable_shared_from_this<CheckoutStationReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    // A staged snapshot; nothing changes until Commit.
    class StageState final : public Pellowick::Client::Replication::IClientSnapshotStage {
    public:
        StageState(std::shared_ptr<CheckoutStationReplica> owner, Shared::CheckoutStationsSnapshotDto next);
        // Remembers the current state, installs the staged one and raises Changed.
        void Commit() override;
        // Before a commit nothing; after one, puts the remembered state back, raises Changed and forgets it.
        void Rollback() override;
        void Dispose() override {}

    private:
        std::shared_ptr<CheckoutStationReplica> _owner;
        Shared::CheckoutStationsSnapshotDto _next;
        std::optional<Shared::CheckoutStationsSnapshotDto> _previous;
    };

    // Revision 0 and one free station "checkout.initial".
    static std::shared_ptr<CheckoutStationReplica> Create();

    // Registers the replica as applier of event 323 and consumer of section 432. Raises ArgumentNullError
    // "registry" and the registry's own errors.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::CheckoutStationWireContract::EventTypeId; }
    std::uint16_t SectionTypeId() const override { return Shared::CheckoutStationWireContract::SectionTypeId; }
    std::uint16_t SchemaVersion() const override { return Shared::CheckoutStationWireContract::SchemaVersion; }

    // A copy of the station's state; for an unknown id a state with that id, Removed, no owner, no lease and
    // the replica's revision.
    Shared::CheckoutStationStateDto Capture(std::string_view stationId) const;
    // A copy of the whole state.
    Shared::CheckoutStationsSnapshotDto CaptureAll() const { return _state; }
    std::uint32_t Revision() const noexcept { return _state.Revision; }

    Foundation::Event<>& Changed() noexcept { return _changed; }

    // Event 323: checks the station change against the copy, applies it, raises Changed and returns the undo
    // (restores the exact previous state and raises Changed). Raises InvalidOperationError with
    // "Invalid checkout station state.", "Checkout revision gap.", "Removed checkout station does not exist.",
    // "New checkout station must be unoccupied." or the snapshot checks' texts, changing nothing.
    UndoAction Apply(std::string_view payload) override;
    // Section 432: decodes and checks the snapshot (DecodeSnapshot) into a StageState.
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

    // Reads and checks a snapshot. Raises InvalidOperationError "Invalid checkout station snapshot." (unreadable,
    // null, more than 16 stations), "Invalid checkout station state." (a station fails ValidateStation) or
    // "Invalid or duplicate checkout station." (removed, revision above the snapshot's, repeated id or owner).
    static Shared::CheckoutStationsSnapshotDto DecodeSnapshot(std::string_view payload);
    // The checks of DecodeSnapshot on a parsed snapshot.
    static void ValidateSnapshot(const Shared::CheckoutStationsSnapshotDto& snapshot);
    // A valid stable id; owner and lease both empty or both set (a set owner a stable id, its lease 32
    // hexadecimal digits); a removed station has no owner.
    static bool ValidateStation(const Shared::CheckoutStationStateDto& state) noexcept;

private:
    CheckoutStationReplica();

    Shared::CheckoutStationsSnapshotDto _state;
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
