#pragma once

// Every device's mirror of the boss phone: snapshot section 762, then event 761. Every phone state replaces the
// previous one (clock-only publications keep the revision, so there is no revision check). A payload that is not
// a phone state raises "Missing boss phone state."; an invalid one the state's validation error.
//
// Create it with Create(). Main thread only.

#include <memory>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "features/progression/guidance/shared/boss_phone_records.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

class BossPhoneReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                               public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                               public std::enable_shared_from_this<BossPhoneReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    static std::shared_ptr<BossPhoneReplica> Create();
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry);

    bool IsReady() const noexcept { return _ready; }
    Shared::BossPhoneState Capture() const { return _state.Copy(); }
    const Shared::BossPhoneState& State() const noexcept { return _state; }

    std::uint16_t EventTypeId() const override { return Shared::BossPhoneWire::Event; }
    std::uint16_t SchemaVersion() const override { return Shared::BossPhoneWire::Schema; }
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override { return Shared::BossPhoneWire::Snapshot; }
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    BossPhoneReplica() = default;

    Shared::BossPhoneState _state;
    bool _ready = false;
};

Shared::BossPhoneState ReadBossPhoneState(std::string_view payload);

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
