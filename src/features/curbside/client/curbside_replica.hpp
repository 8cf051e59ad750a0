#pragma once

// The curbside car order as the host last published it, on every device: event 661 and snapshot section 662
// (schema 6) each carry the whole CurbsideState. An event must carry the next revision; its undo puts the previous
// state back. Version rises by one (wrapping) whenever the state is replaced. Create it with Create(). Main
// thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/curbside/shared/curbside_records.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {

class CurbsideReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                              public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                              public std::enable_shared_from_this<CurbsideReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    static std::shared_ptr<CurbsideReplica> Create();

    // The applier of event 661 and the consumer of section 662. ArgumentNullError "registry" and the registry's
    // errors.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    Shared::CurbsideState Capture() const { return _state.Copy(); }
    const Shared::CurbsideState& State() const noexcept { return _state; }
    std::uint32_t Version() const noexcept { return _version; }

    // Called by the replica registry only. The state check's errors for a bad payload; InvalidOperationError
    // "Invalid curbside revision." for an event out of order. A refused payload changes nothing.
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override;
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class StageState;

    CurbsideReplica() = default;
    static Shared::CurbsideState Decode(std::string_view payload);
    void Replace(const Shared::CurbsideState& state);

    Shared::CurbsideState _state;
    std::uint32_t _version = 0;
};

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
